// A small zip writer for tests: real archives with stored or deflated entries, data
// descriptors, UTF-8 flags, and whatever names or damage a test needs.
#pragma once
#include <zlib.h>
#include <cstdint>
#include <string>
#include <vector>

// Builds a whole zip archive in memory from a list of items. For each item, make_zip appends a
// local header, the name and the payload to one string, and grows the matching central directory
// record in a second. At the end it joins the two and adds the closing record. Sizes and offsets
// are written as 32-bit fields and the item count as 16-bit, with no zip64 records.
struct ZipItem {
    std::string name;
    std::string data;
    bool deflate = true;
    bool utf8 = false;        // general purpose bit 11
    bool descriptor = false;  // sizes and CRC after the data, zero in the local header
    uint16_t method_override = 0xFFFF;
    uint32_t crc_xor = 0;  // nonzero: the recorded CRC is wrong
};

inline void put16(std::string& s, uint32_t v)
{
    // Low byte first, as zip fields require: 0x0800 is appended as 00 08.
    s += (char)(v & 0xFF);
    s += (char)((v >> 8) & 0xFF);
}
inline void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

inline std::string raw_deflate(const std::string& data)
{
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib's header and trailer, which is
    // the form zip entries hold.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets the single Z_FINISH call below complete the stream; total_out
    // then trims the string.
    std::string out(deflateBound(&z, (uLong)data.size()) + 16, '\0');
    z.next_in = (Bytef*)data.data();
    z.avail_in = (uInt)data.size();
    z.next_out = (Bytef*)out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string make_zip(const std::vector<ZipItem>& items)
{
    std::string zip, central;
    for (const ZipItem& it : items) {
        bool dir = !it.name.empty() && it.name.back() == '/';
        // An override changes the recorded method, but only 8 compresses: 99 labels plain bytes as
        // method 99, and 8 deflates even a directory entry.
        uint16_t method = it.method_override != 0xFFFF ? it.method_override : (it.deflate && !dir ? 8 : 0);
        std::string packed = method == 8 ? raw_deflate(it.data) : it.data;
        // Taken over the unpacked data, and crc_xor alters it wherever it is recorded.
        uint32_t crc = (uint32_t)crc32(0, (const Bytef*)it.data.data(), (uInt)it.data.size()) ^ it.crc_xor;
        uint16_t flags = (it.utf8 ? 0x0800 : 0) | (it.descriptor ? 0x0008 : 0);
        // Read before the local header is appended, since the central record must point at that
        // header's first byte.
        uint32_t offset = (uint32_t)zip.size();

        zip += "PK\x03\x04";
        put16(zip, 20);
        put16(zip, flags);
        put16(zip, method);
        put32(zip, 0);  // time and date
        put32(zip, it.descriptor ? 0 : crc);
        put32(zip, it.descriptor ? 0 : (uint32_t)packed.size());
        put32(zip, it.descriptor ? 0 : (uint32_t)it.data.size());
        put16(zip, (uint32_t)it.name.size());
        put16(zip, 0);
        zip += it.name + packed;
        if (it.descriptor) {
            zip += "PK\x07\x08";
            put32(zip, crc);
            put32(zip, (uint32_t)packed.size());
            put32(zip, (uint32_t)it.data.size());
        }

        central += "PK\x01\x02";
        put16(central, 20);
        put16(central, 20);
        put16(central, flags);
        put16(central, method);
        put32(central, 0);
        // The central record carries the CRC and sizes even when the local header has zeros.
        put32(central, crc);
        put32(central, (uint32_t)packed.size());
        put32(central, (uint32_t)it.data.size());
        put16(central, (uint32_t)it.name.size());
        put32(central, 0);  // extra and comment lengths
        put32(central, 0);  // disk and internal attributes
        put32(central, dir ? 0x10 : 0);
        put32(central, offset);
        central += it.name;
    }
    // Must be read before central is appended, while the string's length is still where the
    // directory starts.
    uint32_t cd_offset = (uint32_t)zip.size();
    zip += central;
    zip += "PK\x05\x06";
    put32(zip, 0);
    put16(zip, (uint32_t)items.size());
    put16(zip, (uint32_t)items.size());
    put32(zip, (uint32_t)central.size());
    put32(zip, cd_offset);
    put16(zip, 0);
    return zip;
}
