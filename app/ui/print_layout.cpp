// print_layout.cpp: breaking a text into printed lines.
#include "app/ui/print_layout.h"

#include <cstring>

namespace {

bool IsBreak(char c)
{
    return c == ' ' || c == '\t';
}

// The most characters from start, up to count, that are narrower than the
// page; never fewer than the character limit (even when those are still too
// wide). Widths grow with the number of characters, so the narrower counts
// form a prefix of the range: probes at growing steps from the limit find a
// count that is too wide, and a binary search finds the end of the prefix
// below it. Only counts up to about twice the answer are measured, so a long
// line costs little more than a short one.
size_t FittingCount(const char* text, size_t start, size_t count, const PrintPage& page)
{
    const size_t limit = page.charLimit > 0 ? size_t(page.charLimit) : 0;
    if (count <= limit)
        return count;
    auto fits = [&](size_t n) { return page.measure(page.context, text + start, n) < page.width; };
    size_t low = limit;  // fits, or is the limit
    size_t high = count; // too wide, once a probe has shown it
    size_t step = limit > 0 ? limit : 1;
    for (;;) {
        const size_t probe = low + step;
        if (probe >= count) {
            if (fits(count))
                return count;
            break;
        }
        if (!fits(probe)) {
            high = probe;
            break;
        }
        low = probe;
        step *= 2;
    }
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle;
    }
    return low;
}

// The first taken characters from start, broken after the last blank or tab
// at position 2 or later (the part before it printed, reading going on after
// it), or cut after taken characters when there is none.
PrintLine BreakLine(const char* text, size_t start, size_t taken)
{
    for (size_t k = taken; k-- > 2;) {
        if (IsBreak(text[start + k]))
            return PrintLine{start, k, start + k + 1};
    }
    return PrintLine{start, taken, start + taken};
}

void DropCarriageReturn(const char* text, PrintLine* line)
{
    if (line->length > 0 && text[line->start + line->length - 1] == '\r')
        --line->length;
}

}  // namespace

PrintLine NextPrintLine(const char* text, size_t length, size_t start, const PrintPage& page)
{
    if (text == nullptr || start >= length)
        return PrintLine{length, 0, length};
    const void* found = memchr(text + start, '\n', length - start);
    if (found != nullptr) {
        const size_t lineFeed = size_t(static_cast<const char*>(found) - text);
        const size_t count = lineFeed - start;
        size_t fit = FittingCount(text, start, count, page);
        if (fit == count) {
            PrintLine line{start, count, lineFeed + 1};
            DropCarriageReturn(text, &line);
            return line;
        }
        if (fit == 0)
            fit = 1;
        return BreakLine(text, start, fit);
    }
    const size_t rest = length - start;
    const size_t limit = page.charLimit > 0 ? size_t(page.charLimit) : 1;
    PrintLine line = rest <= limit ? PrintLine{start, rest, length} : BreakLine(text, start, limit);
    DropCarriageReturn(text, &line);
    return line;
}
