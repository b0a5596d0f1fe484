// The zip reader and the unpacking of real zip files into real folders.
// ctest: zip samples
#include "support.h"
#include "zip_writer.h"
#include "update/apply.h"
#include "update/zip.h"
#include "shell/shell.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>

// Checks an unzipper at three levels: turning entry names into relative paths, decoding name
// bytes, and reading whole archives. The name tests call the helpers directly with fixed inputs.
// The unpacking tests build archive bytes with make_zip, write them to a temporary folder, run
// unpack_zip and look at the disk afterwards. The sample tests skip the disk output: they load a
// prepared archive into a string and hand it to the reader through a ByteSource, with one callback
// supplying bytes and another collecting extracted data.
struct PathCase {
    const wchar_t* name;
    const wchar_t* rel;  // nullptr: refused
    // Compared just for accepted names, so the false in a refused row carries no expectation.
    bool is_dir;
};

// clang-format off
static const PathCase kPathCases[] = {
    // name                                  kept as                                 folder
    {L"DuskCellforge-1/tools/install.py",    L"DuskCellforge-1\\tools\\install.py",  false},
    {L"a\\b.txt",                            L"a\\b.txt",                            false},
    {L"./a//b",                              L"a\\b",                                false},
    {L"a/",                                  L"a",                                   true},
    {L"a/.hidden",                           L"a\\.hidden",                          false},
    {L"console/nul1.txt",                    L"console\\nul1.txt",                   false},
    {L"COM10/LPT",                           L"COM10\\LPT",                          false},
    {L"caf\u00e9/\u56fe.txt",                L"caf\u00e9\\\u56fe.txt",               false},
    {L"",                                    nullptr,                                false},
    {L"/",                                   nullptr,                                false},
    {L"./",                                  nullptr,                                false},
    {L"/etc/passwd",                         nullptr,                                false},
    {L"\\Windows\\win.ini",                  nullptr,                                false},
    {L"//server/share/x",                    nullptr,                                false},
    {L"C:/x",                                nullptr,                                false},
    {L"C:x",                                 nullptr,                                false},
    {L"..",                                  nullptr,                                false},
    {L"../x",                                nullptr,                                false},
    {L"a/../../x",                           nullptr,                                false},
    {L"a\\..\\..\\x",                        nullptr,                                false},
    {L"a/.../x",                             nullptr,                                false},
    {L"a/.. /x",                             nullptr,                                false},
    {L"a/b.",                                nullptr,                                false},
    {L"a/b ",                                nullptr,                                false},
    {L"a/CON",                               nullptr,                                false},
    {L"nul.txt",                             nullptr,                                false},
    {L"a/Com1.log",                          nullptr,                                false},
    {L"LPT1",                                nullptr,                                false},
    {L"lpt9.tar.gz",                         nullptr,                                false},
    {L"aux/x",                               nullptr,                                false},
    {L"PRN .x",                              nullptr,                                false},
    {L"CONOUT$",                             nullptr,                                false},
    {L"COM\u00b9",                           nullptr,                                false},
    {L"a/b:stream",                          nullptr,                                false},
    {L"a/b::$DATA",                          nullptr,                                false},
    {L"a/*.txt",                             nullptr,                                false},
    {L"a/b?",                                nullptr,                                false},
    {L"a/<b>",                               nullptr,                                false},
    {L"a/b|c",                               nullptr,                                false},
    {L"a/\"b\"",                             nullptr,                                false},
    {L"a/b\x01",                             nullptr,                                false},
};
// clang-format on

TEST(zip_paths, entry_names_become_paths_inside_the_folder_or_are_refused)
{
    for (const PathCase& c : kPathCases) {
        std::wstring rel;
        bool is_dir = false;
        bool ok = safe_relative_path(c.name, rel, is_dir);
        EXPECT_EQ(ok, c.rel != nullptr) << narrow(c.name);
        // Both conditions matter: EXPECT_EQ above does not stop the test, and a name accepted by
        // mistake would otherwise have its result compared with a null pointer.
        if (ok && c.rel) {
            EXPECT_EQ(rel, c.rel) << narrow(c.name);
            EXPECT_EQ(is_dir, c.is_dir) << narrow(c.name);
        }
    }
}

TEST(zip_names, utf8_flag_means_utf8_and_no_flag_means_code_page_437)
{
    ZipEntry e{};
    std::wstring name;
    // The last four bytes encode U+1F3AE, which lies above U+FFFF and so takes two wchar_t units
    // on Windows.
    e.name = "caf\xc3\xa9/\xf0\x9f\x8e\xae";
    // Bit 11 of a zip entry's flags marks the name as UTF-8.
    e.flags = 0x0800;
    ASSERT_TRUE(zip_entry_name(e, name));
    EXPECT_EQ(name, L"caf\u00e9/\U0001F3AE");

    e.flags = 0;
    // In code page 437, 0x82 is é and 0xE1 is ß. As UTF-8 these two bytes would be malformed, so
    // the test also shows that the flag picks the decoder.
    e.name = "caf\x82\xe1";
    ASSERT_TRUE(zip_entry_name(e, name));
    EXPECT_EQ(name, L"caf\u00e9\u00df");

    // The flag must be set again, since code page 437 gives a character to each byte value and
    // could not reject these. In order: a cut-off sequence, an overlong slash, an encoded
    // surrogate, a byte UTF-8 never uses, and a stray continuation byte.
    e.flags = 0x0800;
    for (const char* bad : {"a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xff", "a\x80"}) {
        e.name = bad;
        EXPECT_FALSE(zip_entry_name(e, name)) << bad;
    }
}

