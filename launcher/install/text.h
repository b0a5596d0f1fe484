// Text helpers of the installer runner (install/text.cpp): widening UTF-8 and quoting.
#pragma once
#include <cstddef>
#include <string>

// s in double quotes, as one argument of a command line.
std::wstring quote(const std::wstring& s);
// UTF-8 as UTF-16; malformed bytes become U+FFFD.
std::wstring widen(const std::string& s);
// The same conversion into a buffer the caller keeps, so a stream of lines allocates nothing.
void widen_into(std::wstring& out, const char* s, size_t n);
