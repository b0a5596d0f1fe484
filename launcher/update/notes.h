// What a release changes, as the update offer shows it: the release's notes (Markdown, written
// by whoever publishes the release) reduced to plain text. Plain C++ over text, no Windows, so
// the tests and the fuzz target call it directly.
#pragma once
#include <cstddef>
#include <string>

// At most this many characters of the notes are looked at, and at most kNotesShown show.
constexpr size_t kNotesRead = 16384;
constexpr size_t kNotesShown = 4000;

// The notes as readable text: headings, bullets, quotes, code, emphasis, links, images,
// rules, reference definitions and HTML comments reduced to their words; whatever does not
// close stays as it is written. Control characters and direction overrides go, blank lines
// fold to one, and a text longer than kNotesShown is cut at a word and ends in "…". Nothing
// in it is ever opened or run. Linear in the length of the text.
std::wstring plain_notes(const std::wstring& markdown);
