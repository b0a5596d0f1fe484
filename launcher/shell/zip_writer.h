// Writing zip archives: each entry deflated by zlib as its bytes come, its CRC-32 and sizes in
// a data descriptor after it, and the central directory at the end. Plain C++ over bytes, no
// Windows headers; update/zip.h reads what it writes. Archives stay below 4 GB (no zip64).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Where the archive's bytes go: all n of them, or false.
struct ZipOut {
    void* ctx;
    bool (*write)(void* ctx, const void* data, size_t n);
};

struct ZipWriter {
    ZipOut out;
    uint16_t dos_time = 0;  // the time and date every entry carries, in the zip's DOS form
    uint16_t dos_date = 0;
    uint64_t at = 0;      // bytes written so far
    uint32_t count = 0;   // entries written so far
    std::string central;  // their central directory records
    bool failed = false;  // a write failed or the archive would pass 4 GB: nothing more goes in
};

// A writer with the time of its entries (year 1980 to 2107; anything else becomes 1980-01-01).
ZipWriter zip_writer(ZipOut out, int year, int month, int day, int hour, int minute, int second);
// One entry named name (UTF-8, "/" between folders). next is asked for the entry's bytes, a
// chunk a call, until it gives an empty one; it returns false when the rest cannot be had, and
// the entry then ends with what came before (the archive stays whole). False once the archive
// cannot be written.
bool zip_add(ZipWriter& w, const std::string& name, const std::function<bool(std::string& chunk)>& next);
// The same for bytes at hand.
bool zip_add_bytes(ZipWriter& w, const std::string& name, const std::string& bytes);
// The central directory and its end record; false when the archive could not be written.
bool zip_finish(ZipWriter& w);
