// delimiter_index.cpp: places of "\r\n--" sorted by the rest of their line,
// and the kept matches of every key searched so far.
#include "app/mime/delimiter_index.h"

#include "app/mime/mime_search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

struct DelimiterMatches {
    uint32_t first, end;          // the run of the sorted places
    uint32_t* positions;          // their positions, ascending
    uint32_t count;
    DelimiterMatches* sameFirst;  // the next kept run that starts at first
};

struct DelimiterIndex {
    const char* text;
    size_t length;
    uint32_t* places;           // where "\r\n--" starts, sorted by the rest of the line
    uint32_t count;
    DelimiterMatches** kept;    // by the first place of a run: the runs kept
    DelimiterMatches none;      // the matches of a key found nowhere
};

namespace {

constexpr size_t kLead = 4;  // "\r\n--"

int LowerByte(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// The character at of the rest of a place's line, letters in lower case, or
// -1 at the end of the line (CR, LF or the end of the text).
int RestChar(const DelimiterIndex& x, size_t at)
{
    if (at >= x.length)
        return -1;
    unsigned char c = (unsigned char)x.text[at];
    if (c == '\r' || c == '\n')
        return -1;
    return LowerByte(c);
}

// Orders two places by the rest of their lines; equal rests give 0.
int CompareRests(const DelimiterIndex& x, uint32_t a, uint32_t b)
{
    for (size_t i = a + kLead, j = b + kLead;; ++i, ++j) {
        int ca = RestChar(x, i), cb = RestChar(x, j);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca < 0)
            return 0;
    }
}

// How the rest of a place's line compares with boundary[0, n): 0 when it
// begins with it. Over the sorted places this never decreases, so the places
// that match form one run.
int CompareWithBoundary(const DelimiterIndex& x, uint32_t place, const char* boundary, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        int have = RestChar(x, place + kLead + k);
        int want = LowerByte((unsigned char)boundary[k]);
        if (have != want)
            return have < want ? -1 : 1;
    }
    return 0;
}

// Calls found(position) for every "\r\n--" that has at least one character
// after it; returns how many there are.
template <typename Found>
uint32_t ForEachPlace(const char* text, size_t length, Found found)
{
    uint32_t count = 0;
    const char* end = text + length;
    for (const char* p = text; p < end; ++p) {
        p = static_cast<const char*>(memchr(p, '\r', size_t(end - p)));
        if (p == nullptr)
            break;
        size_t at = size_t(p - text);
        if (at + kLead < length && p[1] == '\n' && p[2] == '-' && p[3] == '-') {
            found(count, uint32_t(at));
            ++count;
        }
    }
    return count;
}

} // namespace

DelimiterIndex* NewDelimiterIndex(const char* text, size_t length)
{
    if (text == nullptr || length >= 0xFFFFFFF0u)
        return nullptr;
    DelimiterIndex* x = static_cast<DelimiterIndex*>(calloc(1, sizeof(DelimiterIndex)));
    if (x == nullptr)
        return nullptr;
    x->text = text;
    x->length = length;
    uint32_t count = ForEachPlace(text, length, [](uint32_t, uint32_t) {});
    if (count == 0)
        return x;
    x->places = static_cast<uint32_t*>(malloc(count * sizeof(uint32_t)));
    x->kept = static_cast<DelimiterMatches**>(calloc(count, sizeof(DelimiterMatches*)));
    if (x->places == nullptr || x->kept == nullptr) {
        FreeDelimiterIndex(x);
        return nullptr;
    }
    uint32_t* places = x->places;
    ForEachPlace(text, length, [places](uint32_t i, uint32_t at) { places[i] = at; });
    x->count = count;
    // Stable: places with equal rests stay in text order. Each comparison
    // reads no further than the rest that is placed next, so the sort reads
    // every line once per merge level.
    std::stable_sort(places, places + count,
                     [x](uint32_t a, uint32_t b) { return CompareRests(*x, a, b) < 0; });
    return x;
}

void FreeDelimiterIndex(DelimiterIndex* index)
{
    if (index == nullptr)
        return;
    if (index->kept != nullptr) {
        for (uint32_t i = 0; i < index->count; ++i) {
            for (DelimiterMatches* m = index->kept[i]; m != nullptr;) {
                DelimiterMatches* next = m->sameFirst;
                free(m->positions);
                free(m);
                m = next;
            }
        }
    }
    free(index->kept);
    free(index->places);
    free(index);
}

const DelimiterMatches* FindDelimiterMatches(DelimiterIndex* index, const char* key, size_t keyLength)
{
    if (index == nullptr || key == nullptr || keyLength <= kLead || memcmp(key, "\r\n--", kLead) != 0)
        return nullptr;
    const char* boundary = key + kLead;
    size_t n = keyLength - kLead;
    // The search stops comparing at a NUL that the text holds too.
    const char* nul = static_cast<const char*>(memchr(boundary, '\0', n));
    if (nul != nullptr)
        n = size_t(nul - boundary) + 1;

    const DelimiterIndex& x = *index;
    uint32_t lo = 0, hi = x.count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (CompareWithBoundary(x, x.places[mid], boundary, n) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    uint32_t first = lo;
    hi = x.count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (CompareWithBoundary(x, x.places[mid], boundary, n) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    uint32_t end = lo;
    if (first == end)
        return &index->none;

    for (DelimiterMatches* m = index->kept[first]; m != nullptr; m = m->sameFirst) {
        if (m->end == end)
            return m;
    }
    DelimiterMatches* m = static_cast<DelimiterMatches*>(calloc(1, sizeof(DelimiterMatches)));
    if (m == nullptr)
        return nullptr;
    m->count = end - first;
    m->positions = static_cast<uint32_t*>(malloc(m->count * sizeof(uint32_t)));
    if (m->positions == nullptr) {
        free(m);
        return nullptr;
    }
    memcpy(m->positions, x.places + first, m->count * sizeof(uint32_t));
    std::sort(m->positions, m->positions + m->count);
    m->first = first;
    m->end = end;
    m->sameFirst = index->kept[first];
    index->kept[first] = m;
    return m;
}

size_t NextDelimiter(const DelimiterIndex* index, const DelimiterMatches* matches, size_t keyLength, size_t from)
{
    if (index == nullptr || matches == nullptr || matches->count == 0 || from >= index->length)
        return kNotFound;
    const uint32_t* begin = matches->positions;
    const uint32_t* end = begin + matches->count;
    const uint32_t* at = std::lower_bound(begin, end, from,
                                          [](uint32_t position, size_t value) { return position < value; });
    // Positions rise, so when the first one left runs past the text, all do.
    if (at == end || size_t(*at) + keyLength > index->length)
        return kNotFound;
    return *at;
}
