// The release's signature asset as the update reads it, and the key text of a build setting:
// whatever the bytes, the reader is bounded and what it accepts is the strict DER form, so a
// second reading of the same r and s written back gives the same bytes.
#include "update/proof.h"
#include <cstdlib>
#include <string>

// One DER INTEGER of 32 big-endian bytes, in minimal form.
static std::string integer(const uint8_t* v)
{
    size_t i = 0;
    while (i < 31 && v[i] == 0) i++;
    std::string body((const char*)v + i, 32 - i);
    if ((uint8_t)body[0] & 0x80) body.insert(body.begin(), '\0');
    return std::string(1, '\x02') + (char)body.size() + body;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes((const char*)data, size);
    std::array<uint8_t, 64> rs{};
    if (read_signature(bytes, rs)) {
        if (size > kSignatureMaxBytes) abort();
        bool r_zero = true, s_zero = true;
        for (int i = 0; i < 32; i++) {
            r_zero = r_zero && rs[i] == 0;
            s_zero = s_zero && rs[32 + i] == 0;
        }
        if (r_zero || s_zero) abort();  // both positive
        std::string inner = integer(rs.data()) + integer(rs.data() + 32);
        if (std::string(1, '\x30') + (char)inner.size() + inner != bytes) abort();  // one form only
    }
    std::array<uint8_t, 64> xy{};
    if (read_public_key(bytes, xy) && size != 128) abort();
    return 0;
}
