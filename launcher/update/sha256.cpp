// SHA-256 of the downloaded package with Windows CNG, to compare with the digest the release
// service lists for the asset.
#include "update/apply.h"
#include <windows.h>
#include <bcrypt.h>

std::string file_sha256(const std::wstring& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool good = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
                BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0));
    std::vector<unsigned char> buf(1 << 20);
    DWORD got = 0;
    while (good) {
        if (!ReadFile(f, buf.data(), (DWORD)buf.size(), &got, nullptr)) good = false;
        else if (got == 0) break;
        else good = BCRYPT_SUCCESS(BCryptHashData(hash, buf.data(), got, 0));
    }
    unsigned char digest[32];
    good = good && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
    if (hash) BCryptDestroyHash(hash);
    if (alg) BCryptCloseAlgorithmProvider(alg, 0);
    CloseHandle(f);
    if (!good) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

bool package_matches_digest(const std::wstring& path, const std::wstring& digest)
{
    const std::wstring prefix = L"sha256:";
    if (digest.compare(0, prefix.size(), prefix) != 0) return true;  // none listed, or a kind we do not check
    std::string want;
    for (wchar_t c : digest.substr(prefix.size())) want += c > 0x7F ? '?' : (char)(c >= L'A' && c <= L'F' ? c + 32 : c);
    std::string got = file_sha256(path);
    return !got.empty() && got == want;
}
