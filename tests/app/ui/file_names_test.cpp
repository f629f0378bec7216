// The file name rules of the save dialogs: suggested names and completion.
#include "app/ui/file_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A separator of 0 takes the whole text. Otherwise the part after the first occurrence of the
// separator is used, as in "Preview: Re: ..." giving "Re offer urgent".
struct SuggestCase {
    const char* text;
    char separator;
    const char* expected;
};

TEST(FileNames, SuggestsNameFromText)
{
    const SuggestCase cases[] = {
        {"Re: offer <urgent>", 0, "Re offer urgent"},
        {"Preview: Re: offer <urgent>", ':', "Re offer urgent"},
        {"no separator here", ':', "no separator here"},
        {" \t a\\b/c:d*e?f<g>h|i \t", 0, "abcdefghi"},
        {"**??", 0, ""},
        {"Invoice ?", 0, "Invoice"},  // no blank is left at the end once "?" is gone
        {nullptr, 0, ""},
    };
    for (const SuggestCase& c : cases) {
        char name[260];
        SuggestFileName(c.text, c.separator, name, sizeof name);
        EXPECT_STREQ(c.expected, name) << (c.text != nullptr ? c.text : "(null)");
    }
}

// 300 characters in a 400-byte buffer give 259. Eleven characters in an 8-byte buffer give 7 plus
// the terminator.
TEST(FileNames, SuggestionUsesOnlyTheFirst259CharactersAndFitsTheBuffer)
{
    std::string longText(300, 'x');
    char name[400];
    SuggestFileName(longText.c_str(), 0, name, sizeof name);
    EXPECT_EQ(259u, strlen(name));
    char small[8];
    SuggestFileName("abcdefghijk", 0, small, sizeof small);
    EXPECT_STREQ("abcdefg", small);
}

// Accepts only the exact lowercase "log" as a known extension.
bool LogIsRegistered(const char* extension)
{
    return strcmp(extension, "log") == 0;
}

// "txt" is kept in either case, and "log" is kept because the callback accepts it. An unknown
// "abc" gets ".txt" appended. A dot in a folder name does not count, and a trailing dot still gets
// ".txt" after it.
TEST(FileNames, CompletesExtensionUnlessKnown)
{
    struct Case {
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"C:\\out\\notes.txt", "C:\\out\\notes.txt"},
        {"C:\\out\\notes.TXT", "C:\\out\\notes.TXT"},
        {"C:\\out\\notes.log", "C:\\out\\notes.log"},
        {"C:\\out\\notes.abc", "C:\\out\\notes.abc.txt"},
        {"C:\\out\\notes", "C:\\out\\notes.txt"},
        {"C:\\my.dir\\notes", "C:\\my.dir\\notes.txt"},
        {"C:\\out\\notes.", "C:\\out\\notes..txt"},
    };
    for (const Case& c : cases) {
        char path[260];
        strcpy(path, c.chosen);
        EXPECT_TRUE(CompleteFileName(path, sizeof path, "txt", LogIsRegistered));
        EXPECT_STREQ(c.expected, path);
    }
}

// "abcdefgh" plus ".txt" needs 13 bytes with the terminator, more than 10, so the call fails and
// the name stays. "abcd.txt" needs 9 and fits. A null callback is accepted.
TEST(FileNames, CompletionThatDoesNotFitLeavesNameUnchanged)
{
    char path[10] = "abcdefgh";
    EXPECT_FALSE(CompleteFileName(path, sizeof path, "txt", nullptr));
    EXPECT_STREQ("abcdefgh", path);
    char fits[10] = "abcd";
    EXPECT_TRUE(CompleteFileName(fits, sizeof fits, "txt", nullptr));
    EXPECT_STREQ("abcd.txt", fits);
}

}  // namespace
