// Reading and changing one key of an INI file held as bytes, by the rules of the Windows
// profile functions, so that everything else in the file keeps its bytes. Plain C++ over
// bytes, no Windows headers: the settings call it for config.ini, the fuzz target directly.
#pragma once
#include <cstddef>
#include <string>

enum class IniEncoding {
    plain,     // ASCII or UTF-8 without a mark (other 8-bit bytes are kept as they are)
    utf8_bom,  // EF BB BF, then UTF-8
    utf16le,   // FF FE, then UTF-16LE
    utf16be,   // FE FF, then UTF-16BE
};

IniEncoding ini_encoding(const std::string& bytes);

// The value of key in the first section named section (both matched without case), as
// GetPrivateProfileStringW gives it: blanks around it trimmed, one pair of enclosing quotes
// dropped, at most 127 UTF-16 units. Lines end at LF, CR LF or a CR alone, and a section's
// name is trimmed of blanks inside its brackets. False when the section or the key is missing.
bool ini_get(const std::string& bytes, const std::wstring& section, const std::wstring& key, std::wstring& value);

// One change to a file's bytes: [at, at + removed) become inserted.
struct IniEdit {
    size_t at = 0;
    size_t removed = 0;
    std::string inserted;
};

// The change that stores value for key: only the bytes of the old value are replaced, or the
// missing key is added at the end of its section, or the missing section at the end of the
// file; in the file's own encoding and line ends. A file without bytes gets plain text. False,
// with no change, for a name or value that a profile file cannot hold (a line break in any,
// "]" in the section, "=" in the key, an empty section or key, blanks around any of them).
bool ini_edit(const std::string& bytes, const std::wstring& section, const std::wstring& key, const std::wstring& value,
              IniEdit& edit);
std::string ini_apply(const std::string& bytes, const IniEdit& edit);
