// header_value.cpp: RFC 2047 decoding of header values as shown to the user.
//
// The value is worked through pass by pass: each pass copies the plain text
// before the next encoded word and the word's decoded text, and trims what it
// wrote, which is how the blanks between adjacent encoded words disappear.
//
// UTF-8 words are converted to the display code page as UTF-8 bodies are.
// Some mailers split one character's bytes over two adjacent words; the bytes
// of an incomplete character at the end of a word wait for the next word.
#include "common/header_value.h"

#include "common/code_page.h"
#include "common/header_field.h"
#include "common/mime_charset.h"
#include "common/mime_codecs.h"

#include <cstdlib>
#include <cstring>

namespace {

enum class WordEncoding { None, Base64, Quoted };

struct EncodedWord {
    bool found;
    size_t start;         // the "=?"
    size_t charsetStart;  // after "=?"
    size_t charsetEnd;    // the "?" before the encoding letter
    WordEncoding encoding;
    size_t textStart;     // after the second "?"
    size_t textEnd;       // the "?=" or the end of the value
    bool closed;          // a "?=" was found
};

// Finds the next encoded word in value[p, e).
EncodedWord FindEncodedWord(const char* value, size_t p, size_t e)
{
    EncodedWord word = {};
    size_t w = p;
    for (;;) {
        while (w + 1 < e && !(value[w] == '=' && value[w + 1] == '?'))
            ++w;
        if (w + 1 >= e)
            return word;
        size_t q = w + 2;
        bool restarted = false;
        for (; q < e; ++q) {
            if (value[q] != '?')
                continue;
            if (value[q - 1] == '=') {
                // "=?" again: the word starts over here.
                w = q - 1;
                restarted = true;
                break;
            }
            if (q + 2 < e && value[q + 2] == '?')
                break;
        }
        if (restarted)
            continue;
        if (q >= e)
            return word;
        word.found = true;
        word.start = w;
        word.charsetStart = w + 2;
        word.charsetEnd = q;
        char letter = value[q + 1];
        word.encoding = (letter == 'B' || letter == 'b')   ? WordEncoding::Base64
                        : (letter == 'Q' || letter == 'q') ? WordEncoding::Quoted
                                                           : WordEncoding::None;
        word.textStart = q + 3;
        word.textEnd = e;
        word.closed = false;
        for (size_t r = word.textStart; r + 1 < e; ++r) {
            if (value[r] == '?' && value[r + 1] == '=') {
                word.textEnd = r;
                word.closed = true;
                break;
            }
        }
        return word;
    }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The bytes of a UTF-8 character that a word began but did not finish.
struct Utf8Carry {
    char bytes[4];
    size_t count;
};

// The number of bytes at the end of text[0, n) that begin a UTF-8 character
// without finishing it (0 when the text ends on a whole character).
size_t IncompleteUtf8Tail(const char* text, size_t n)
{
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        unsigned char c = (unsigned char)text[n - back];
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: the lead byte is further back
        size_t needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return needed > back ? back : 0;
    }
    return 0;
}

void AppendBytes(char* dst, size_t capacity, size_t* out, const char* bytes, size_t n)
{
    size_t room = capacity - 1 - *out;
    if (n > room)
        n = room;
    memcpy(dst + *out, bytes, n);
    *out += n;
    dst[*out] = '\0';
}

// Appends the carried bytes and n bytes of UTF-8 segment, converted to the
// display code page. With holdTail, an unfinished character at the end is
// carried to the next word instead.
void AppendUtf8(char* dst, size_t capacity, size_t* out, const char* segment, size_t n, Utf8Carry* carry,
                bool holdTail)
{
    size_t total = carry->count + n;
    if (total == 0)
        return;
    char* buffer = static_cast<char*>(malloc(total + 1));
    if (buffer == nullptr) {
        // Shown unconverted rather than lost.
        AppendBytes(dst, capacity, out, carry->bytes, carry->count);
        AppendBytes(dst, capacity, out, segment, n);
        carry->count = 0;
        return;
    }
    memcpy(buffer, carry->bytes, carry->count);
    memcpy(buffer + carry->count, segment, n);
    carry->count = 0;
    size_t whole = total;
    if (holdTail) {
        size_t tail = IncompleteUtf8Tail(buffer, total);
        memcpy(carry->bytes, buffer + total - tail, tail);
        carry->count = tail;
        whole -= tail;
    }
    size_t converted = whole > 0 ? SystemCodePage()->fromUtf8(buffer, whole) : 0;
    AppendBytes(dst, capacity, out, buffer, converted);
    free(buffer);
}

// Bytes still carried when no UTF-8 word follows are converted on their own
// (the platform's replacement character).
void FlushUtf8(char* dst, size_t capacity, size_t* out, Utf8Carry* carry)
{
    if (carry->count > 0)
        AppendUtf8(dst, capacity, out, "", 0, carry, false);
}

// Appends n bytes of segment to dst at *out (room permitting), converted by charset.
void AppendConverted(char* dst, size_t capacity, size_t* out, const char* segment, size_t n,
                     CharsetCode charset, Utf8Carry* carry, bool holdTail = false)
{
    if (charset == CharsetUtf8) {
        AppendUtf8(dst, capacity, out, segment, n, carry, holdTail);
        return;
    }
    FlushUtf8(dst, capacity, out, carry);
    size_t room = capacity - 1 - *out;
    if (n > room)
        n = room;
    char* o = dst + *out;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)segment[i];
        if (charset == CharsetKoi8r)
            c = Koi8rToWindows1251Byte(c);
        else if (charset == CharsetIso88592)
            c = Iso88592ToWindows1250Byte(c);
        o[i] = char(c);
    }
    *out += n;
    dst[*out] = '\0';
}

