// mime_search.h: bounded substring searches over message text, as the MIME
// parser and the decoders use them (ASCII letter case ignored).
#pragma once
#include <cstddef>

constexpr size_t kNotFound = static_cast<size_t>(-1);

// The offset of the first match of needle (n bytes) in text that starts at or
// after from and lies wholly before to; kNotFound when there is none.
size_t FindInRange(const char* text, size_t from, size_t to, const char* needle, size_t n);

// The same with a terminated needle.
size_t FindInRange(const char* text, size_t from, size_t to, const char* needle);
