// SHA-256 with Windows CNG: the package's digest, hashed while it downloads or read back from
// the file, to compare with the digest the release service lists and to verify the signature.
#include "update/sha256.h"
#include "update/apply.h"
#include <windows.h>
#include <bcrypt.h>
#include <vector>

Sha256::Sha256()
{
    BCRYPT_ALG_HANDLE alg = nullptr;
    // On failure alg_ stays null, restart() then leaves good_ false, and the caller learns of it
    // from add() or finish().
    if (BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) alg_ = alg;
    restart();
}

Sha256::~Sha256()
{
    // The hash was created from the provider, so it goes first.
    if (hash_) BCryptDestroyHash((BCRYPT_HASH_HANDLE)hash_);
    if (alg_) BCryptCloseAlgorithmProvider((BCRYPT_ALG_HANDLE)alg_, 0);
}

void Sha256::restart()
{
    if (hash_) BCryptDestroyHash((BCRYPT_HASH_HANDLE)hash_);
    hash_ = nullptr;
    BCRYPT_HASH_HANDLE h = nullptr;
    // With no buffer given, CNG allocates the hash object itself and BCryptDestroyHash frees it.
    good_ = alg_ && BCRYPT_SUCCESS(BCryptCreateHash((BCRYPT_ALG_HANDLE)alg_, &h, nullptr, 0, nullptr, 0, 0));
    hash_ = h;
}

bool Sha256::add(const void* data, size_t n)
{
    // CNG takes at most 4 GB a call
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // After a failure good_ stays false, and further data is ignored until restart(). A block of
    // 2.5 GiB goes in as 1, 1 and 0.5 GiB.
    while (good_ && n > 0) {
        ULONG part = (ULONG)(n > 0x40000000 ? 0x40000000 : n);
        good_ = BCRYPT_SUCCESS(BCryptHashData((BCRYPT_HASH_HANDLE)hash_, (PUCHAR)p, part, 0));
        p += part;
        n -= part;
    }
    return good_;
}

std::string Sha256::finish()
{
    unsigned char digest[32];
    bool ok = good_ && BCRYPT_SUCCESS(BCryptFinishHash((BCRYPT_HASH_HANDLE)hash_, digest, sizeof digest, 0));
    // A finished CNG hash takes no more data, so a new one is made here, which also clears an
    // earlier failure.
    restart();
    // The length is passed because the digest is raw bytes and may contain zeros.
    return ok ? std::string((const char*)digest, sizeof digest) : std::string();
}

std::string file_sha256_bytes(const std::wstring& path)
{
    // Sharing only reads makes the open fail while another handle has the file open for writing,
    // and keeps new writers out during the hashing.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    Sha256 sha;
    std::vector<unsigned char> buf(1 << 20);
    DWORD got = 0;
    bool good = true;
    while (good) {
        // A read error gives an empty result, not the digest of the part read so far. An empty
        // file still gets a real digest.
        if (!ReadFile(f, buf.data(), (DWORD)buf.size(), &got, nullptr)) good = false;
        else if (got == 0) break;
        else good = sha.add(buf.data(), got);
    }
    CloseHandle(f);
    return good ? sha.finish() : std::string();
}

std::string hex_of(const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // unsigned char keeps bytes above 127 positive, so b >> 4 stays within the table.
    for (unsigned char b : bytes) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

std::string file_sha256(const std::wstring& path) { return hex_of(file_sha256_bytes(path)); }

bool digest_matches(const std::string& sha256, const std::wstring& digest)
{
    const std::wstring prefix = L"sha256:";
    if (digest.compare(0, prefix.size(), prefix) != 0) return true;  // none listed, or a kind we do not check
    std::string want;
    for (wchar_t c : digest.substr(prefix.size())) want += c > 0x7F ? '?' : (char)(c >= L'A' && c <= L'F' ? c + 32 : c);
    // The size check makes a failed, empty hash a mismatch even when nothing follows "sha256:" and
    // want is empty too.
    return sha256.size() == 32 && hex_of(sha256) == want;
}
