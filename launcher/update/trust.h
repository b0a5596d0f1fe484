// Whether a downloaded package may go in: its digest, the makers' signature over it with the
// system's cryptography, and its own version against the tag and the installed release. All
// of it is checked before anything is unpacked.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct ZipEntry;

// What the update knows of the package beside its bytes.
struct PackageProof {
    std::wstring digest;    // the asset's digest as the service lists it ("sha256:<hex>"), empty when none
    std::string signature;  // the signature asset's bytes, empty when the release has none
    std::string sha256;     // the package's SHA-256 as hashed while it downloaded; empty: read from the file
};

// The makers' public keys the build carries (DUSK_UPDATE_KEY_1 and _2), 128 hex digits each;
// none in a build made without them.
std::vector<std::string> build_update_keys();
// The keys a package is checked against: the build's; tests point it elsewhere.
extern std::vector<std::string> g_update_keys;

enum class Signed {
    unchecked,  // no key to check with: the package is taken on its digest alone
    good,       // the signature verifies with one of the keys
    bad,        // missing, malformed or made by another key or over other bytes
};
// The signature over a SHA-256 (32 bytes) against keys; which gets the key that verified it.
Signed check_signature(const std::string& sha256, const std::string& signature, const std::vector<std::string>& keys,
                       size_t* which = nullptr);
// The SHA-256 of the key's DER form (what "openssl pkey -pubin -outform DER | sha256sum"
// gives), in hex: how the log names a key.
std::string key_fingerprint(const std::string& key);

// The checks in order: the listed digest, the signature (with g_update_keys), the central
// directory and the package's own version.txt against tag and the installed version. False
// with the player's message in error; entries gets the central directory.
bool check_package(const std::wstring& package, const PackageProof& proof, const std::wstring& tag,
                   std::vector<ZipEntry>& entries, std::wstring& error);
