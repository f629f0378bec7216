// html_text.cpp: the HTML-to-text reducer. Output never outgrows input, which
// is what lets it run in place.
#include "app/mime/html_text.h"

#include "common/text_search.h"

#include <cstdint>
#include <cstring>

namespace {

// An entity name without its "&" and ";", matched case-insensitively; value 0 drops the entity
// from the output.
struct Entity {
    const char* name;
    size_t length;
    char value;  // 0: dropped
};

constexpr Entity kEntities[] = {
    {"nbsp", 4, 0}, {"amp", 3, '&'}, {"quot", 4, '"'}, {"gt", 2, '>'}, {"lt", 2, '<'},
};

} // namespace

size_t HtmlToTextWith(char* output, size_t capacity, const char* input, ptrdiff_t length,
                      const AnsiCodePage* codePage)
{
    if (output == nullptr || capacity == 0)
        return 0;
    if (input == nullptr) {
        output[0] = '\0';
        return 0;
    }
    size_t n = length > 0 ? size_t(length) : strlen(input);
    size_t limit = capacity - 1;
    size_t o = 0;
    size_t lineStart = 0;
    // Counts line feeds with only blanks between them. Starting at 1 treats the text's start as a
    // line start: "a\n\n\nb" gives "a\n\nb", at most one blank line in a row.
    int lineFeeds = 1;
    size_t i = 0;
    // o stops at capacity - 1 to keep room for the terminator. Each step writes at most one byte
    // for at least one read, which is what lets output and input share a buffer.
    while (i < n && o < limit) {
        char c = input[i];
        if (c == '<') {
            // A '<' with no '>' after it drops the rest of the input.
            const char* close = static_cast<const char*>(memchr(input + i, '>', n - i));
            i = close != nullptr ? size_t(close - input) + 1 : n;
            continue;
        }
        if (c == '&') {
            bool done = false;
            for (const Entity& e : kEntities) {
                // The name is matched as a prefix and the ';' is optional, so "&ampx" gives "&x".
                if (i + 1 + e.length <= n && EqualNoCase(input + i + 1, e.name, e.length)) {
                    i += 1 + e.length;
                    if (i < n && input[i] == ';')
                        ++i;
                    if (e.value != 0) {
                        output[o++] = e.value;
                        lineFeeds = 0;
                    }
                    done = true;
                    break;
                }
            }
            if (done)
                continue;
            // Only decimal references are read; "&#x41;" has no digit after '#', so its '&' is
            // copied.
            if (i + 2 < n && input[i + 1] == '#' && input[i + 2] >= '0' && input[i + 2] <= '9') {
                size_t j = i + 2;
                uint32_t value = 0;
                for (int digits = 0; digits < 23 && j < n && input[j] >= '0' && input[j] <= '9';
                     ++digits, ++j) {
                    // Saturates: anything past the last UTF-16 character is no character.
                    if (value <= 0xFFFFF)
                        value = value * 10 + uint32_t(input[j] - '0');
                }
                if (j < n && input[j] == ';')
                    ++j;
                i = j;
                // "&#65;" gives 65 and, through the code page, 'A'. Values past 0xFFFF become '?'.
                // Since fromUtf16 gives 0 only for 0, "&#0;" writes nothing.
                unsigned char byte = value <= 0xFFFF ? codePage->fromUtf16(value) : (unsigned char)'?';
                if (byte != 0)
                    output[o++] = char(byte);
                lineFeeds = 0;
                continue;
            }
            output[o++] = c;
            lineFeeds = 0;
            ++i;
            continue;
        }
        if (c == '\n') {
            if (lineFeeds > 1) {
                // A third line feed in a row also drops the blanks after the previous one, by
                // going back to that line's start.
                o = lineStart;
            } else {
                output[o++] = '\n';
                lineStart = o;
                ++lineFeeds;
            }
            ++i;
            continue;
        }
        output[o++] = c;
        // Blanks and CR leave the count alone, so lines holding only them still count as blank.
        if (c != ' ' && c != '\t' && c != '\r')
            lineFeeds = 0;
        ++i;
    }
    output[o] = '\0';
    return o;
}
