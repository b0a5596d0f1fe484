// The zip reader: finds the central directory from the end of the archive, lists its entries,
// inflates them with zlib and checks each one's CRC-32; and the entry path rules.
#include "update/zip.h"
#include <zlib.h>

// --- little-endian fields ---

static uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
// The halves are widened before the shift, so a high bit does not land in the sign of an int. The
// bytes 50 4B 03 04 give 0x04034b50.
static uint32_t le32(const unsigned char* p) { return (uint32_t)le16(p) | ((uint32_t)le16(p + 2) << 16); }
static uint64_t le64(const unsigned char* p) { return (uint64_t)le32(p) | ((uint64_t)le32(p + 4) << 32); }

static const uint32_t kLocalSig = 0x04034b50;
static const uint32_t kCentralSig = 0x02014b50;
static const uint32_t kEndSig = 0x06054b50;
static const uint32_t kEnd64Sig = 0x06064b50;
static const uint32_t kLocator64Sig = 0x07064b50;

// The bounds check in front of the source. It subtracts rather than adds, so a huge offset from
// the archive cannot wrap around: with size 100 and offset 90, a read of 20 is refused because 20
// > 10. A read of nothing succeeds without calling the source.
static bool read_at(const ByteSource& src, uint64_t offset, void* buf, size_t n)
{
    if (offset > src.size || n > src.size - offset) return false;
    return n == 0 || src.read(src.ctx, offset, buf, n);
}

// --- the central directory ---

struct Directory {
    // What the end records say, unchecked; zip_read_directory compares it with the archive's size
    // before using it.
    uint64_t count;
    uint64_t size;
    uint64_t offset;
};

// The end record sits in the last 22 bytes plus a comment of up to 65535 bytes; the last
// signature whose comment reaches exactly to the end is taken.
static bool find_end_record(const ByteSource& src, uint64_t& at, std::vector<unsigned char>& tail)
{
    if (src.size < 22) return false;
    // At most 65,557 bytes are read, however large the archive is.
    uint64_t span = src.size < 22 + 65535 ? src.size : 22 + 65535;
    tail.resize((size_t)span);
    if (!read_at(src, src.size - span, tail.data(), tail.size())) return false;
    // Runs backwards from the last place where 22 bytes still fit; the decrement in the condition
    // lets i reach 0 without wrapping.
    for (size_t i = tail.size() - 22 + 1; i-- > 0;) {
        const unsigned char* p = tail.data() + i;
        // The length test turns down signature bytes that merely occur in a comment or in data. In
        // a 100-byte archive with a 10-byte comment the record is at 68, as 68 + 22 + 10 = 100.
        if (le32(p) == kEndSig && i + 22 + le16(p + 20) == tail.size()) {
            at = src.size - span + i;
            return true;
        }
    }
    return false;
}

static bool read_end_records(const ByteSource& src, Directory& dir)
{
    uint64_t at = 0;
    std::vector<unsigned char> tail;
    if (!find_end_record(src, at, tail)) return false;
    unsigned char end[22];
    if (!read_at(src, at, end, sizeof end)) return false;
    if (le16(end + 4) != 0 || le16(end + 6) != 0 || le16(end + 8) != le16(end + 10)) return false;  // multi-disk
    dir.count = le16(end + 10);
    dir.size = le32(end + 12);
    dir.offset = le32(end + 16);
    // A field with every bit set says that the real value is in the zip64 record; if none is, the
    // plain values stand.
    if (dir.count != 0xFFFF && dir.size != 0xFFFFFFFF && dir.offset != 0xFFFFFFFF) return true;

    // zip64: a locator just before the end record points at the larger end record. Without
    // one, a count of 0xFFFF is a plain count: writers that use zip64 only past 65,535 entries
    // store exactly 65,535 that way.
    unsigned char loc[20], end64[56];
    // at >= 20 keeps the subtraction from wrapping when the end record lies near the start.
    bool has_locator = at >= 20 && read_at(src, at - 20, loc, sizeof loc) && le32(loc) == kLocator64Sig;
    if (!has_locator) return dir.size != 0xFFFFFFFF && dir.offset != 0xFFFFFFFF;
    // The locator's offset comes straight from the archive; read_at refuses one that points
    // outside it.
    if (!read_at(src, le64(loc + 8), end64, sizeof end64) || le32(end64) != kEnd64Sig) return false;
    if (le32(end64 + 16) != 0 || le32(end64 + 20) != 0 || le64(end64 + 24) != le64(end64 + 32)) return false;
    // All three values are taken from the zip64 record, even those that fitted the plain one.
    dir.count = le64(end64 + 32);
    dir.size = le64(end64 + 40);
    dir.offset = le64(end64 + 48);
    return true;
}

