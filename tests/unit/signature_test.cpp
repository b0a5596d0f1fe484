// Whether a downloaded package may go in: the makers' signature over it (CNG, with the tests'
// own keys from build\update-keys), the strict reader of the signature asset, the build's key
// text, and the package's own version against the tag and the installed release. The
// refusals of a whole update are in update_apply_test.cpp.
#include "support.h"
#include "zip_writer.h"
#include "update/proof.h"
#include "update/sha256.h"
#include "update/trust.h"
#include "update/zip.h"
#include <gtest/gtest.h>
#include <cstring>

// Checks the steps that decide whether a downloaded package is accepted. A package is hashed with
// SHA-256, and check_signature tests that hash against a list of public keys, giving a verdict and
// the index of the key that matched. The readers beneath it are tested apart, with signatures
// built by hand and keys in text form. The version tests build zip files in memory, list their
// entries, read version.txt through a callback and compare versions with the tag and the installed
// release. Most tests are tables whose rows name the case, so a failure says which row broke.
static std::string sha256_of(const std::string& bytes)
{
    Sha256 sha;
    sha.add(bytes.data(), bytes.size());
    return sha.finish();
}

TEST(check_signature, each_signature_of_a_package_gives_its_verdict)
{
    // The two texts have the same length and differ in the last letter alone, so only the hash can
    // tell them apart.
    const std::string package = "PK the package's bytes", changed = "PK the package's bytez";
    const std::string key1 = test_key("key1"), key2 = test_key("key2");
    ASSERT_EQ(key1.size(), 128u) << "the tests' keys are made when the build folder is configured";
    const std::string good = sign_bytes("key1", package);
    ASSERT_EQ((uint8_t)good[0], 0x30);
    std::string flipped = good;
    // Bytes 0 to 3 are the sequence tag, its length, the integer tag and its length, so r starts
    // at byte 4. Changing byte 10 leaves the DER form valid, and the refusal has to come from the
    // signature check itself.
    flipped[10] ^= 0x01;  // inside r
    std::string raw_rs(64, '\1');
    struct Case {
        const char* what;
        std::string bytes;
        std::string signature;
        std::vector<std::string> keys;
        Signed verdict;
        size_t which;
    };
    // The last column is the index in that row's key list and counts only for a good verdict. With
    // no keys the result is unchecked even for garbage, which callers must keep apart from both
    // good and bad.
    const Case cases[] = {
        {"good", package, good, {key1, key2}, Signed::good, 0},
        {"a changed package", changed, good, {key1, key2}, Signed::bad, 0},
        {"a changed signature", package, flipped, {key1, key2}, Signed::bad, 0},
        {"no signature", package, "", {key1, key2}, Signed::bad, 0},
        {"r and s bare, not DER", package, raw_rs, {key1, key2}, Signed::bad, 0},
        {"cut short", package, good.substr(0, good.size() - 1), {key1, key2}, Signed::bad, 0},
        {"a byte after it", package, good + "\n", {key1, key2}, Signed::bad, 0},
        {"a stranger's key", package, sign_bytes("stranger", package), {key1, key2}, Signed::bad, 0},
        {"the second key", package, sign_bytes("key2", package), {key1, key2}, Signed::good, 1},
        {"the second key, not carried", package, sign_bytes("key2", package), {key1}, Signed::bad, 0},
        {"a build without a key", package, "garbage", {}, Signed::unchecked, 0},
    };
    for (const Case& c : cases) {
        // 99 is no index in these lists, so a good verdict that forgot to set it would be noticed.
        size_t which = 99;
        EXPECT_EQ(check_signature(sha256_of(c.bytes), c.signature, c.keys, &which), c.verdict) << c.what;
        if (c.verdict == Signed::good) { EXPECT_EQ(which, c.which) << c.what; }
    }
}

TEST(key_fingerprint, is_the_sha256_of_the_key_in_its_der_form)
{
    // the fingerprint scripts/make-update-key.sh prints for the key, kept beside it
    std::string fingerprint = key_fingerprint(test_key("key1"));
    // A SHA-256 has 32 bytes, written as 64 hex digits. Text that is no key gives a fixed phrase
    // instead of a hash.
    EXPECT_EQ(fingerprint.size(), 64u);
    EXPECT_NE(fingerprint, key_fingerprint(test_key("key2")));
    EXPECT_EQ(key_fingerprint("not a key"), "(not a key)");
}

