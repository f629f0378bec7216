// Message dates (before the conversion to local time) and the file name rule.
#include "app/engine/message_date.h"
#include "app/engine/message_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// "yyyy-mm-dd hh:mm:ss w Z" (Z when the fields are UTC), or "none".
std::string Format(const DateTime& d, bool utc)
{
    // kNoDateYear marks a date that was not found; the other fields are then not printed.
    if (d.year == kNoDateYear)
        return "none";
    char text[48];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u %u%s", d.year, d.month, d.day, d.hour, d.minute,
             d.second, d.dayOfWeek, utc ? " Z" : "");
    return text;
}

std::string Parse(const char* text)
{
    DateTime d;
    bool utc = false;
    // ParseMailDateUtc returns 1 on success; utc tells whether the fields were converted to UTC.
    int ok = ParseMailDateUtc(text, &d, &utc);
    std::string formatted = Format(d, utc);
    // Success and a found date must agree.
    EXPECT_EQ(ok == 1, formatted != "none") << text;
    return formatted;
}

TEST(ParseMailDate, FormsZonesAndYears)
{
    struct Case {
        const char* text;
        const char* date;
    } cases[] = {
        {"Tue, 10 Dec 2002 14:03:01 -0500", "2002-12-10 19:03:01 2 Z"},
        {"10 Dec 02 14:03:01 EST", "2002-12-10 19:03:01 2 Z"},
        {"Tue, 10 Dec 2002 14:03 +0100", "none"},                 // no seconds
        {"Tue, 10 Dec 2002 14:40:00 +0530", "2002-12-10 09:10:00 2 Z"},
        {"Tue, 10 Dec 2002 14:20:00 +0530", "2002-12-10 08:50:00 2 Z"},
        {"Tue, 10 Dec 2002 14:20:00 +530", "2002-12-10 08:50:00 2 Z"},   // h and mm
        {"Tue, 10 Dec 2002 14:20:00 +05", "2002-12-10 14:20:00 2"},      // no zone: local
        {"Tue, 10 Dec 2002 14:20:00 CET", "2002-12-10 14:20:00 2"},      // unknown word: no zone
        {"Tue, 10 Dec 2002 14:20:00 C", "2002-12-10 17:20:00 2 Z"},      // military C
        {"Tue, 10 Dec 2002 14:20:00 z", "2002-12-10 14:20:00 2"},        // lower case: no zone
        {"Tue, 10 Dec 2002 14:20:00 Y", "2002-12-10 02:20:00 2 Z"},
        {"Tue, 10 Dec 2002 14:20:00 J", "2002-12-10 14:20:00 2"},
        {"Tue, 10 Dec 2002 14:20:00 ut", "2002-12-10 14:20:00 2 Z"},
        {"Tue, 10 Dec 2002 14:20:00 GMT", "2002-12-10 14:20:00 2 Z"},
        {"Tue, 10 Dec 2002 14:20:00 PDT", "2002-12-10 21:20:00 2 Z"},
        {"Tue, 31 Dec 2002 23:30:00 -0100", "2003-01-01 00:30:00 3 Z"},  // into the next year
        {"1 Mar 2004 00:10:00 +0100", "2004-02-29 23:10:00 0 Z"},        // back into a leap day
        {"10 Dec 99 14:03:01 GMT", "1999-12-10 14:03:01 5 Z"},           // 50-99: 1900s
        {"10 Dec 49 14:03:01 GMT", "2049-12-10 14:03:01 5 Z"},           // 00-49: 2000s
        {"10 Dec 102 14:03:01 GMT", "2002-12-10 14:03:01 2 Z"},          // three digits: 1900 + year
        {"  10 december 2002 14:03:01", "2002-12-10 14:03:01 2"},
        {"Tue 10 Dec 2002 14:03:01 GMT", "none"},                        // weekday without comma
        {"10 Foo 2002 14:03:01 GMT", "none"},
        {"10 Dec", "none"},
        {"", "none"},
        {"10 Dec 2002 99:99:99 GMT", "2002-12-14 04:40:39 6 Z"},         // normalised
    };
    // Worked cases: -0500 adds five hours, so 14:03:01 becomes 19:03:01; +0530 subtracts 5:30, so
    // 14:40 becomes 09:10; military C adds three hours and Y subtracts twelve; 99:99:99 adds 4
    // days 4:40:39 to 10 Dec 00:00, giving Saturday 14 Dec 04:40:39. The weekday digit counts from
    // 0 on Sunday, as Tuesday 10 Dec 2002 shows 2.
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.date) << c.text;

    uint16_t value = 0;
    // ParseNumber skips spaces on both sides of the digits and returns where the next text starts;
    // without digits it returns null.
    EXPECT_STREQ(ParseNumber("  42  x", &value), "x");
    EXPECT_EQ(value, 42);
    EXPECT_EQ(ParseNumber("  x", &value), nullptr);
}