// Sizes and the offset that do not fit 32 bits live in the zip64 extra field, in this order.
static bool apply_zip64_extra(const unsigned char* extra, size_t len, ZipEntry& e, bool big_size, bool big_packed,
                              bool big_offset)
{
    // The extra field is a row of blocks: a 2-byte id, a 2-byte length, then the data. Other ids
    // are stepped over, and fewer than 4 bytes at the end are ignored.
    for (size_t i = 0; i + 4 <= len;) {
        uint16_t id = le16(extra + i), n = le16(extra + i + 2);
        if (i + 4 + n > len) return false;
        if (id == 0x0001) {
            const unsigned char* p = extra + i + 4;
            size_t left = n;
            // The block holds just the values that did not fit, with no gaps for the others. If
            // the offset alone is too big, its 8 bytes come first in the block.
            uint64_t* fields[3] = {big_size ? &e.size : nullptr, big_packed ? &e.packed : nullptr,
                                   big_offset ? &e.local_offset : nullptr};
            for (uint64_t* f : fields) {
                if (!f) continue;
                if (left < 8) return false;
                *f = le64(p);
                p += 8;
                left -= 8;
            }
            return true;
        }
        i += 4 + n;
    }
    // Without a zip64 block the entry is good only if none of its values needed one.
    return !big_size && !big_packed && !big_offset;
}

// Reads the whole directory into memory and walks its headers. After a false return, entries may
// hold the headers read before the faulty one.
bool zip_read_directory(const ByteSource& src, std::vector<ZipEntry>& entries)
{
    entries.clear();
    Directory dir{};
    if (!read_end_records(src, dir)) return false;
    // Also bounds the allocation below by the size of the archive.
    if (dir.offset > src.size || dir.size > src.size - dir.offset) return false;
    // A directory of 460 bytes can announce 10 entries at most; a larger count is refused before
    // the loop.
    if (dir.count > dir.size / 46) return false;  // every header takes at least 46 bytes
    std::vector<unsigned char> cd((size_t)dir.size);
    if (!read_at(src, dir.offset, cd.data(), cd.size())) return false;

    size_t pos = 0;
    for (uint64_t k = 0; k < dir.count; k++) {
        // pos cannot pass the end, because each header is checked together with its variable parts
        // before pos moves over them.
        if (cd.size() - pos < 46) return false;
        const unsigned char* h = cd.data() + pos;
        if (le32(h) != kCentralSig) return false;
        size_t name_len = le16(h + 28), extra_len = le16(h + 30), comment_len = le16(h + 32);
        if (cd.size() - pos - 46 < name_len + extra_len + comment_len) return false;
        ZipEntry e;
        e.flags = le16(h + 8);
        e.method = le16(h + 10);
        e.crc = le32(h + 16);
        e.packed = le32(h + 20);
        e.size = le32(h + 24);
        e.local_offset = le32(h + 42);
        // The bytes as stored; zip_entry_name decodes them by the entry's flags.
        e.name.assign((const char*)h + 46, name_len);
        // A size or offset of 0xFFFFFFFF is a mark and not a value, and is replaced here.
        if (!apply_zip64_extra(h + 46 + name_len, extra_len, e, e.size == 0xFFFFFFFF, e.packed == 0xFFFFFFFF,
                               e.local_offset == 0xFFFFFFFF))
            return false;
        entries.push_back(std::move(e));
        pos += 46 + name_len + extra_len + comment_len;
    }
    return true;
}

// --- entry contents ---

struct Crc {
    // The CRC-32 and the count of what was handed to the sink so far; zip_extract compares both
    // with the directory at the end.
    uLong value = crc32(0L, Z_NULL, 0);
    uint64_t bytes = 0;
};

// The one way to the sink, so nothing is written that the CRC and the count miss. n is at most
// kChunk, which fits a uInt.
static bool feed(ZipSink sink, void* ctx, Crc& crc, const unsigned char* data, size_t n)
{
    crc.value = crc32(crc.value, data, (uInt)n);
    crc.bytes += n;
    return sink(ctx, data, n);
}

