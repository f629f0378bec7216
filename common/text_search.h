// text_search.h: small text routines shared by the whole program.
#pragma once

// The first position in text at which needle matches without regard to ASCII
// letter case and which lies no further than end minus the needle's length.
// Without an end (null) the search runs to the text's terminator. A null text,
// a null needle or an empty needle gives null.
const char* FindTextNoCase(const char* text, const char* needle, const char* end);

// Removes blanks and tabs from both ends of text, in place. A null text is ignored.
void TrimBlanks(char* text);

// ASCII-only case-insensitive comparison of the first n characters.
bool EqualNoCase(const char* a, const char* b, unsigned long n);
