// Saved message file names: what the browser reads from them, and the names
// it rebuilds to read and delete the files again.
#include "app/ui/saved_names.h"

#include "app/engine/message_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each name is read into an entry; the cases expect a two-digit year of 99 to read as 1999 and
// every other value as 2000 plus it, so 98 gives 2098 and 35 gives 2035, and a leading "p" or "P"
// to mark a partial copy.
TEST(SavedNames, ReadsDateSubjectIdAndPartialCopies)
{
    struct Case {
        const char* name;
        DateTime date;
        const char* subject;
        const char* uidl;
        uint32_t state;
    } cases[] = {
        {"991231-235959-Hello-abc.eml", {1999, 12, 0, 31, 23, 59, 59, 0}, "Hello", "abc", 0},
        {"000101-000000-Hi-x.eml", {2000, 1, 0, 1, 0, 0, 0, 0}, "Hi", "x", 0},
        {"981231-010203-Later-y.EML", {2098, 12, 0, 31, 1, 2, 3, 0}, "Later", "y", 0},
        // A subject with "-": the rest goes into the id.
        {"p020304-050607-Re_ a-b-12345.eml", {2002, 3, 0, 4, 5, 6, 7, 0}, "Re_ a", "b-12345", kSavedPartialState},
        {"P020304-050607-S-u.eml", {2002, 3, 0, 4, 5, 6, 7, 0}, "S", "u", kSavedPartialState},
        // Without a usable date the saver writes 35 00 00.
        {"350000-000000-No date-id.eml", {2035, 0, 0, 0, 0, 0, 0, 0}, "No date", "id", 0},
        // Fields without digits read as 0; the id runs to ".eml" in any case.
        {"ab0101-000000--id.with.dots.eMl", {2000, 1, 0, 1, 0, 0, 0, 0}, "", "id.with.dots", 0},
        {"0101", {2001, 1, 0, 0, 0, 0, 0, 0}, "", "", 0},
    };
    for (const Case& c : cases) {
        MessageEntry entry;
        // Filling the entry with 0x55 first makes any field the reader leaves unwritten show up:
        // From must come back empty, Size 0 and dayOfWeek 0 for every name.
        memset(&entry, 0x55, sizeof entry);
        ReadSavedFileName(c.name, &entry);
        EXPECT_EQ(entry.Date.year, c.date.year) << c.name;
        EXPECT_EQ(entry.Date.month, c.date.month) << c.name;
        EXPECT_EQ(entry.Date.day, c.date.day) << c.name;
        EXPECT_EQ(entry.Date.hour, c.date.hour) << c.name;
        EXPECT_EQ(entry.Date.minute, c.date.minute) << c.name;
        EXPECT_EQ(entry.Date.second, c.date.second) << c.name;
        EXPECT_EQ(entry.Date.dayOfWeek, 0) << c.name;
        EXPECT_STREQ(entry.Subject, c.subject) << c.name;
        EXPECT_STREQ(entry.Uidl, c.uidl) << c.name;
        EXPECT_EQ(entry.State, c.state) << c.name;
        EXPECT_STREQ(entry.From, "") << c.name;
        EXPECT_EQ(entry.Size, 0u) << c.name;
    }
}

// A name that is read and then rebuilt must match byte for byte, so the rebuilt name finds the
// same file; "Re_ a-b-12345" comes back whole because the subject stops at its first "-" and the
// id keeps the rest.
TEST(SavedNames, RebuildsTheNameThatWasRead)
{
    for (const char* name : {"991231-235959-Hello-abc.eml", "000101-000000-Hi-x.eml",
                             "p020304-050607-Re_ a-b-12345.eml", "350000-000000-No date-id.eml",
                             "021210-090507-Re_ minutes_ (draft)-AB12CD34EF56GH78.eml"}) {
        MessageEntry entry;
        ReadSavedFileName(name, &entry);
        char rebuilt[300];
        ASSERT_TRUE(SavedFileName(&entry, rebuilt, sizeof rebuilt));
        EXPECT_STREQ(rebuilt, name);
    }
    // Every name the saver makes is read back and rebuilt unchanged.
    const DateTime date{2002, 12, 2, 10, 9, 5, 7, 0};
    for (bool partial : {false, true}) {
        char saved[kMessageFileNameSize];
        // The expected name is whatever the saver writes here, not a fixed text, so the check
        // holds whichever characters of the subject and id the saver changes.
        MessageFileName(&date, "Re: minutes? (draft)", "AB12CD34EF56GH78IJ", partial, saved, sizeof saved);
        MessageEntry entry;
        ReadSavedFileName(saved, &entry);
        EXPECT_EQ(entry.State, partial ? kSavedPartialState : 0u);
        char rebuilt[300];
        ASSERT_TRUE(SavedFileName(&entry, rebuilt, sizeof rebuilt));
        EXPECT_STREQ(rebuilt, saved);
    }
    // The 27-character name plus its terminator does not fit in 10 bytes, and SavedFileName
    // reports that with false.
    char tiny[10];
    MessageEntry entry;
    ReadSavedFileName("991231-235959-Hello-abc.eml", &entry);
    EXPECT_FALSE(SavedFileName(&entry, tiny, sizeof tiny));
}

// A subject and an id of 300 characters each are cut to their field's size less one, which leaves
// room for the terminator.
TEST(SavedNames, LongNamesStayInTheirFields)
{
    const std::string subject(300, 's');
    const std::string id(300, 'i');
    const std::string name = "991231-235959-" + subject + "-" + id + ".eml";
    MessageEntry entry;
    ReadSavedFileName(name.c_str(), &entry);
    EXPECT_EQ(std::string(entry.Subject), subject.substr(0, sizeof entry.Subject - 1));
    EXPECT_EQ(std::string(entry.Uidl), id.substr(0, sizeof entry.Uidl - 1));
    char size[24];
    // 12800 bytes are 12800 / 1024 = 12.5 KB, shown with one decimal.
    SavedSizeText(12800, size, sizeof size);
    EXPECT_STREQ(size, "12.5KB");
}

}  // namespace
