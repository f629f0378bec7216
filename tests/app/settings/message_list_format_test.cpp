// The stored line of a message entry: the exact written form, the reading
// rules (sizes, missing numbers, markers inside texts, field widths) and the
// round trip.
#include "app/settings/message_list_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

MessageEntry SampleEntry()
{
    MessageEntry e{};
    strcpy(e.Uidl, "1a2b3c");
    strcpy(e.From, "Ann");
    strcpy(e.To, "Bob");
    strcpy(e.Subject, "Hello");
    strcpy(e.SizeText, "2.0KB");
    e.Size = 2048;
    e.Date = DateTime{2002, 12, 3, 4, 10, 15, 30, 999};
    e.State = MSG_READ;
    return e;
}

TEST(MessageListFormat, WritesTheDocumentedLine)
{
    MessageEntry e = SampleEntry();
    char line[kMessageLineCapacity];
    size_t length = FormatMessageLine(&e, line, sizeof line);
    EXPECT_STREQ(line, ";Fm=;Ann;Rt=;;To=;Bob;Sj=;Hello;Sz=;2048;DS=; 2002 12 3 4 10 15 30 2 ;En=;");
    EXPECT_EQ(length, strlen(line));
}

TEST(MessageListFormat, LongestEntryFits)
{
    MessageEntry e{};
    memset(e.From, 'f', 128);
    memset(e.ReplyTo, 'r', 128);
    memset(e.To, 't', 256);
    memset(e.Subject, 's', 128);
    e.Size = 4294967295u;
    e.Date = DateTime{65535, 65535, 65535, 65535, 65535, 65535, 65535, 0};
    e.State = 4294967295u;
    char line[kMessageLineCapacity];
    size_t length = FormatMessageLine(&e, line, sizeof line);
    EXPECT_LT(length, 824u);
    EXPECT_EQ(std::string(line + length - 5), ";En=;");
}

TEST(MessageListFormat, ReadsBackWhatWasWritten)
{
    MessageEntry e = SampleEntry();
    strcpy(e.ReplyTo, "reply@example.org");
    char line[kMessageLineCapacity];
    FormatMessageLine(&e, line, sizeof line);
    MessageEntry back;
    ASSERT_TRUE(ParseMessageLine("1a2b3c", line, &back));
    e.Date.millisecond = 0;  // not stored
    EXPECT_EQ(memcmp(&back, &e, sizeof e), 0);
}

struct LineCase {
    const char* line;
    bool accepted;
    const char* sizeText;
    uint32_t size;
    uint16_t year;
    uint16_t second;
    uint32_t state;
    const char* subject;
};

TEST(MessageListFormat, ReadingRules)
{
    const LineCase cases[] = {
        // A size of 0 keeps the text as stored; others are shown in KB.
        {";Fm=;a;Rt=;;To=;;Sj=;s;Sz=;0;DS=; 2002 1 0 1 0 0 0 1 ;En=;", true, "0", 0, 2002, 0, 1, "s"},
        {";Fm=;a;Rt=;;To=;;Sj=;s;Sz=; 1536x;DS=; 2002 1 0 1 0 0 5 1 ;En=;", true, "1.5KB", 1536, 2002, 5, 1, "s"},
        // Missing numbers stay 0; the state is stored as read (the mailbox fixes 9).
        {";Fm=;a;Rt=;;To=;;Sj=;s;Sz=;1;DS=; 2003 ;En=;", true, "0.0KB", 1, 2003, 0, 0, "s"},
        {";Fm=;a;Rt=;;To=;;Sj=;s;Sz=;1;DS=; 2002 1 0 1 0 0 0 9 ;En=;", true, "0.0KB", 1, 2002, 0, 9, "s"},
        // No end marker, or a missing marker: skipped.
        {";Fm=;a;Rt=;;To=;;Sj=;s;Sz=;1;DS=; 2002 1 0 1 0 0 0 1 ;", false, "", 0, 0, 0, 0, ""},
        {";Fm=;a;To=;;Sj=;s;Sz=;1;DS=; 2002 1 0 1 0 0 0 1 ;En=;", false, "", 0, 0, 0, 0, ""},
        // A subject holding a marker ends there; what follows no longer parses.
        {";Fm=;a;Rt=;;To=;;Sj=;x;Sz=;y;Sz=;1;DS=; 2002 1 0 1 0 0 0 1 ;En=;", true, "0.0KB", 0, 2002, 0, 1, "x"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        MessageEntry e;
        bool accepted = ParseMessageLine("id", c.line, &e);
        ASSERT_EQ(accepted, c.accepted);
        if (!accepted)
            continue;
        EXPECT_STREQ(e.Uidl, "id");
        EXPECT_STREQ(e.Subject, c.subject);
        EXPECT_EQ(e.Size, c.size);
        EXPECT_EQ(e.Date.year, c.year);
        EXPECT_EQ(e.Date.second, c.second);
        EXPECT_EQ(e.State, c.state);
        if (c.size != 0 || strcmp(c.sizeText, "0") == 0) {
            EXPECT_STREQ(e.SizeText, c.sizeText);
        }
    }
}

TEST(MessageListFormat, LongTextsAreCutToTheirWidths)
{
    std::string from(300, 'f');
    std::string to(300, 't');
    std::string line = ";Fm=;" + from + ";Rt=;;To=;" + to + ";Sj=;;Sz=;1;DS=; 1 ;En=;";
    MessageEntry e;
    ASSERT_TRUE(ParseMessageLine(std::string(200, 'u').c_str(), line.c_str(), &e));
    EXPECT_EQ(strlen(e.From), 127u);
    EXPECT_EQ(strlen(e.To), 255u);
    EXPECT_EQ(strlen(e.Uidl), 128u);
}

}  // namespace
