// header_search.cpp: the header field search, the unfolding copy of a field,
// the bounded case-insensitive searches and the blank trimmer, each against a
// plain reference written from their descriptions.
//
// Keys are those the program passes ("\nSubject:", "Received:", "\nDATE:",
// "Content-Disposition:", ...) and one taken from the input's own first line,
// with and without the stop marker and with each kind of end marker.
#include "app/mime/mime_search.h"
#include "common/header_field.h"
#include "common/text_search.h"
#include "fuzz/fuzz_check.h"

#include <cstring>

namespace {

// Folds only A to Z; every other byte, those above 0x7F included, compares as it is.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Whether needle matches at text[at] (letter case ignored). As in the
// program's comparison, a NUL that both hold after the first character ends
// the comparison with a match.
bool StartsNoCase(const std::string& text, size_t at, const std::string& needle)
{
    // A needle that would run past the text's end never matches, even where a NUL inside the text
    // would have ended the comparison early.
    if (at + needle.size() > text.size())
        return false;
    for (size_t i = 0; i < needle.size(); ++i) {
        if (Lower(text[at + i]) != Lower(needle[i]))
            return false;
        // Both bytes are equal here, so the needle holds a NUL too. For example, needle "a\0b"
        // matches text "a\0c", because the comparison ends at the shared NUL.
        if (i > 0 && text[at + i] == '\0')
            return true;
    }
    return true;
}

// Scans forward one position at a time. At each position the stop marker is tried before the key,
// so a key that starts where the stop marker starts is not found. Not found returns the all-zero
// field.
HeaderField ReferenceField(const std::string& text, const char* stop, const std::string& key, const char* end)
{
    HeaderField field = {false, 0, 0, 0};
    size_t at = 0;
    for (;; ++at) {
        if (at >= text.size())
            return field;
        if (stop != nullptr && StartsNoCase(text, at, stop))
            return field;
        if (StartsNoCase(text, at, key))
            break;
    }
    size_t value = at + key.size();
    size_t valueEnd = text.size();
    // With an end marker, the value runs to the marker's first occurrence after the key, or to the
    // text's end.
    if (end != nullptr) {
        size_t found = text.find(end, value);
        if (found != std::string::npos)
            valueEnd = found;
    } else {
        // Without one, the value runs to the first LF not followed by a blank or tab, with a CR
        // just before it dropped. For "Subject: a\r\n b\r\nX" the LF at 11 is skipped, the LF at
        // 14 ends the value, and the CR at 13 gives valueEnd 13.
        size_t lf = text.find('\n', value);
        // An LF that is the text's last byte ends the value, since there is no next byte to
        // continue it.
        while (lf != std::string::npos && lf + 1 < text.size() && (text[lf + 1] == ' ' || text[lf + 1] == '\t'))
            lf = text.find('\n', lf + 1);
        if (lf != std::string::npos) {
            valueEnd = lf;
            // The valueEnd > value guard keeps an empty value from stepping back before its own
            // start.
            if (valueEnd > value && text[valueEnd - 1] == '\r')
                --valueEnd;
        }
    }
    field.found = true;
    field.keyOffset = at;
    field.valueOffset = value;
    field.valueLength = valueEnd - value;
    return field;
}

// Leading blanks are dropped. Each CR LF and the blanks after it become one blank, but only when
// more text follows. A lone CR or LF is kept. For example, " a\r\n\t b" gives "a b".
std::string ReferenceUnfold(const std::string& value)
{
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    std::string out;
    bool afterBreak = false;
    for (; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
            afterBreak = true;
            ++i;
            continue;
        }
        if (afterBreak) {
            if (value[i] == ' ' || value[i] == '\t')
                continue;
            out += ' ';
            afterBreak = false;
        }
        out += value[i];
    }
    return out;
}

