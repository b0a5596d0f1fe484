// SHA-256 with the system's cryptography (CNG), over a file or fed piece by piece.
#pragma once
#include <cstddef>
#include <string>

// Fed as the bytes come; finish() gives the 32 bytes of the digest and starts afresh.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    bool add(const void* data, size_t n);
    // Empty when CNG failed at any point since the last start.
    std::string finish();
    void restart();

  private:
    void* alg_ = nullptr;
    void* hash_ = nullptr;
    bool good_ = false;
};

// The file's SHA-256, 32 bytes; empty when it cannot be read.
std::string file_sha256_bytes(const std::wstring& path);
// 32 bytes as lower-case hex.
std::string hex_of(const std::string& bytes);
