// What makes a downloaded package the makers' own and the release it claims to be: the
// signature file's form, the makers' public keys as the build carries them, and the
// package's own version.txt read from its central directory. Plain C++ over bytes, no
// Windows, so the tests and the fuzz target call it directly; the check itself, with the
// system's cryptography, is in update/trust.cpp.
#pragma once
#include "update/zip.h"
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The signature asset: the DER form "openssl dgst -sha256 -sign" writes for an ECDSA key,
// SEQUENCE { INTEGER r, INTEGER s }. At most this many bytes are read; a longer one is refused.
constexpr size_t kSignatureMaxBytes = 256;
// r and s as 32 big-endian bytes each, as CNG verifies them. False for anything but the
// strict form: two positive integers below 2^256 in minimal encoding, nothing before or after.
bool read_signature(const std::string& bytes, std::array<uint8_t, 64>& rs);

// A public key as the build settings give it: 128 hex digits, the point's X then Y.
bool read_public_key(const std::string& text, std::array<uint8_t, 64>& xy);

// The package's release version: the text of its one DuskCellforge-*/version.txt, without
// a UTF-8 mark and trailing spaces and line ends. False when the package has no such file,
// more than one top folder of that name, or one too long to be a version.
bool package_version(const ByteSource& src, const std::vector<ZipEntry>& entries, std::wstring& version);

// A package's version against the release's tag and the installed version: it must be the
// version the tag names and newer than the installed one.
bool version_fits(const std::wstring& package, const std::wstring& tag, const std::wstring& installed);
