// registry_text_format.cpp: formatting and parsing the lines of a registry dump.
#include "app/settings/registry_text_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text_search.h"

// The order is part of the parse result: ParseKeyLine returns the position of the matched name
// here, so index 0 is HKEY_CURRENT_USER and 3 is HKEY_USERS.
const char* const kRegRootNames[4] = {"HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT",
                                      "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// Keeps data zero-terminated after every append by reserving one byte beyond the text. Capacity
// starts at 256 and doubles until length + text + 1 fits; for example, length 250 plus 10 more
// needs 261, so 256 becomes 512. Once failed is set, every later append returns at once, so a
// caller can format many lines and test failed once at the end.
void RegTextAppend(RegTextBuffer* buffer, const char* text, size_t length)
{
    if (buffer->failed)
        return;
    if (buffer->length + length + 1 > buffer->capacity) {
        size_t capacity = buffer->capacity < 256 ? 256 : buffer->capacity;
        while (capacity < buffer->length + length + 1)
            capacity *= 2;
        char* grown = static_cast<char*>(realloc(buffer->data, capacity));
        // realloc leaves the old block in place when it fails, so data still holds the text
        // written so far and RegTextFree still releases it.
        if (grown == nullptr) {
            buffer->failed = true;
            return;
        }
        buffer->data = grown;
        buffer->capacity = capacity;
    }
    memcpy(buffer->data + buffer->length, text, length);
    buffer->length += length;
    buffer->data[buffer->length] = '\0';
}

// Zeroing the whole struct afterwards also clears failed, so the buffer can be reused from empty.
void RegTextFree(RegTextBuffer* buffer)
{
    free(buffer->data);
    *buffer = RegTextBuffer{};
}

namespace {

void AppendText(RegTextBuffer* buffer, const char* text)
{
    RegTextAppend(buffer, text, strlen(text));
}

// Writes the text in runs between special characters. At each quote or backslash it appends the
// run before it and one backslash, then sets start to the special character so that it opens the
// next run. For a"b this gives a, \, then "b, that is a\"b.
void AppendEscaped(RegTextBuffer* buffer, const char* text, size_t length)
{
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '"' || text[i] == '\\') {
            RegTextAppend(buffer, text + start, i - start);
            RegTextAppend(buffer, "\\", 1);
            start = i;
        }
    }
    RegTextAppend(buffer, text + start, length - start);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Accepts both letter cases. It returns -1 for any other character, and the callers use that to
// end or reject a number.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting after its opening quote, allowing only \\ and
// \" as escapes. Returns a new heap text and moves *cursor past the closing
// quote; null for a bad escape, a missing closing quote or missing memory.
char* ReadQuoted(const char** cursor, size_t* length)
{
    const char* p = *cursor;
    // The unescaped result is never longer than the rest of the line, so strlen(p) + 1 bytes
    // always suffice.
    char* out = static_cast<char*>(malloc(strlen(p) + 1));
    if (out == nullptr)
        return nullptr;
    size_t n = 0;
    for (;;) {
        char c = *p;
        if (c == '\0') {
            free(out);
            return nullptr;
        }
        if (c == '"')
            break;
        if (c == '\\') {
            // Any other character after a backslash, the terminator included, rejects the whole
            // text.
            if (p[1] != '\\' && p[1] != '"') {
                free(out);
                return nullptr;
            }
            c = p[1];
            ++p;
        }
        out[n++] = c;
        ++p;
    }
    out[n] = '\0';
    *cursor = p + 1;
    *length = n;
    return out;
}

}  // namespace

// Root and path are written as given, with no escaping.
void AppendKeyLine(RegTextBuffer* buffer, const char* root, const char* path)
{
    AppendText(buffer, "[");
    AppendText(buffer, root);
    AppendText(buffer, "\\");
    AppendText(buffer, path);
    AppendText(buffer, "]\r\n");
}

// The name is always quoted and escaped. The data part depends on type, and any other type leaves
// nothing after the "=".
void AppendValueLine(RegTextBuffer* buffer, const char* name, RegTextType type,
                     const uint8_t* data, size_t size)
{
    AppendText(buffer, "\"");
    AppendEscaped(buffer, name, strlen(name));
    AppendText(buffer, "\"=");
    switch (type) {
    case RT_TEXT: {
        const char* text = reinterpret_cast<const char*>(data);
        AppendText(buffer, "\"");
        // strnlen bounds the scan by size, so text data without a terminator never reads past its
        // block. Size 0 writes an empty "".
        AppendEscaped(buffer, text, size > 0 ? strnlen(text, size) : 0);
        AppendText(buffer, "\"");
        break;
    }
    case RT_DWORD: {
        uint32_t number = 0;
        // Data shorter than four bytes is written as zero. For example, 42 becomes dword:0000002a;
        // its 14 characters and the terminator fit in digits[16].
        if (size >= 4)
            memcpy(&number, data, 4);
        char digits[16];
        snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(number));
        AppendText(buffer, digits);
        break;
    }
    case RT_BINARY: {
        static const char kHex[] = "0123456789abcdef";
        AppendText(buffer, "hex:");
        // Each byte becomes two lowercase digits and a comma, the last one without the comma:
        // bytes 01 ff 7e give hex:01,ff,7e.
        for (size_t i = 0; i < size; ++i) {
            char pair[3] = {kHex[data[i] >> 4], kHex[data[i] & 0x0F], ','};
            RegTextAppend(buffer, pair, i + 1 < size ? 3 : 2);
        }
        break;
    }
    default:
        break;
    }
    AppendText(buffer, "\r\n");
}

