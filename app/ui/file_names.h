// file_names.h: the file name rules of the save dialogs: the name suggested
// for a text and the extension a chosen name is completed with. No Windows
// API here, so the rules are also tested natively.
#pragma once
#include <cstddef>

// The longest name text a suggestion is made from.
constexpr size_t kSuggestionSourceMax = 259;

// Writes into dst (capacity bytes, always terminated) the file name suggested
// by text (null counts as empty; only its first 259 characters count): with a
// separator other than 0, only the part after its first occurrence (all of
// the text when it does not occur); blanks and tabs trimmed at both ends; the
// characters \ / : * ? < > | removed.
void SuggestFileName(const char* text, char separator, char* dst, size_t capacity);

// The extension of the last path component of path (after its last dot), or
// null when it has none.
const char* FileExtension(const char* path);

// Completes a chosen file name in place (path has capacity bytes): a name
// whose extension equals extension (any letter case) stays, as does one whose
// extension isRegistered accepts; any other name gets "." and extension
// appended. Returns false, leaving path unchanged, when the result would not
// fit.
bool CompleteFileName(char* path, size_t capacity, const char* extension,
                      bool (*isRegistered)(const char* extension));
