// html_text.h: HTML reduced to plain text for a plain edit control.
#pragma once
#include "common/code_page.h"

#include <cstddef>

// Drops tags, turns &amp; &quot; &gt; &lt; into their characters, drops
// &nbsp;, turns a decimal reference &#N; into one byte of the code page, and
// lets at most one empty line stand (lines of only blanks and carriage returns
// between line feeds vanish). Reads length bytes (0 or less: to the
// terminator) of input and writes at most capacity - 1 bytes into output,
// terminated; may work in place. Returns the output length.
size_t HtmlToTextWith(char* output, size_t capacity, const char* input, ptrdiff_t length,
                      const AnsiCodePage* codePage);

// The same with the system's code page (Windows build only).
size_t HtmlToText(char* output, size_t capacity, const char* input, ptrdiff_t length);
