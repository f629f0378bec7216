// header_value.h: header field values decoded for display.
//
// Encoded words (RFC 2047, "=?charset?B?...?=" and "=?charset?Q?...?=") are
// decoded; KOI8-R and ISO-8859-2 text is converted to the Windows code pages
// and UTF-8 text to the display code page (common/code_page.h), as bodies are.
// Text outside encoded words is converted by the message's own charset.
// White space between two encoded words vanishes, and so does white space
// between an encoded word and plain text when a further encoded word follows.
// Folding line breaks become single spaces.
#pragma once
#include "common/status_code.h"

#include <cstddef>

// The decoded value of key (usually "\nSubject:" and the like) in the header
// block of text, into dst (emptied first; at most capacity - 1 characters).
// ST_OK, ST_NOT_FOUND (no such field; dst empty) or ST_BAD_ARGUMENT.
StatusCode GetHeaderValue(const char* text, const char* key, char* dst, size_t capacity);

// As above into a new buffer (free() it) whose size in bytes is given in *size
// when size is not null. ST_NO_MEMORY when memory ran out.
StatusCode GetHeaderValueAlloc(const char* text, const char* key, char** value, size_t* size);
