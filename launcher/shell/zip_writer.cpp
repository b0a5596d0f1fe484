// The zip writer: local header, deflated bytes and data descriptor per entry, then the
// central directory. Names are flagged UTF-8 (general purpose bit 11).
#include "shell/zip_writer.h"
#include <zlib.h>
#include <vector>

// Writes an archive strictly front to back through the caller's write callback, so it needs no
// seeking. A ZipWriter from zip_writer takes any number of zip_add or zip_add_bytes calls, then
// one zip_finish. Each entry goes out at once, while its directory record gathers in memory in
// w.central until the finish. All output passes through emit, which keeps w.at as the current
// offset and sets w.failed for good on the first failure, after which nothing more is written.
static const uint16_t kVersion = 20;             // 2.0: deflate and data descriptors
static const uint16_t kFlags = 0x0008 | 0x0800;  // sizes after the data; UTF-8 name
static const uint16_t kDeflated = 8;
static const uint64_t kZip32Limit = 0xFFFFFFFFull;  // past this offsets and sizes need zip64
static const size_t kOutChunk = 256 * 1024;

// Low byte first whatever the machine's own order: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped.
static void put16(std::string& s, uint32_t v)
{
    s += (char)(v & 0xFF);
    s += (char)((v >> 8) & 0xFF);
}

static void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

static bool emit(ZipWriter& w, const void* data, size_t n)
{
    if (w.failed) return false;
    if (n == 0) return true;
    // The limit is tested before the write, so an archive too large never reaches the callback. A
    // failed write may have put out part of its bytes, so w.at can no longer be relied on and the
    // writer stays failed.
    if (w.at + n > kZip32Limit || !w.out.write(w.out.ctx, data, n)) {
        w.failed = true;
        return false;
    }
    w.at += n;
    return true;
}

static bool emit(ZipWriter& w, const std::string& bytes) { return emit(w, bytes.data(), bytes.size()); }

ZipWriter zip_writer(ZipOut out, int year, int month, int day, int hour, int minute, int second)
{
    ZipWriter w;
    w.out = out;
    bool valid = year >= 1980 && year <= 2107 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
                 hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    if (!valid) year = 1980, month = 1, day = 1, hour = minute = second = 0;
    // two-second steps, as the DOS form counts them
    w.dos_time = (uint16_t)((hour << 11) | (minute << 5) | (second / 2));
    // Seven bits hold the year from 1980, hence the last year 2107 (127). 2024-05-17 gives 44 << 9
    // | 5 << 5 | 17 = 22705.
    w.dos_date = (uint16_t)(((year - 1980) << 9) | (month << 5) | day);
    return w;
}

// Feeds input (empty at the end, with Z_FINISH) through the stream and writes what comes out.
static bool deflate_into(ZipWriter& w, z_stream& z, std::vector<unsigned char>& out, const std::string& input,
                         int flush)
{
    z.next_in = (Bytef*)input.data();
    z.avail_in = (uInt)input.size();
    for (;;) {
        z.next_out = out.data();
        z.avail_out = (uInt)out.size();
        int r = deflate(&z, flush);
        // Z_BUF_ERROR is let through: it only means there was nothing left to do, as when the last
        // call filled the buffer exactly.
        if (r == Z_STREAM_ERROR) return false;
        if (!emit(w, out.data(), out.size() - z.avail_out)) return false;
        // A full output buffer may hide more pending bytes, so without Z_FINISH the loop ends only
        // with the input used up and room to spare.
        if (flush == Z_FINISH ? r == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) return true;
    }
}

bool zip_add(ZipWriter& w, const std::string& name, const std::function<bool(std::string& chunk)>& next)
{
    // Name length and entry count are 16-bit fields. A refusal here writes nothing and leaves
    // w.failed as it was, so other entries can still follow.
    if (w.failed || name.empty() || name.size() > 0xFFFF || w.count == 0xFFFF) return false;
    // Taken before the header goes out, since the directory record must point at the header's
    // first byte.
    uint64_t offset = w.at;
    std::string header = "PK\x03\x04";
    put16(header, kVersion);
    put16(header, kFlags);
    put16(header, kDeflated);
    put16(header, w.dos_time);
    put16(header, w.dos_date);
    put32(header, 0);  // CRC-32 and the two sizes: in the descriptor
    put32(header, 0);
    put32(header, 0);
    put16(header, (uint32_t)name.size());
    put16(header, 0);
    if (!emit(w, header + name)) return false;

    z_stream z{};
    // Negative window bits give raw deflate, without zlib's own header and checksum, as zip
    // entries require.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        w.failed = true;
        return false;
    }
    std::vector<unsigned char> out(kOutChunk);
    uint32_t crc = (uint32_t)crc32(0, nullptr, 0);
    uint64_t size = 0;
    bool ok = true;
    std::string chunk;
    for (;;) {
        chunk.clear();
        // A chunk filled by a call that returns false is dropped.
        if (!next(chunk) || chunk.empty()) break;
        crc = (uint32_t)crc32(crc, (const Bytef*)chunk.data(), (uInt)chunk.size());
        size += chunk.size();
        if (size > kZip32Limit || !deflate_into(w, z, out, chunk, Z_NO_FLUSH)) {
            ok = false;
            break;
        }
    }
    ok = ok && deflate_into(w, z, out, std::string(), Z_FINISH);
    uint64_t packed = z.total_out;
    deflateEnd(&z);
    // Part of the entry is already out and cannot be taken back, so the whole archive fails.
    if (!ok) {
        w.failed = true;
        return false;
    }

    std::string descriptor = "PK\x07\x08";
    put32(descriptor, crc);
    put32(descriptor, (uint32_t)packed);
    put32(descriptor, (uint32_t)size);
    if (!emit(w, descriptor)) return false;

    // The record is added only after the descriptor is out, so the directory lists complete
    // entries alone.
    std::string& c = w.central;
    c += "PK\x01\x02";
    put16(c, kVersion);  // made by: MS-DOS attributes, version 2.0
    put16(c, kVersion);
    put16(c, kFlags);
    put16(c, kDeflated);
    put16(c, w.dos_time);
    put16(c, w.dos_date);
    put32(c, crc);
    put32(c, (uint32_t)packed);
    put32(c, (uint32_t)size);
    put16(c, (uint32_t)name.size());
    put16(c, 0);  // extra field
    put16(c, 0);  // comment
    put16(c, 0);  // disk
    put16(c, 0);  // internal attributes
    put32(c, 0);  // external attributes
    put32(c, (uint32_t)offset);
    c += name;
    w.count++;
    return true;
}

bool zip_add_bytes(ZipWriter& w, const std::string& name, const std::string& bytes)
{
    bool given = false;
    // The second call leaves the chunk as zip_add cleared it, which ends the entry.
    return zip_add(w, name, [&](std::string& chunk) {
        if (!given) chunk = bytes;
        given = true;
        return true;
    });
}

bool zip_finish(ZipWriter& w)
{
    // The directory's offset, read before emit moves w.at past it.
    uint64_t start = w.at;
    if (!emit(w, w.central)) return false;
    std::string end = "PK\x05\x06";
    put16(end, 0);  // this disk, and the disk the directory starts on
    put16(end, 0);
    put16(end, w.count);
    put16(end, w.count);
    put32(end, (uint32_t)w.central.size());
    put32(end, (uint32_t)start);
    put16(end, 0);  // comment
    return emit(w, end);
}