// The path is a pointer into line and is not terminated, so use pathLength. The last "]" is used,
// so brackets inside the path survive. Root names are matched as prefixes in array order, and one
// character after the name is skipped whatever it is. For example, "[HKEY_USERS\a\b]" gives root
// 3, path "a\b" and length 3, while "[HKEY_USERS]" gives an empty path.
bool ParseKeyLine(const char* line, int* root, const char** path, size_t* pathLength)
{
    if (line[0] != '[')
        return false;
    const char* close = strrchr(line, ']');
    if (close == nullptr)
        return false;
    const char* inside = line + 1;
    for (int i = 0; i < 4; ++i) {
        size_t length = strlen(kRegRootNames[i]);
        if (static_cast<size_t>(close - inside) >= length &&
            EqualNoCase(inside, kRegRootNames[i], length)) {
            const char* start = inside + length;
            if (start < close)
                ++start;  // the backslash after the root name
            *root = i;
            *path = start;
            *pathLength = static_cast<size_t>(close - start);
            return true;
        }
    }
    return false;
}

bool ParseValueLine(const char* line, RegValue* value)
{
    *value = RegValue{};
    // Because value is cleared first, it holds no stale pointers when false is returned.
    if (line[0] != '"')
        return false;
    const char* p = line + 1;
    size_t nameLength = 0;
    char* name = ReadQuoted(&p, &nameLength);
    if (name == nullptr)
        return false;
    while (IsBlank(*p))
        ++p;
    if (*p != '=') {
        free(name);
        return false;
    }
    ++p;
    while (IsBlank(*p))
        ++p;

    uint8_t* data = nullptr;
    size_t size = 0;
    RegTextType type = RT_OTHER;
    if (*p == '"') {
        ++p;
        size_t length = 0;
        char* text = ReadQuoted(&p, &length);
        // A bad text leaves data null, and the line is rejected below. size counts the terminator.
        if (text != nullptr) {
            data = reinterpret_cast<uint8_t*>(text);
            size = length + 1;
            type = RT_TEXT;
        }
    } else if (EqualNoCase(p, "hex:", 4)) {
        p += 4;
        // n bytes take 3n-1 characters ("xx" joined by commas), so (length + 1) / 3 recovers n:
        // "01,ff,7e" has 8 characters, which gives 3.
        size_t count = (strlen(p) + 1) / 3;
        // At least one byte is allocated, so an empty "hex:" still yields non-null data and is
        // accepted as a zero-size binary value.
        data = static_cast<uint8_t*>(malloc(count > 0 ? count : 1));
        if (data != nullptr) {
            for (size_t i = 0; i < count; ++i) {
                int high = HexDigit(p[3 * i]);
                int low = HexDigit(p[3 * i + 1]);
                if (high < 0 || low < 0) {
                    free(data);
                    data = nullptr;
                    break;
                }
                data[i] = static_cast<uint8_t>(high << 4 | low);
            }
            size = count;
            type = RT_BINARY;
        }
    } else if (EqualNoCase(p, "dword:", 6)) {
        p += 6;
        uint32_t number = 0;
        int digits = 0;
        // At most eight digits are read, and the line must end right after them. "dword:2a" gives
        // 0x2a, while nine digits or trailing text reject the line.
        while (HexDigit(*p) >= 0 && digits < 8) {
            number = number << 4 | static_cast<uint32_t>(HexDigit(*p));
            ++p;
            ++digits;
        }
        if (digits > 0 && *p == '\0') {
            data = static_cast<uint8_t*>(malloc(4));
            if (data != nullptr) {
                memcpy(data, &number, 4);
                size = 4;
                type = RT_DWORD;
            }
        }
    }
    // Null data covers every failure: an unknown form (including the empty data part of an "Other"
    // line), a bad text or digit, or no memory.
    if (data == nullptr) {
        free(name);
        return false;
    }
    value->name = name;
    value->type = type;
    value->data = data;
    value->size = size;
    return true;
}

void RegValueFree(RegValue* value)
{
    free(value->name);
    free(value->data);
    *value = RegValue{};
}

// The first "[" anywhere after the header is taken as the first section. Without rootName and
// keyPath, only the header counts. One separator character after the root name is skipped. A text
// that ends right after the root name passes only when no keyPath is asked for.
bool CheckDumpHeader(const char* text, const char* header, const char* rootName,
                     const char* keyPath)
{
    if (header != nullptr && strncmp(text, header, strlen(header)) != 0)
        return false;
    const char* section = strchr(text, '[');
    if (rootName == nullptr && keyPath == nullptr)
        return true;
    if (section == nullptr)
        return false;
    const char* p = section + 1;
    if (rootName != nullptr) {
        size_t length = strlen(rootName);
        if (strncmp(p, rootName, length) != 0)
            return false;
        p += length;
        if (*p == '\0')
            return keyPath == nullptr;
        ++p;
    }
    if (keyPath != nullptr && strncmp(p, keyPath, strlen(keyPath)) != 0)
        return false;
    return true;
}

// The backslash check keeps siblings out: with keyPath "Software\A", both "Software\A" and
// "Software\A\B" are within, but "Software\AB" is not.
bool PathWithin(const char* path, size_t pathLength, const char* keyPath)
{
    size_t keyLength = strlen(keyPath);
    if (pathLength < keyLength || !EqualNoCase(path, keyPath, keyLength))
        return false;
    return pathLength == keyLength || path[keyLength] == '\\';
}