std::string Extract(const std::string& headers)
{
    // The headers are wrapped like a POP reply: a +OK line, the headers, a blank line and a body.
    std::string text = "+OK\r\n" + headers + "\r\n\r\nbody";
    DateTime d;
    bool utc = false;
    ExtractMessageDateUtc(text.c_str(), &d, &utc);
    return Format(d, utc);
}

TEST(ExtractMessageDate, ReceivedThenApparentlyToThenDate)
{
    EXPECT_EQ(Extract("Received: from a by b; Tue, 10 Dec 2002 14:03:01 -0500\r\nDate: 1 Jan 2000 00:00:00 GMT"),
              "2002-12-10 19:03:01 2 Z");
    // A Received line without a date falls through to X-Apparently-To before Date.
    EXPECT_EQ(Extract("Received: from a by b; garbage\r\nX-Apparently-To: x; 2 Jan 2001 00:00:00 GMT\r\n"
                      "Date: 1 Jan 2000 00:00:00 GMT"),
              "2001-01-02 00:00:00 2 Z");
    EXPECT_EQ(Extract("Received: from a by b (no date)\r\nDate: 1 Jan 2000 00:00:00 GMT"), "2000-01-01 00:00:00 6 Z");
    // The date may follow the semicolon on a folded continuation line.
    EXPECT_EQ(Extract("X-Received: by c;\r\n Wed, 11 Dec 2002 01:00:00 +0000"), "2002-12-11 01:00:00 3 Z");
    EXPECT_EQ(Extract("Subject: none"), "none");
    // A date without a zone is not read into the next header line.
    EXPECT_EQ(Extract("Date: 1 Jan 2000 10:00:00\r\nX-Mailer: m"), "2000-01-01 10:00:00 6");
    // A date without seconds is not read, and no other header is there to fall back on.
    EXPECT_EQ(Extract("Date: 1 Jan 2000 10:00"), "none");
}

std::string Name(const DateTime* date, const char* subject, const char* id, bool partial = false)
{
    char name[kMessageFileNameSize];
    MessageFileName(date, subject, id, partial, name, sizeof name);
    return name;
}

TEST(MessageFileName, TheNameRule)
{
    DateTime date = {2002, 12, 2, 10, 9, 5, 7, 0};
    // The name starts with the year 2002 cut to 02; ':' and '?' become '_', while parentheses and
    // spaces stay, and the id is cut to 16 characters.
    EXPECT_EQ(Name(&date, "Re: minutes? (draft)", "AB12CD34EF56GH78IJ"),
              "021210-090507-Re_ minutes_ (draft)-AB12CD34EF56GH78.eml");
    // A partial file gets a leading p.
    EXPECT_EQ(Name(&date, "x", "id", true), "p021210-090507-x-id.eml");
    // Leading spaces are dropped, the subject is cut to 21 characters (twenty characters plus four
    // spaces), then trailing spaces are trimmed.
    EXPECT_EQ(Name(&date, "   twenty characters    and more", "id"), "021210-090507-twenty characters-id.eml");
    // 30 digits are cut to 21.
    EXPECT_EQ(Name(&date, "123456789012345678901234567890", "id"), "021210-090507-123456789012345678901-id.eml");
    EXPECT_EQ(Name(&date, "a/b \"c\" <d>|*", "i:d"), "021210-090507-a_b _c_ _d___-i_d.eml");
    // Control characters (tab, 0x01, CR) also become '_', in the subject and in the id.
    EXPECT_EQ(Name(&date, "tab\there\x01", "id\r"), "021210-090507-tab_here_-id_.eml");
    DateTime none = {};
    none.year = kNoDateYear;
    // A missing date, by kNoDateYear or by a null pointer, gives the same fixed prefix; an empty
    // subject leaves two dashes together.
    EXPECT_EQ(Name(&none, "", "id"), "350000-000000--id.eml");
    EXPECT_EQ(Name(nullptr, "s", "id"), "350000-000000-s-id.eml");

    char subject[32];
    // The subject buffer holds 32 bytes, so the 21-character cut is the function's own.
    MessageFileSubject("+OK\r\nSubject:    padded words   \r\n\r\n", subject, sizeof subject);
    EXPECT_STREQ(subject, "padded words");
    MessageFileSubject("+OK\r\nSubject: twenty characters ok, cut\r\n\r\n", subject, sizeof subject);
    EXPECT_STREQ(subject, "twenty characters ok,");
    MessageFileSubject("+OK\r\nSubject: twenty characters    x\r\n\r\n", subject, sizeof subject);
    EXPECT_STREQ(subject, "twenty characters");  // cut, then trimmed again
    // An encoded word is decoded before the cut; the expected bytes are the decoded result.
    MessageFileSubject("+OK\r\nSubject: =?koi8-r?B?0NLJ18XU?=\r\n\r\n", subject, sizeof subject);
    EXPECT_STREQ(subject, "\xef\xf0\xe8\xe2\xe5\xf2");
}

} // namespace
