// delimiter_index.cpp: the index of delimiter lines that answers the MIME
// parser's boundary searches, against the plain range search.
//
// Keys are taken from the text (the rest of a delimiter line, whole or in
// part, its letters' case changed) and made up from the input's bytes; every
// answer from a place near a delimiter line, and from positions spread over
// the text, must be the range search's answer.
#include "app/mime/delimiter_index.h"
#include "app/mime/mime_search.h"
#include "fuzz/fuzz_check.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    DelimiterIndex* index = NewDelimiterIndex(text, size);
    FUZZ_CHECK(index != nullptr);
    InputChoices choice(data, size);

    std::vector<size_t> places;
    for (size_t at = 0; at + 4 <= size; ++at) {
        if (memcmp(text + at, "\r\n--", 4) == 0)
            places.push_back(at);
    }
    std::vector<size_t> froms = {0, size, size + 1};
    for (size_t place : places) {
        for (size_t d = 0; d < 3; ++d) {
            froms.push_back(place + d);
            if (place >= d)
                froms.push_back(place - d);
        }
    }
    for (int i = 0; i < 16; ++i)
        froms.push_back(choice.Below(uint32_t(size) + 1));

    for (int k = 0; k < 12; ++k) {
        std::string key = "\r\n--";
        if (!places.empty() && k % 3 != 2) {
            // The rest of a delimiter line, whole or in part, sometimes longer
            // than the text has room for.
            size_t place = places[choice.Below(uint32_t(places.size()))];
            size_t n = 1 + choice.Below(70);
            for (size_t i = place + 4; i < place + 4 + n; ++i) {
                char c = i < size ? text[i] : 'x';
                if (c == '\r' || c == '\n')
                    break;
                if (choice.Below(3) == 0)
                    c = (c >= 'a' && c <= 'z') ? char(c - 32) : (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
                key += c;
            }
        }
        while (key.size() == 4 || choice.Below(4) == 0) {
            char c = size > 0 ? text[choice.Below(uint32_t(size))] : 'a';
            if (c != '\r' && c != '\n')
                key += c;
            else if (key.size() == 4)
                key += '-';
        }
        const DelimiterMatches* matches = FindDelimiterMatches(index, key.data(), key.size());
        FUZZ_CHECK(matches != nullptr);
        for (size_t from : froms) {
            size_t got = NextDelimiter(index, matches, key.size(), from);
            size_t want = FindInRange(text, from, size, key.data(), key.size());
            if (got != want) {
                fprintf(stderr, "key of %zu bytes from %zu: index %zu, range search %zu\n", key.size(), from, got,
                        want);
                FUZZ_CHECK(!"the index answers as the range search");
            }
        }
    }
    FreeDelimiterIndex(index);
    return 0;
}
