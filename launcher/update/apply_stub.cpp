// Stand-ins for the update thread and its helpers until update/apply.cpp brings them;
// this file goes when that one lands.
#include "update/update.h"

void start_update_thread(const std::wstring&, const std::wstring&, const std::wstring&)
{
    update_fail(L"The update could not be completed.");
}
int copy_over(const std::wstring&, const std::wstring&, const std::vector<std::wstring>&, int) { return 0; }
uint64_t tree_hash(const std::wstring&, const std::wstring&) { return 14695981039346656037ull; }