// Returns the first match at or after from that lies wholly below to and within the text. An empty
// needle gives kNotFound.
size_t ReferenceFind(const std::string& text, size_t from, size_t to, const std::string& needle)
{
    if (needle.empty())
        return kNotFound;
    for (size_t at = from; at + needle.size() <= to && at + needle.size() <= text.size(); ++at) {
        if (StartsNoCase(text, at, needle))
            return at;
    }
    return kNotFound;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input = InputText(data, size);
    const char* text = input.c_str();
    // Holds the text only up to its first NUL, as the routines reading terminated text see it.
    std::string visible = text;  // what the terminated text holds
    InputChoices choice(data, size);

    // When no ':', CR or LF is found, npos + 1 wraps to 0 and own is just "\n". For "Foo: x", own
    // is "\nFoo:".
    std::string own = "\n" + visible.substr(0, visible.find_first_of(":\r\n") + 1);
    if (own.size() > 40)
        own.resize(40);
    const std::string keys[] = {"\nSubject:", "Received:", "X-Apparently-To:", "\nDATE:", "\nContent-Type:",
                                "Content-Disposition:", "X-Unsent:", "FROM:", own};
    for (const std::string& key : keys) {
        for (const char* stop : {static_cast<const char*>(nullptr), "\r\n\r\n"}) {
            for (const char* end : {static_cast<const char*>(nullptr), "\r\n\r\n", ";"}) {
                HeaderField got = FindHeaderField(text, stop, key.c_str(), end);
                HeaderField want = ReferenceField(visible, stop, key, end);
                FUZZ_CHECK(got.found == want.found && got.keyOffset == want.keyOffset &&
                           got.valueOffset == want.valueOffset && got.valueLength == want.valueLength);
            }
        }
        char* unfolded = GetUnfoldedHeader(text, key.c_str());
        // The unfolding copy is compared against the field found with the blank-line stop and no
        // end marker.
        HeaderField field = ReferenceField(visible, "\r\n\r\n", key, nullptr);
        FUZZ_CHECK((unfolded != nullptr) == field.found);
        if (unfolded != nullptr) {
            FUZZ_CHECK(unfolded == ReferenceUnfold(visible.substr(field.valueOffset, field.valueLength)));
            free(unfolded);
        }
    }

    // Bounded searches for a needle taken from the text, its letters' case
    // changed, and for fixed ones.
    size_t from = choice.Below(uint32_t(size) + 1);
    // A needle of up to 5 bytes; substr clips it at the input's end, and from == size gives an
    // empty needle.
    std::string needle = input.substr(from, choice.Below(6));
    for (char& c : needle) {
        if (choice.Below(2) == 0)
            c = (c >= 'a' && c <= 'z') ? char(c - 32) : (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    }
    for (const std::string& n : {needle, std::string("\r\n--"), std::string("boundary="), std::string("a")}) {
        // When both a and b are size + 1, clamping b leaves a above b; the reference then finds
        // nothing.
        size_t a = choice.Below(uint32_t(size) + 2);
        size_t b = choice.Below(uint32_t(size) + 2);
        if (a > b)
            std::swap(a, b);
        if (b > size)
            b = size;
        FUZZ_CHECK(FindInRange(input.data(), a, b, n.data(), n.size()) == ReferenceFind(input, a, b, n));
        // Needles holding a NUL are skipped here, because c_str would cut them short.
        if (n.find('\0') == std::string::npos) {
            size_t end = choice.Below(uint32_t(visible.size()) + 1);
            const char* found = FindTextNoCase(text, n.c_str(), text + end);
            size_t want = ReferenceFind(visible, 0, end, n);
            FUZZ_CHECK(found == (want == kNotFound ? nullptr : text + want));
            found = FindTextNoCase(text, n.c_str(), nullptr);
            want = ReferenceFind(visible, 0, visible.size(), n);
            FUZZ_CHECK(found == (want == kNotFound ? nullptr : text + want));
        }
    }

    std::string trimmed = visible;
    // Trimmed in place; its terminator lands inside the string, so the result is compared with
    // strcmp rather than by size.
    TrimBlanks(&trimmed[0]);
    size_t first = visible.find_first_not_of(" \t");
    // An all-blank text expects an empty result.
    std::string want = first == std::string::npos ? "" : visible.substr(first, visible.find_last_not_of(" \t") + 1 - first);
    FUZZ_CHECK(strcmp(trimmed.c_str(), want.c_str()) == 0);
    return 0;
}