static const size_t kChunk = 65536;

// Stored data is its own contents, so the two sizes must agree. An empty entry skips the loop and
// succeeds.
static bool copy_stored(const ByteSource& src, uint64_t at, const ZipEntry& e, ZipSink sink, void* ctx, Crc& crc)
{
    if (e.packed != e.size) return false;
    std::vector<unsigned char> buf(kChunk);
    for (uint64_t left = e.packed; left > 0;) {
        size_t n = left < kChunk ? (size_t)left : kChunk;
        if (!read_at(src, at, buf.data(), n) || !feed(sink, ctx, crc, buf.data(), n)) return false;
        at += n;
        left -= n;
    }
    return true;
}

// Feeds packed data in and passes on what comes out, a chunk at a time, until the stream itself
// says it has ended. The memory used does not grow with the entry.
static bool inflate_raw(const ByteSource& src, uint64_t at, const ZipEntry& e, ZipSink sink, void* ctx, Crc& crc)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;  // raw deflate: no zlib header in a zip
    std::vector<unsigned char> in(kChunk), out(kChunk);
    uint64_t left = e.packed;
    int rc = Z_OK;
    bool good = true;
    while (good && rc != Z_STREAM_END) {
        // New input is read only once inflate has used up the old, or unread bytes would be
        // overwritten.
        if (z.avail_in == 0 && left > 0) {
            size_t n = left < kChunk ? (size_t)left : kChunk;
            if (!read_at(src, at, in.data(), n)) {
                good = false;
                break;
            }
            at += n;
            left -= n;
            z.next_in = in.data();
            z.avail_in = (uInt)n;
        }
        // The output buffer is offered whole on each turn, since the last turn's output has
        // already gone to the sink.
        z.next_out = out.data();
        z.avail_out = (uInt)out.size();
        rc = inflate(&z, Z_NO_FLUSH);
        // no progress with every packed byte given means the data ends before the stream does
        if (rc == Z_BUF_ERROR && left == 0) good = false;
        else if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) good = false;
        size_t made = out.size() - z.avail_out;
        if (good && made > 0) {
            // Tested before the write: with an announced size of 100,000, a first chunk of 65,536
            // passes, and a second of 40,000 would make 105,536 and is refused.
            if (crc.bytes + made > e.size) good = false;  // more than the directory announced
            else good = feed(sink, ctx, crc, out.data(), made);
        }
    }
    // Every way out of the loop comes through here, so zlib's state is freed after a failure too.
    inflateEnd(&z);
    return good;
}

// Streams one entry into sink. The sink gets data before the CRC is known, so after a false return
// whatever it wrote must be taken as bad.
bool zip_extract(const ByteSource& src, const ZipEntry& e, ZipSink sink, void* ctx)
{
    if (e.flags & 0x0041) return false;  // encrypted
    unsigned char local[30];
    if (!read_at(src, e.local_offset, local, sizeof local) || le32(local) != kLocalSig) return false;
    // The name and extra lengths come from the local header, as its extra field may differ from
    // the directory's. Sizes and CRC come from the directory, because a local header may leave
    // them zero. The read above has shown that local_offset + 30 lies within the archive, so the
    // sum cannot wrap.
    uint64_t data = e.local_offset + 30 + le16(local + 26) + le16(local + 28);
    if (data > src.size || e.packed > src.size - data) return false;
    Crc crc;
    bool good = false;
    if (e.method == 0) good = copy_stored(src, data, e, sink, ctx, crc);
    else if (e.method == 8) good = inflate_raw(src, data, e, sink, ctx, crc);
    // Other methods leave good false. A wrong length fails even if the writing went well.
    return good && crc.bytes == e.size && (uint32_t)crc.value == e.crc;
}

// --- names ---

// code page 437, bytes 0x80 to 0xFF
static const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Cannot fail: each byte gives one character. Those below 0x80 pass unchanged, control characters
// included, which segment_allowed refuses later.
std::wstring decode_cp437(const std::string& bytes)
{
    std::wstring out;
    for (unsigned char c : bytes) out += (wchar_t)(c < 0x80 ? c : kCp437High[c - 0x80]);
    return out;
}