// Removes blanks (and, with lineBreaks, CR and LF) at both ends of dst[from, *out).
void TrimRange(char* dst, size_t from, size_t* out, bool lineBreaks = false)
{
    auto trimmed = [lineBreaks](char c) { return IsBlank(c) || (lineBreaks && (c == '\r' || c == '\n')); };
    size_t end = *out;
    while (end > from && trimmed(dst[end - 1]))
        --end;
    size_t start = from;
    while (start < end && trimmed(dst[start]))
        ++start;
    memmove(dst + from, dst + start, end - start);
    *out = from + (end - start);
    dst[*out] = '\0';
}

// Decodes an encoded word's text into a new buffer; returns its length (0
// with nothing allocated when the word decodes to nothing).
size_t DecodeWord(const char* text, size_t n, WordEncoding encoding, unsigned char** decoded)
{
    *decoded = nullptr;
    if (n == 0)
        return 0;
    unsigned char* buffer = static_cast<unsigned char*>(calloc(n + 1, 1));
    if (buffer == nullptr)
        return 0;
    size_t length = 0;
    if (encoding == WordEncoding::Base64) {
        length = Base64DecodeInto(text, n, buffer);
    } else {
        // In the Q form "_" stands for a space (RFC 2047, 4.2).
        char* copy = static_cast<char*>(malloc(n + 1));
        if (copy == nullptr) {
            free(buffer);
            return 0;
        }
        for (size_t i = 0; i < n; ++i)
            copy[i] = text[i] == '_' ? ' ' : text[i];
        copy[n] = '\0';
        length = QuotedPrintableDecodeInto(copy, n, buffer);
        free(copy);
    }
    // A decoded NUL would end the text; the value stops there.
    size_t visible = strnlen(reinterpret_cast<char*>(buffer), length);
    if (visible == 0) {
        free(buffer);
        return 0;
    }
    *decoded = buffer;
    return visible;
}

bool OnlyBlanksAndBreaks(const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (!IsBlank(text[i]) && text[i] != '\r' && text[i] != '\n')
            return false;
    }
    return true;
}

