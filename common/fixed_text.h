// fixed_text.h: copying text into fixed-size fields and caller buffers.
// Every copy is cut to the capacity less one and always terminated.
#pragma once
#include <cstddef>

// Copies src (null counts as empty) into dst of the given capacity.
// Returns the number of characters copied. A capacity of 0 writes nothing.
size_t CopyText(char* dst, size_t capacity, const char* src);

// As CopyText, but copies at most length characters of src (stops early at a NUL).
size_t CopyTextN(char* dst, size_t capacity, const char* src, size_t length);

// A new heap copy of src (null for a null src or when memory ran out); free with free().
char* DuplicateText(const char* src);

// Replaces *field by a heap copy of src (null for null or empty src), freeing the old text.
// Returns false when memory ran out (the field is then left unchanged).
bool SetOwnedText(char** field, const char* src);
