// header_value.cpp: header values decoded into buffers of exactly the size
// given (so that one byte too many is an AddressSanitizer finding).
//
// Checks: the status agrees with the field search; no result overflows or
// lengthens the raw value; a buffer large enough gives what the allocating
// form gives; a value without encoded words reads as the plain unfolded field
// (white space runs aside); and text encoded here as base64 and Q words
// (one or two, in UTF-8 or KOI8-R) decodes back to itself.
#include "common/header_field.h"
#include "common/code_page.h"
#include "common/header_value.h"
#include "common/mime_charset.h"
#include "common/mime_codecs.h"
#include "fuzz/fuzz_check.h"

#include <cstring>

namespace {

// Blanks and tabs at the ends dropped, every inner run of them made one blank.
std::string SquashBlanks(const char* text)
{
    std::string out;
    bool blank = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == ' ' || *p == '\t') {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += *p;
    }
    return out;
}

void CheckField(const char* text, const char* key)
{
    HeaderField field = FindHeaderField(text, "\r\n\r\n", key, nullptr);
    char* whole = nullptr;
    size_t wholeSize = 0;
    StatusCode status = GetHeaderValueAlloc(text, key, &whole, &wholeSize);
    FUZZ_CHECK(status == (field.found ? ST_OK : ST_NOT_FOUND));
    if (!field.found) {
        FUZZ_CHECK(whole == nullptr);
        char one[1];
        FUZZ_CHECK(GetHeaderValue(text, key, one, sizeof one) == ST_NOT_FOUND && one[0] == '\0');
        return;
    }
    size_t length = strlen(whole);
    FUZZ_CHECK(length < wholeSize);
    FUZZ_CHECK(length <= field.valueLength);

    size_t enough = 2 * field.valueLength + 2;
    for (size_t capacity : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(8), size_t(17), size_t(64),
                            field.valueLength, field.valueLength + 1, enough}) {
        if (capacity == 0)
            continue;
        char* value = static_cast<char*>(malloc(capacity));
        FUZZ_CHECK(GetHeaderValue(text, key, value, capacity) == ST_OK);
        FUZZ_CHECK(strlen(value) < capacity);
        if (capacity >= enough)
            FUZZ_CHECK(strcmp(value, whole) == 0);
        free(value);
    }

    // Without encoded words, and in a charset that is not converted, the
    // decoded value is the unfolded field.
    std::string raw(text + field.valueOffset, field.valueLength);
    CharsetCode charset = MessageCharset(text, nullptr, 0);
    if (raw.find("=?") == std::string::npos && charset != CharsetKoi8r && charset != CharsetIso88592 &&
        charset != CharsetUtf8) {
        char* unfolded = GetUnfoldedHeader(text, key);
        FUZZ_CHECK(unfolded != nullptr);
        FUZZ_CHECK(SquashBlanks(whole) == SquashBlanks(unfolded));
        free(unfolded);
    }
    free(whole);
}

// Well-formed UTF-8 (RFC 3629): no stray continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = (unsigned char)text[i];
        size_t more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (more == 9)
            return false;
        unsigned code = more == 0 ? c : c & (0x3F >> more);
        for (size_t k = 1; k <= more; ++k) {
            if (i + k >= text.size())
                return false;
            unsigned char next = (unsigned char)text[i + k];
            if ((next >> 6) != 2)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        static const unsigned kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

std::string QEncode(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += char(c);
        } else {
            out += '=';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string BEncode(const std::string& bytes)
{
    char* encoded = Base64Encode(bytes.data(), ptrdiff_t(bytes.size()));
    FUZZ_CHECK(encoded != nullptr);
    std::string out;
    for (const char* p = encoded; *p != '\0'; ++p) {
        if (*p != '\r' && *p != '\n')
            out += *p;
    }
    free(encoded);
    return out;
}

// Text made of the input's bytes without controls and blanks, as one or two
// encoded words, decodes back to itself, converted as display text is (KOI8-R
// through its table, UTF-8 through the code page, the pieces joined first).
void CheckEncodedWords(const uint8_t* data, size_t size, InputChoices& choice)
{
    std::string payload;
    for (size_t i = 0; i < size && payload.size() < 200; ++i) {
        if (data[i] > 0x20 && data[i] != 0x7F)
            payload += char(data[i]);
    }
    if (payload.empty())
        return;
    bool koi = choice.Below(2) == 0;
    const char* charset = koi ? "koi8-r" : "utf-8";
    size_t split = choice.Below(uint32_t(payload.size()) + 1);
    std::string value;
    std::string pieces[2] = {payload.substr(0, split), payload.substr(split)};
    for (const std::string& piece : pieces) {
        if (piece.empty())
            continue;
        bool base64 = choice.Below(2) == 0;
        if (!value.empty())
            value += choice.Below(2) == 0 ? " " : "\r\n\t";
        value += std::string("=?") + charset + (base64 ? "?B?" : "?q?") + (base64 ? BEncode(piece) : QEncode(piece)) +
                 "?=";
    }
    std::string text = "+OK\r\nSubject: " + value + "\r\nFrom: x\r\n\r\nbody";
    std::string expected = payload;
    // Ill-formed UTF-8 has no one right text: only its handling is checked.
    const bool checkText = koi || IsUtf8(payload);
    if (koi) {
        for (char& c : expected)
            c = char(Koi8rToWindows1251Byte((unsigned char)c));
    } else {
        expected.resize(SystemCodePage()->fromUtf8(&expected[0], expected.size()));
    }
    char* decoded = nullptr;
    FUZZ_CHECK(GetHeaderValueAlloc(text.c_str(), "\nSubject:", &decoded, nullptr) == ST_OK);
    if (checkText && strcmp(decoded, expected.c_str()) != 0) {
        fprintf(stderr, "header: %s\ndecoded: %s\n", text.c_str(), decoded);
        FUZZ_CHECK(!"encoded words decode back to their text");
    }
    free(decoded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input = InputText(data, size);
    const char* text = input.c_str();
    for (const char* key : {"\nSubject:", "\nFrom:", "\nTo:", "\nContent-Type:", "Subject:", "\nX-"})
        CheckField(text, key);
    InputChoices choice(data, size);
    CheckEncodedWords(data, size, choice);
    return 0;
}