// --- the signature asset's form ---

static std::string bytes_of(std::initializer_list<int> list)
{
    std::string s;
    // The cast lets values above 0x7F be written as plain numbers, and zero bytes are kept because
    // the string is built one character at a time.
    for (int b : list) s += (char)b;
    return s;
}

// SEQUENCE of two INTEGERs with the given bodies, lengths counted.
static std::string der(const std::string& r, const std::string& s, int tag = 0x30, int int_tag = 0x02)
{
    // Each length is a single byte, which is right for bodies up to 127 bytes. The longest
    // sequence body made here is 38 bytes: 2 + 33 for r and 2 + 1 for s.
    std::string inner =
        (char)int_tag + std::string(1, (char)r.size()) + r + (char)int_tag + std::string(1, (char)s.size()) + s;
    return (char)tag + std::string(1, (char)inner.size()) + inner;
}

TEST(read_signature, takes_only_the_strict_der_form)
{
    // DER integers are signed. 0x11 has its top bit clear and needs no padding, while 0x90 has it
    // set and needs a zero byte in front to stay positive.
    const std::string r32(32, '\x11'), high = '\x00' + std::string(32, '\x90'), s1 = "\x05";
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    std::string long_form = der(r32, s1);
    // The body is 2 + 32 + 2 + 1 = 37 bytes, so 30 25 becomes 30 81 25. DER demands the shortest
    // length form, which makes this a second spelling of the same signature and so refused.
    long_form.insert(1, "\x81");  // the same length, in the long form
    std::string three = der(r32, s1);
    three += bytes_of({0x02, 0x01, 0x01});
    // The length is corrected from 37 to 40 after the third integer is added. The refusal is then
    // due to the extra integer and not to a wrong length.
    three[1] = (char)(three.size() - 2);
    const Case cases[] = {
        {"32-byte r, 1-byte s", der(r32, s1), true},
        {"a high bit padded with one zero", der(high, s1), true},
        {"a zero that is not needed", der('\x00' + r32, s1), false},
        {"a negative integer", der(std::string(32, '\x90'), s1), false},
        {"zero", der(std::string(1, '\x00'), s1), false},
        {"2^256 or more", der('\x01' + r32, s1), false},
        {"a sequence length that does not match", der(r32, s1) + "x", false},
        {"the long length form", long_form, false},
        {"not a sequence", der(r32, s1, 0x31), false},
        {"not integers", der(r32, s1, 0x30, 0x03), false},
        {"three integers", three, false},
        {"empty", "", false},
        {"over the bound", std::string(kSignatureMaxBytes + 1, '\x30'), false},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 64> rs{};
        EXPECT_EQ(read_signature(c.bytes, rs), c.ok) << c.what;
    }

    std::array<uint8_t, 64> rs{};
    ASSERT_TRUE(read_signature(der(high, s1), rs));
    // r fills bytes 0 to 31 and s bytes 32 to 63. The one-byte s of 5 therefore ends up at index
    // 63 with zeros before it.
    EXPECT_EQ(rs[0], 0x90) << "r without its padding";
    EXPECT_EQ(rs[31], 0x90);
    EXPECT_EQ(rs[32], 0x00) << "s right-aligned";
    EXPECT_EQ(rs[63], 0x05);
}

TEST(read_public_key, takes_128_hex_digits_of_either_case)
{
    std::array<uint8_t, 64> xy{};
    std::string key = test_key("key1");
    EXPECT_TRUE(read_public_key(key, xy));
    std::string upper = key;
    // toupper needs a value in the range of unsigned char, hence the cast before the call.
    for (char& c : upper) c = (char)toupper((unsigned char)c);
    std::array<uint8_t, 64> same{};
    EXPECT_TRUE(read_public_key(upper, same));
    EXPECT_EQ(xy, same);
    // The three refused keys have 127 digits, 129 digits, and the right length with a letter that
    // is no hex digit.
    EXPECT_FALSE(read_public_key(key.substr(1), xy));
    EXPECT_FALSE(read_public_key(key + "0", xy));
    EXPECT_FALSE(read_public_key("g" + key.substr(1), xy));
}