// ---- unpacking real files ----

class unpacking : public ::testing::Test {
  protected:
    // Declared first because the two paths below are initialised from it.
    TempDir dir;
    std::wstring archive = dir / L"p.zip";
    // One level below dir, so an entry that climbs out with a single ".." would land in dir, where
    // a test can look for it.
    std::wstring out = dir / L"x";
    void SetUp() override
    {
        reset_launcher_state();
        make_dirs(out);
    }
    // Each call reuses the same archive path and output folder, and nothing is cleared in between,
    // so files from an earlier call in the same test remain.
    bool unpack(const std::vector<ZipItem>& items)
    {
        write_file(archive, make_zip(items));
        return unpack_zip(archive, out);
    }
};

TEST_F(unpacking, stored_deflated_described_and_folder_entries_come_out_whole)
{
    std::string big;
    // 7919 leaves 15 when divided by 26, so the letters run a, p, e, t and repeat after 26. The
    // largest product, about 2.38 billion, still fits in 32 bits.
    for (uint32_t i = 0; i < 300000; i++) big += (char)('a' + (i * 7919u % 26));
    ZipItem stored{"R/stored.txt", "plain bytes"};
    stored.deflate = false;
    ZipItem described{"R/sub/described.bin", big};
    // With a data descriptor, the checksum and sizes follow the entry's data instead of standing
    // in its local header.
    described.descriptor = true;
    ZipItem named{"R/caf\xc3\xa9.txt", "utf8"};
    // Without the flag, the bytes C3 A9 would be read as two code page 437 characters and the file
    // would get another name.
    named.utf8 = true;
    ASSERT_TRUE(
        unpack({{"R/", ""}, stored, {"R/deflated.txt", big}, described, {"R/empty/", ""}, named, {"R/zero.txt", ""}}));
    EXPECT_EQ(read_file(out + L"\\R\\stored.txt"), "plain bytes");
    EXPECT_EQ(read_file(out + L"\\R\\deflated.txt"), big);
    EXPECT_EQ(read_file(out + L"\\R\\sub\\described.bin"), big);
    EXPECT_EQ(read_file(out + L"\\R\\caf\u00e9.txt"), "utf8");
    // No file lies under this folder, so it exists only if the folder entry itself was acted on.
    EXPECT_TRUE(dir_exists(out + L"\\R\\empty"));
    EXPECT_TRUE(file_exists(out + L"\\R\\zero.txt"));
}

TEST_F(unpacking, an_entry_that_would_leave_the_folder_fails_before_anything_is_written)
{
    // The harmless entry comes first on purpose: if version.txt appears, writing began before the
    // later name was checked.
    for (const char* evil :
         {"../evil.txt", "R/../../evil.txt", "..\\evil.txt", "Z:/evil.txt", "/evil.txt", "R/NUL.txt", "R/a.txt:evil"}) {
        EXPECT_FALSE(unpack({{"R/version.txt", "1"}, {evil, "evil"}})) << evil;
        // Catches the first three names, which all resolve to dir\evil.txt. The others rely on the
        // return value and the version.txt check.
        EXPECT_FALSE(file_exists(dir / L"evil.txt")) << evil;
        EXPECT_FALSE(file_exists(out + L"\\R\\version.txt")) << evil;
    }
}