void DecodeValue(const char* text, const char* value, size_t e, char* dst, size_t capacity)
{
    CharsetCode messageCharset = MessageCharset(text, nullptr, 0);
    Utf8Carry carry = {};
    size_t out = 0;
    size_t p = 0;
    // Leading blanks would only be trimmed away at the end; skipping them
    // first leaves their room to the text.
    while (p < e && IsBlank(value[p]))
        ++p;
    dst[0] = '\0';
    while (out < capacity - 1) {
        EncodedWord word = FindEncodedWord(value, p, e);
        if (!word.found || word.encoding == WordEncoding::None) {
            AppendConverted(dst, capacity, &out, value + p, e - p, messageCharset, &carry);
            break;
        }
        CharsetCode wordCharset =
            CharsetFromName(value + word.charsetStart, word.charsetEnd - word.charsetStart);
        size_t before = word.start - p;
        // A character split over two words joins up only when nothing but
        // folding stands between them.
        if (wordCharset != CharsetUtf8 || !OnlyBlanksAndBreaks(value + p, before))
            FlushUtf8(dst, capacity, &out, &carry);
        size_t room = capacity - 1 - out;
        if (before > room) {
            AppendConverted(dst, capacity, &out, value + p, e - p, wordCharset, &carry);
            break;
        }
        unsigned char* decoded = nullptr;
        size_t decodedLength =
            DecodeWord(value + word.textStart, word.textEnd - word.textStart, word.encoding, &decoded);
        if (decodedLength == 0) {
            AppendConverted(dst, capacity, &out, value + p, e - p, wordCharset, &carry);
            break;
        }
        size_t passStart = out;
        memcpy(dst + out, value + p, before);
        out += before;
        dst[out] = '\0';
        AppendConverted(dst, capacity, &out, reinterpret_cast<char*>(decoded), decodedLength, wordCharset,
                        &carry, word.closed);
        free(decoded);
        if (!word.closed)
            break;
        // Folding between two encoded words goes with the blanks: a long
        // subject split over several words must join up again.
        TrimRange(dst, passStart, &out, true);
        p = word.textEnd + 2;
        if (p >= e)
            break;
        size_t written = out - passStart;
        if (capacity - 1 - out <= written + 1)
            break;
    }
    FlushUtf8(dst, capacity, &out, &carry);
}

// Trims dst, then turns every CR LF into one blank and drops the blanks after it.
void Unfold(char* dst)
{
    size_t length = strlen(dst);
    size_t out = 0;
    TrimRange(dst, 0, &length);
    for (size_t i = 0; i < length;) {
        if (dst[i] == '\r' && i + 1 < length && dst[i + 1] == '\n') {
            dst[out++] = ' ';
            i += 2;
            while (i < length && IsBlank(dst[i]))
                ++i;
            continue;
        }
        dst[out++] = dst[i++];
    }
    dst[out] = '\0';
}

} // namespace

StatusCode GetHeaderValue(const char* text, const char* key, char* dst, size_t capacity)
{
    if (dst == nullptr || capacity == 0 || text == nullptr || key == nullptr)
        return ST_BAD_ARGUMENT;
    dst[0] = '\0';
    HeaderField field = FindHeaderField(text, "\r\n\r\n", key, nullptr);
    if (!field.found)
        return ST_NOT_FOUND;
    DecodeValue(text, text + field.valueOffset, field.valueLength, dst, capacity);
    Unfold(dst);
    return ST_OK;
}

StatusCode GetHeaderValueAlloc(const char* text, const char* key, char** value, size_t* size)
{
    if (value == nullptr || text == nullptr || key == nullptr)
        return ST_BAD_ARGUMENT;
    *value = nullptr;
    HeaderField field = FindHeaderField(text, "\r\n\r\n", key, nullptr);
    if (!field.found)
        return ST_NOT_FOUND;
    // Decoding never lengthens the value, so the decoded text always fits
    // into the raw length. Twice that (and 2) also keeps the room left after
    // each encoded word above what the word wrote plus one, so the rule that
    // ends the decoding when the buffer is nearly full never applies here and
    // the text after a long encoded word is kept.
    size_t capacity = 2 * field.valueLength + 2;
    char* buffer = static_cast<char*>(malloc(capacity));
    if (buffer == nullptr)
        return ST_NO_MEMORY;
    buffer[0] = '\0';
    DecodeValue(text, text + field.valueOffset, field.valueLength, buffer, capacity);
    Unfold(buffer);
    *value = buffer;
    if (size != nullptr)
        *size = capacity;
    return ST_OK;
}