static void append_code_point(std::wstring& out, uint32_t cp)
{
    // Where wchar_t is 16 bits, code points past 0xFFFF become a surrogate pair: 0x1F600 less
    // 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
        cp -= 0x10000;
        out += (wchar_t)(0xD800 + (cp >> 10));
        out += (wchar_t)(0xDC00 + (cp & 0x3FF));
    } else {
        out += (wchar_t)cp;
    }
}

// Strict: one malformed sequence fails the whole string, and out then holds the part before it.
bool decode_utf8(const std::string& bytes, std::wstring& out)
{
    out.clear();
    for (size_t i = 0; i < bytes.size();) {
        unsigned char c = (unsigned char)bytes[i];
        // The lead byte tells how many bytes follow; 9 marks a byte that cannot lead, such as a
        // stray continuation byte.
        size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (extra == 9 || bytes.size() - i - 1 < extra) return false;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 bytes more. E2
        // 82 AC starts with 2, becomes 0x82 and then 0x20AC.
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; k++) {
            unsigned char t = (unsigned char)bytes[i + k];
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // The least code point that needs each length. C0 AF would decode to 0x2F, a slash, in two
        // bytes; it is below 0x80 and refused.
        static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;  // overlong, surrogate
        append_code_point(out, cp);
        i += 1 + extra;
    }
    return true;
}

bool zip_entry_name(const ZipEntry& e, std::wstring& name)
{
    // Flag bit 11 says the name is UTF-8; without it the name is read as code page 437.
    if (e.flags & 0x0800) return decode_utf8(e.name, name);
    name = decode_cp437(e.name);
    return true;
}

// Windows opens these as devices whatever folder they are in, with or without an extension.
static const wchar_t* const kDeviceNames[] = {
    L"CON",       L"PRN",       L"AUX",       L"NUL",  L"CONIN$", L"CONOUT$",   L"COM0",      L"COM1",
    L"COM2",      L"COM3",      L"COM4",      L"COM5", L"COM6",   L"COM7",      L"COM8",      L"COM9",
    L"COM\u00B9", L"COM\u00B2", L"COM\u00B3", L"LPT0", L"LPT1",   L"LPT2",      L"LPT3",      L"LPT4",
    L"LPT5",      L"LPT6",      L"LPT7",      L"LPT8", L"LPT9",   L"LPT\u00B9", L"LPT\u00B2", L"LPT\u00B3",
};

static wchar_t ascii_upper(wchar_t c) { return c >= L'a' && c <= L'z' ? (wchar_t)(c - 32) : c; }

static bool is_device_name(const std::wstring& segment)
{
    // Only the part before the first dot counts, without trailing spaces and in upper case:
    // "nul.tar.gz" and "con .txt" both match, "COM10" does not.
    std::wstring stem = segment.substr(0, segment.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (auto& c : stem) c = ascii_upper(c);
    for (const wchar_t* d : kDeviceNames)
        if (stem == d) return true;
    return false;
}

// s must not be empty, since back() is called on it; safe_relative_path skips empty segments
// first.
static bool segment_allowed(const std::wstring& s)
{
    if (s.back() == L'.' || s.back() == L' ') return false;  // "..", and names Windows would trim
    for (wchar_t c : s)
        if (c < 0x20 || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|')
            return false;
    return !is_device_name(s);
}

// Rebuilds the path from its checked segments rather than passing name on, with backslashes alone
// between them: "a//./b.txt" becomes "a\b.txt". On false, rel may hold a partial path.
bool safe_relative_path(const std::wstring& name, std::wstring& rel, bool& is_dir)
{
    rel.clear();
    is_dir = false;
    // A leading separator would make the path start at a drive's root or name a network share.
    if (name.empty() || name[0] == L'/' || name[0] == L'\\') return false;
    size_t start = 0;
    // The last segment ends at name.size(), so start becomes one more than that and the loop
    // stops.
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"/\\", start);
        if (end == std::wstring::npos) end = name.size();
        std::wstring seg = name.substr(start, end - start);
        if (!seg.empty() && seg != L".") {
            if (!segment_allowed(seg)) return false;
            if (!rel.empty()) rel += L'\\';
            rel += seg;
        }
        start = end + 1;
    }
    // A trailing separator marks a folder: "saves/" gives "saves" with is_dir set.
    is_dir = name.back() == L'/' || name.back() == L'\\';
    // A name made only of dots and separators, like "./", leaves nothing to create and is refused.
    return !rel.empty();
}