TEST_F(unpacking, damaged_or_unsupported_archives_fail)
{
    ZipItem bad_crc{"R/a.txt", "some text that is long enough", true};
    bad_crc.crc_xor = 1;
    // The same wrong checksum is tried on a stored entry, so the check has to cover both ways of
    // reading data.
    ZipItem stored_bad_crc = bad_crc;
    stored_bad_crc.deflate = false;
    ZipItem bzip2{"R/a.txt", "x"};
    bzip2.method_override = 12;
    EXPECT_FALSE(unpack({bad_crc}));
    EXPECT_FALSE(unpack({stored_bad_crc}));
    EXPECT_FALSE(unpack({bzip2}));

    std::string noise;
    // Unsigned wraparound gives a repeatable sequence, whose top byte is kept; the first is 0x41.
    // Such bytes hardly compress, so the packed size stays near 20000: well above the 100
    // subtracted below, and small enough for two bytes.
    for (uint32_t i = 0, v = 1; i < 20000; i++) noise += (char)((v = v * 1103515245 + 12345) >> 24);
    std::string whole = make_zip({{"R/a.txt", noise}});
    // Searching from the end finds the single entry's central directory header. In that header the
    // flags are at offset 8 and the packed size at offset 20.
    size_t central = whole.rfind("PK\x01\x02");
    std::string short_packed = whole;  // the directory says the stream ends 100 bytes early
    // Little-endian, with casts so that bytes above 0x7F do not turn negative. For example, 0x34
    // 0x4E is 20020; less 100 gives 19920, written back as 0xD0 0x4D.
    uint32_t packed = (uint8_t)whole[central + 20] | ((uint8_t)whole[central + 21] << 8);
    short_packed[central + 20] = (char)((packed - 100) & 0xFF);
    short_packed[central + 21] = (char)((packed - 100) >> 8);
    std::string encrypted = whole;
    // Bit 0 of the flags marks an encrypted entry.
    encrypted[central + 8] |= 1;
    std::string wrong_local = whole;
    // Spoils the local header's signature while the central directory stays intact, so the reader
    // must look at both.
    wrong_local[0] = 'X';
    write_file(archive, whole);
    ASSERT_TRUE(unpack_zip(archive, out));  // undamaged, it unpacks
    // The shortened copy cuts into the 22-byte end record. R/a.txt is already in the folder from
    // the good run, so the return value alone is tested here.
    for (const std::string& bytes :
         {std::string(), std::string("PK\x05\x06"), whole.substr(0, whole.size() - 5), short_packed, encrypted,
          wrong_local, std::string("not a zip at all, just text")}) {
        write_file(archive, bytes);
        EXPECT_FALSE(unpack_zip(archive, out));
    }
    EXPECT_FALSE(unpack_zip(dir / L"missing.zip", out));
}

// ---- archives as Python's zipfile writes them (build/zip-samples, see make_zips.py) ----

static bool read_memory(void* ctx, uint64_t offset, void* buf, size_t n)
{
    // The caller must keep offset + n within the string; ByteSource is given bytes.size() for that
    // purpose.
    memcpy(buf, ((const std::string*)ctx)->data() + offset, n);
    return true;
}

// Adds to the string in ctx, so data delivered in several pieces comes out joined in order.
static bool append_to(void* ctx, const unsigned char* data, size_t n)
{
    ((std::string*)ctx)->append((const char*)data, n);
    return true;
}

struct SampleCase {
    const wchar_t* file;
    size_t entries;
};

TEST(zip_samples, a_plain_count_of_65535_and_a_zip64_directory_both_list_every_entry)
{
    // 0xFFFF is both the largest count the 16-bit field can hold and the zip64 marker, so the
    // count alone cannot decide which is meant.
    const SampleCase cases[] = {
        {L"entries-65535.zip", 65535},  // the count 0xFFFF with no zip64 records
        {L"zip64-65536.zip", 65536},    // zip64 end record and locator
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(narrow(c.file));
        std::string bytes = read_file(build_dir() + L"\\zip-samples\\" + c.file);
        // A central directory header takes at least 46 bytes, so 65535 of them need 3014610. A
        // missing or cut-off sample stops here.
        ASSERT_GT(bytes.size(), 65535u * 46);
        ByteSource src{&bytes, bytes.size(), read_memory};
        std::vector<ZipEntry> entries;
        ASSERT_TRUE(zip_read_directory(src, entries));
        ASSERT_EQ(entries.size(), c.entries);
        // First, middle and last: 0, 32768 and 65535 for the larger archive. The cast gives the
        // list a single element type.
        for (size_t i : {(size_t)0, c.entries / 2, c.entries - 1}) {
            char name[32];
            snprintf(name, sizeof name, "R/f%05u.txt", (unsigned)i);
            EXPECT_EQ(entries[i].name, name);
            // Fresh for each entry, because append_to never clears it.
            std::string data;
            ASSERT_TRUE(zip_extract(src, entries[i], append_to, &data));
            EXPECT_EQ(data, "entry " + std::to_string(i));
        }
    }
}

TEST(zip_samples, a_count_of_65535_with_sizes_that_need_zip64_but_no_locator_is_refused)
{
    std::string bytes = read_file(build_dir() + L"\\zip-samples\\entries-65535.zip");
    ASSERT_GT(bytes.size(), 22u);
    size_t end = bytes.rfind("PK\x05\x06");
    ASSERT_NE(end, std::string::npos);
    // Offset 16 of the end record holds the directory's start. Unlike a count of 0xFFFF, which may
    // be literal, this marker leaves the directory's place unknown without zip64 records, so the
    // read must fail.
    bytes.replace(end + 16, 4, "\xFF\xFF\xFF\xFF");  // the directory's offset says "see zip64"
    ByteSource src{&bytes, bytes.size(), read_memory};
    std::vector<ZipEntry> entries;
    EXPECT_FALSE(zip_read_directory(src, entries));
}
