// registry_text_format.h: the text form of a registry dump (profile files).
//
// A dump is 8-bit text with CR LF line ends: a header line and an empty line,
// then one section per key, depth first:
//   [HKEY_CURRENT_USER\Software\Brindor\Pigeonwatch]
//   "Name"="text"          text, with \" and \\ escaped
//   "Count"=dword:0000002a 32-bit number, eight lowercase hex digits
//   "Block"=hex:01,ff,7e   byte block on one line, however long
//   "Other"=               any other stored type
//   (empty line)
// This module formats and parses the lines; it knows nothing of the registry.
#pragma once
#include <cstddef>
#include <cstdint>

enum RegTextType : uint32_t {
    RT_TEXT = 1,
    RT_DWORD = 2,
    RT_BINARY = 3,
    RT_OTHER = 4,
};

// A growing text; failed is set (and the text left as it was) when memory
// runs out.
struct RegTextBuffer {
    char* data;
    size_t length;
    size_t capacity;
    bool failed;
};
void RegTextAppend(RegTextBuffer* buffer, const char* text, size_t length);
void RegTextFree(RegTextBuffer* buffer);

// Appends "[root\path]\r\n".
void AppendKeyLine(RegTextBuffer* buffer, const char* root, const char* path);
// Appends one value line and its CR LF. For RT_TEXT the data is taken up to
// its first zero byte (or size).
void AppendValueLine(RegTextBuffer* buffer, const char* name, RegTextType type,
                     const uint8_t* data, size_t size);

// The four root names the reader knows, in the order RootNameIndex counts them.
extern const char* const kRegRootNames[4];

// The section a key line names: the index of its root in kRegRootNames and the
// key path (from one character after the root name up to the last "]").
// False when the line has no "]" or names no known root (letter case ignored).
bool ParseKeyLine(const char* line, int* root, const char** path, size_t* pathLength);

// A parsed value line. name and data are heap blocks the caller frees with
// RegValueFree; data of RT_TEXT is terminated and size counts the terminator.
struct RegValue {
    char* name;
    RegTextType type;
    uint8_t* data;
    size_t size;
};
// Parses a value line (trimmed, beginning with a double quote). False for a
// malformed line (bad escape, missing "=", bad hex digit, unknown data form)
// or when memory runs out; nothing is then allocated.
bool ParseValueLine(const char* line, RegValue* value);
void RegValueFree(RegValue* value);

// The header checks of an import, all with exact letter case: text begins with
// header (when given); the text after the first "[" begins with rootName (when
// given); and one character after the root name begins with keyPath (when given).
bool CheckDumpHeader(const char* text, const char* header, const char* rootName,
                     const char* keyPath);

// Whether section path (of length pathLength) lies at or below keyPath:
// equal to it, or continuing with a backslash (letter case ignored).
bool PathWithin(const char* path, size_t pathLength, const char* keyPath);
