// Printed lines: a text broken into the lines a page of a given width takes,
// with a font whose letters are 10 units wide ("i" 5, "W" 20) and a page of
// 100 units, so ten "C"s to a line.
#include "app/ui/print_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Measured {
    size_t calls = 0;
    size_t characters = 0;
};

int Width(void* context, const char* text, size_t count)
{
    Measured* measured = static_cast<Measured*>(context);
    ++measured->calls;
    measured->characters += count;
    int width = 0;
    for (size_t i = 0; i < count; ++i)
        width += text[i] == 'i' ? 5 : text[i] == 'W' ? 20 : 10;
    return width;
}

std::vector<std::string> Lines(const std::string& text, Measured* measured = nullptr)
{
    Measured own;
    PrintPage page{100, 10, Width, measured != nullptr ? measured : &own};
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const PrintLine line = NextPrintLine(text.data(), text.size(), at, page);
        EXPECT_GT(line.next, at) << "no progress at " << at;
        if (line.next <= at)
            break;
        lines.push_back(text.substr(line.start, line.length));
        at = line.next;
    }
    return lines;
}

using L = std::vector<std::string>;

TEST(PrintLayout, LinesForAPageOfTenCharacters)
{
    struct Case {
        const char* text;
        L lines;
    } cases[] = {
        {"abc\r\ndef\n", {"abc", "def"}},
        {"abc\ndef", {"abc", "def"}},          // the last line without a line feed
        {"abc\r", {"abc"}},
        {"\n\nx", {"", "", "x"}},
        // Narrower than the page: whole.
        {"abcdefghi\n", {"abcdefghi"}},
        // Ten letters are the limit and are printed whole.
        {"abcdefghij\n", {"abcdefghij"}},
        // Twenty narrow letters are exactly as wide as the page: broken.
        {"iiiiiiiiiiiiiiiiiiii\n", {"iiiiiiiiiiiiiiiiiii", "i"}},
        // At the last blank before the fit; the blank itself is not printed.
        {"hello world again\n", {"hello", "world", "again"}},
        {"one two three four", {"one two", "three four"}},
        {"ab\tcdefghijklm", {"ab", "cdefghijkl", "m"}},
        // A word longer than a line is cut at the character limit.
        {"aaaaaaaaaaaaaaa\n", {"aaaaaaaaaa", "aaaaa"}},
        // A blank at position 1 only is no place to break.
        {"a bbbbbbbbbbbbb\n", {"a bbbbbbbb", "bbbbb"}},
        {"a bbbbbbbbbbbbb", {"a bbbbbbbb", "bbbbb"}},
        // Wide letters: the fit stops at the limit even if still too wide.
        {"WWWWWWWWWWWW\n", {"WWWWWWWWWW", "WW"}},
        // Narrow letters: more than ten fit (sixteen here), and the line
        // breaks at the last blank among them.
        {"iiii iiii iiii iiii iiii\n", {"iiii iiii iiii", "iiii iiii"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.text), c.lines) << c.text;
}

TEST(PrintLayout, AVeryLongLineCostsShortMeasurements)
{
    // 100,000 characters without a blank, then a line of words.
    const std::string text = std::string(100000, 'x') + "\nend of it";
    Measured measured;
    const L lines = Lines(text, &measured);
    ASSERT_EQ(lines.size(), 10001u);
    EXPECT_EQ(lines[0], std::string(10, 'x'));
    EXPECT_EQ(lines[9999], std::string(10, 'x'));
    EXPECT_EQ(lines[10000], "end of it");
    // Each line measures a few dozen characters, not the rest of the line.
    EXPECT_LT(measured.characters, 100u * text.size());
    EXPECT_LT(measured.calls, 10u * lines.size());

    // The same for a long line of words.
    std::string words;
    for (int i = 0; i < 20000; ++i)
        words += "ab cd ";
    words += "\n";
    Measured wordsMeasured;
    const L wordLines = Lines(words, &wordsMeasured);
    EXPECT_EQ(wordLines.front(), "ab cd ab");
    EXPECT_LT(wordsMeasured.characters, 100u * words.size());
}

TEST(PrintLayout, AlwaysMakesProgress)
{
    // A page narrower than one character still takes a character per line.
    Measured measured;
    PrintPage page{5, 0, Width, &measured};
    const std::string text = "ab\ncd";
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const PrintLine line = NextPrintLine(text.data(), text.size(), at, page);
        ASSERT_GT(line.next, at);
        lines.push_back(text.substr(line.start, line.length));
        at = line.next;
    }
    // A line cut just before its line feed leaves an empty line behind.
    EXPECT_EQ(lines, (L{"a", "b", "", "c", "d"}));
}

}  // namespace
