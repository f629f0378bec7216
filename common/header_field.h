// header_field.h: finding header fields in raw message text.
//
// Keys the program passes usually begin with a line feed ("\nSubject:") so that
// they match only at the start of a header line other than the first; keys
// without one match anywhere. Comparisons ignore ASCII letter case.
#pragma once
#include <cstddef>

struct HeaderField {
    bool found;
    size_t keyOffset;    // where the key starts
    size_t valueOffset;  // just after the key (leading blanks included)
    size_t valueLength;
};

// Walks text from its start; the search fails where the text begins with the
// stop marker (when given), and succeeds where it begins with the key. The
// value ends at the first end marker after it (case-sensitive; when given), or,
// without an end marker, at the first line feed that is not followed by a blank
// or a tab (a carriage return before it not counted), or at the end of the text.
// A missing field gives found false and zero offsets.
HeaderField FindHeaderField(const char* text, const char* stopMarker, const char* key,
                            const char* endMarker);

// A new copy (free with free()) of the value of key in the header block of
// text, with leading blanks removed and each folded line break replaced by one
// space. Null when the field is absent or memory ran out.
char* GetUnfoldedHeader(const char* text, const char* key);
