// The checks that decide whether a downloaded package is the makers' release and newer than
// the installed one. The signature is ECDSA on P-256 over the package's SHA-256, verified by
// CNG; nothing of the cryptography is our own.
#include "update/trust.h"
#include "update/apply.h"
#include "update/proof.h"
#include "update/sha256.h"
#include "update/update.h"
#include "update/zip.h"
#include "shell/log.h"
#include "texts/texts.h"
#include <windows.h>
#include <bcrypt.h>
#include <array>
#include <cstring>

#ifndef DUSK_UPDATE_KEY_1
#define DUSK_UPDATE_KEY_1 ""
#endif
#ifndef DUSK_UPDATE_KEY_2
#define DUSK_UPDATE_KEY_2 ""
#endif

// Key 1 comes before key 2 and an empty one is skipped, so a build with just the second key gives
// a list of one, at index 0.
std::vector<std::string> build_update_keys()
{
    std::vector<std::string> keys;
    for (const char* k : {DUSK_UPDATE_KEY_1, DUSK_UPDATE_KEY_2})
        if (*k) keys.push_back(k);
    return keys;
}

// --- the signature ---

static bool verifies(const std::array<uint8_t, 64>& xy, const std::string& sha256, std::array<uint8_t, 64>& rs)
{
    // CNG returns a status and not an exception, so a provider that will not open counts as a
    // signature that does not verify.
    BCRYPT_ALG_HANDLE alg = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) return false;
    unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64];
    // CNG takes a public key as this header followed by X and Y, 32 bytes each; the 64 bytes of xy
    // are already in that order.
    BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
    memcpy(blob, &header, sizeof header);
    memcpy(blob + sizeof header, xy.data(), 64);
    BCRYPT_KEY_HANDLE key = nullptr;
    // The hash goes in as it is, since BCryptVerifySignature expects the digest and not the
    // message. The && keeps a key that failed to import from being used.
    bool good = BCRYPT_SUCCESS(BCryptImportKeyPair(alg, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key, blob, sizeof blob, 0)) &&
                BCRYPT_SUCCESS(BCryptVerifySignature(key, nullptr, (PUCHAR)sha256.data(), (ULONG)sha256.size(),
                                                     rs.data(), (ULONG)rs.size(), 0));
    // key is still null when the import failed. The key goes before the provider it was made from.
    if (key) BCryptDestroyKey(key);
    BCryptCloseAlgorithmProvider(alg, 0);
    return good;
}

// Tries the keys in order and stops at the first that verifies. Without keys the answer is
// unchecked, before the signature is even parsed; with keys, an empty or malformed signature is
// bad. which is written on good alone.
Signed check_signature(const std::string& sha256, const std::string& signature, const std::vector<std::string>& keys,
                       size_t* which)
{
    if (keys.empty()) return Signed::unchecked;
    std::array<uint8_t, 64> rs;
    if (sha256.size() != 32 || !read_signature(signature, rs)) return Signed::bad;
    for (size_t i = 0; i < keys.size(); i++) {
        std::array<uint8_t, 64> xy;
        // A key that cannot be parsed is passed over like one that does not match, so it cannot
        // keep a later key from being tried.
        if (!read_public_key(keys[i], xy) || !verifies(xy, sha256, rs)) continue;
        if (which) *which = i;
        return Signed::good;
    }
    return Signed::bad;
}

// Rebuilds the DER form from the raw point and hashes that, so the result can be compared with
// what other tools print for the same key.
std::string key_fingerprint(const std::string& key)
{
    std::array<uint8_t, 64> xy;
    if (!read_public_key(key, xy)) return "(not a key)";
    // SubjectPublicKeyInfo of a P-256 key: the algorithm and curve, then the point uncompressed
    static const unsigned char kPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                            0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                            0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};
    // 27 bytes of prefix and 64 of point make 91 bytes. The lengths inside the prefix fit a point
    // of exactly this size.
    std::string der((const char*)kPrefix, sizeof kPrefix);
    der.append((const char*)xy.data(), xy.size());
    Sha256 sha;
    sha.add(der.data(), der.size());
    return hex_of(sha.finish());
}

// --- the package ---

static std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Stops at the first check that fails, with error set on each such return. Nothing is written to
// disk here.
bool check_package(const std::wstring& package, const PackageProof& proof, const std::wstring& tag,
                   std::vector<ZipEntry>& entries, std::wstring& error)
{
    // The hash made during the download spares a second read of the file; a value of any length
    // but 32 counts as absent.
    std::string sha256 = proof.sha256.size() == 32 ? proof.sha256 : file_sha256_bytes(package);
    log_line(L"update: the package's SHA-256 is " + wide(hex_of(sha256)) +
             (proof.sha256.size() == 32 ? L", hashed while it downloaded" : L", read from the file"));
    if (!digest_matches(sha256, proof.digest)) {
        log_line(L"update: the service lists " + proof.digest);
        error = tr(Text::damaged_package_text);
        return false;
    }

    // An index into g_update_keys, meaningful in the good case alone, where the log names the key
    // by it.
    size_t which = 0;
    switch (check_signature(sha256, proof.signature, g_update_keys, &which)) {
    case Signed::unchecked:
        log_line(L"update: this build carries no key, so who made the package is not checked");
        break;
    case Signed::good:
        log_line(L"update: the signature verifies with the key " + wide(key_fingerprint(g_update_keys[which])));
        break;
    case Signed::bad:
        log_line(L"update: the signature (" + std::to_wstring(proof.signature.size()) +
                 L" bytes) verifies with none of the build's " + std::to_wstring(g_update_keys.size()) + L" keys");
        error = tr(Text::not_signed_text);
        return false;
    }

    // Fills entries, which read_package_version searches next, so this has to come first.
    if (!read_package_directory(package, entries)) {
        error = tr(Text::not_unpacked_text);
        return false;
    }
    std::wstring version;
    if (!read_package_version(package, entries, version)) {
        log_line(L"update: the package has no single DuskCellforge-*\\version.txt");
        error = tr(Text::not_a_release_text);
        return false;
    }
    // Empty when no installed version can be told; the log then says "none".
    std::wstring installed = version_text();
    if (!version_fits(version, tag, installed)) {
        log_line(L"update: the package holds version " + version + L", the tag says " + tag + L", installed is " +
                 (installed.empty() ? L"none" : installed));
        error = tr(Text::not_newer_text);
        return false;
    }
    log_line(L"update: the package holds version " + version + L", as its tag says, newer than " +
             (installed.empty() ? L"none" : installed));
    return true;
}
