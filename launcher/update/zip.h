// Reading zip archives: the central directory (zip64 too), stored and deflated entries with
// their CRC-32, and turning an entry's name into a relative path that stays inside the folder
// it is unpacked into. Plain C++ over bytes, no Windows headers, so it runs anywhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where an archive's bytes come from: a file on disk, or memory.
struct ByteSource {
    void* ctx;
    uint64_t size;
    bool (*read)(void* ctx, uint64_t offset, void* buf, size_t n);  // all n bytes or false
};

struct ZipEntry {
    std::string name;  // the name's bytes as the central directory holds them
    uint16_t flags;    // general purpose bits: 0 encrypted, 3 data descriptor, 11 UTF-8 name
    uint16_t method;   // 0 stored, 8 deflated
    uint32_t crc;
    uint64_t packed;
    uint64_t size;
    uint64_t local_offset;
};

// Where an entry's contents go, in order; returning false stops the extraction.
typedef bool (*ZipSink)(void* ctx, const unsigned char* data, size_t n);

// False when the bytes are not a readable single-disk zip archive.
bool zip_read_directory(const ByteSource& src, std::vector<ZipEntry>& entries);
// Streams one entry's contents to sink. False on an unknown method, encryption, damaged data,
// a wrong length or a CRC-32 that does not match (the sink may have seen part of it by then).
bool zip_extract(const ByteSource& src, const ZipEntry& entry, ZipSink sink, void* ctx);

// A name with bit 11 is UTF-8; any other is code page 437, as zip archives were first written.
// False for UTF-8 that does not decode.
bool zip_entry_name(const ZipEntry& entry, std::wstring& name);
// The name as a path below the unpack folder, segments joined by backslashes. False for
// anything that could land elsewhere or mean something else on Windows: absolute paths, drive
// letters and streams (any ':'), "..", names Windows would trim (trailing dot or space),
// device names (CON, NUL, COM1, ... also with an extension), wildcards and control characters.
// Backslashes count as separators. A name ending in a separator is a folder.
bool safe_relative_path(const std::wstring& name, std::wstring& rel, bool& is_dir);

std::wstring decode_cp437(const std::string& bytes);
bool decode_utf8(const std::string& bytes, std::wstring& out);
