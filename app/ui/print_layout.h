// print_layout.h: how a text is broken into printed lines: line by line at
// its line feeds, a line that is too wide for the page at its last blank or
// tab, and a word that is too long at the character limit. No Windows API:
// the printer's text widths come in through a measuring callback, so the
// rules are also tested natively.
#pragma once
#include <cstddef>

// The width of the first count characters of text, in the page's units.
using MeasureTextFn = int (*)(void* context, const char* text, size_t count);

struct PrintPage {
    int width;      // the printable width
    int charLimit;  // characters per line: the page width over the width of "C"
    MeasureTextFn measure;
    void* context;
};

struct PrintLine {
    size_t start;   // the line's first character in the text
    size_t length;  // the characters printed (a carriage return at the end dropped)
    size_t next;    // where the next line starts; the text's length after the last
};

// The line that starts at position start of text (length characters). A
// line followed by a line feed is printed whole when its characters are
// narrower than the page; otherwise as many characters as fit (never fewer
// than the character limit) are taken and broken after the last blank or tab
// from position 2 on, or else cut there. The last line (no line feed follows)
// is printed whole when it has at most the character limit, else broken the
// same way at the character limit. Every line takes at least one character,
// so the text always comes to an end.
//
// The fitting count is found with a bounded search over the measured widths,
// which measures no more than about twice the characters that fit, so a very
// long line costs a few dozen short measurements, not one per character.
PrintLine NextPrintLine(const char* text, size_t length, size_t start, const PrintPage& page);