// --- the package's own version ---

static bool read_memory(void* ctx, uint64_t offset, void* buf, size_t n)
{
    const std::string& bytes = *static_cast<const std::string*>(ctx);
    // The offset is tested first so that the subtraction cannot wrap, and n is compared with what
    // remains instead of being added to the offset. With 10 bytes, offset 8 and n 4, only 2 remain
    // and the read fails.
    if (offset > bytes.size() || n > bytes.size() - offset) return false;
    memcpy(buf, bytes.data() + offset, n);
    return true;
}

TEST(package_version, is_read_from_the_one_release_folder_without_unpacking)
{
    struct Case {
        const char* what;
        std::vector<ZipItem> items;
        bool ok;
        const wchar_t* version;
    };
    const std::string t = "DuskCellforge-0.0.8/";
    // A line end, a trailing blank and a UTF-8 mark are stripped from the version. The mark is a
    // separate literal because the 0 after it would otherwise be read as part of the hex escape.
    // Names match without case, but version.txt must be a file directly inside a single release
    // folder.
    const Case cases[] = {
        {"with a line end", {{t, ""}, {t + "version.txt", "0.0.8\r\n"}}, true, L"0.0.8"},
        {"with a UTF-8 mark, stored",
         {{t + "version.txt",
           "\xEF\xBB\xBF"
           "0.0.9 ",
           false}},
         true,
         L"0.0.9"},
        {"another capitalisation", {{"duskcellforge-0.0.8/VERSION.TXT", "0.0.8"}}, true, L"0.0.8"},
        {"none", {{t + "tools/install.py", "x"}}, false, L""},
        {"only deeper down", {{t + "docs/version.txt", "0.0.8"}}, false, L""},
        {"a folder of that name", {{t + "version.txt/", ""}}, false, L""},
        {"two release folders",
         {{t + "version.txt", "0.0.8"}, {"DuskCellforge-0.0.6/version.txt", "0.0.6"}},
         false,
         L""},
        {"too long to be a version", {{t + "version.txt", std::string(65, '1')}}, false, L""},
    };
    for (const Case& c : cases) {
        std::string zip = make_zip(c.items);
        // The source holds a pointer to zip and no copy of it, so zip has to live until
        // package_version has returned.
        ByteSource src{&zip, zip.size(), read_memory};
        std::vector<ZipEntry> entries;
        ASSERT_TRUE(zip_read_directory(src, entries)) << c.what;
        std::wstring version;
        EXPECT_EQ(package_version(src, entries, version), c.ok) << c.what;
        // The version is compared for accepted packages alone; what a refused one leaves in the
        // variable is not fixed by this test.
        if (c.ok) { EXPECT_EQ(version, c.version) << c.what; }
    }
}

TEST(version_fits, the_package_must_be_the_tag_and_newer_than_installed)
{
    struct Case {
        const wchar_t* package;
        const wchar_t* tag;
        const wchar_t* installed;
        bool fits;
    };
    // Parts are compared as numbers, so 0.0.10 is newer than 0.0.9 although it sorts before it as
    // text. The package must equal its tag, with or without the leading v, and also be strictly
    // newer than the installed release. An empty package version never fits.
    const Case cases[] = {
        {L"0.0.8", L"v0.0.8", L"v0.0.7", true},   {L"0.0.8", L"0.0.8", L"v0.0.7", true},
        {L"0.0.10", L"v0.0.10", L"v0.0.9", true}, {L"0.0.8", L"v0.0.8", L"", true},  // nothing installed counts 0
        {L"0.0.7", L"v0.0.7", L"v0.0.7", false},                                     // the installed release again
        {L"0.0.6", L"v0.0.9", L"v0.0.7", false},  // an older release replayed under a new tag
        {L"0.0.9", L"v0.0.8", L"v0.0.7", false},  // another release than its tag
        {L"", L"v0.0.8", L"v0.0.7", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(version_fits(c.package, c.tag, c.installed), c.fits)
            << narrow(c.package) << " " << narrow(c.tag) << " " << narrow(c.installed);
}
