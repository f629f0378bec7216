// Attachments written to files, and names that must stay in their folder.
#include "app/mime/attachment_file.h"
#include "app/mime/message_text.h"

#include <windows.h>

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The folder is named after the process id under the temp path, so test processes running at once
// do not share one; CreateDirectoryA's result is ignored, so a folder left from before is reused.
std::string TempFolder()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    std::string folder = std::string(base) + "pw_attach_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}


// Three attachments: a uuencoded block inside the text part named with "/" path parts, a base64
// part named with backslash path parts, and an unencoded part named plainly.
const char kMessage[] =
    "+OK\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
    "--b\r\nContent-Type: text/plain\r\n\r\nhi\r\nbegin 644 ../../up.txt\r\n#0V%T\r\n`\r\nend\r\n"
    "--b\r\nContent-Type: application/x; name=\"..\\\\..\\\\evil.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "TWFu\r\n"
    "--b\r\nContent-Type: application/y; name=raw.txt\r\n\r\nas is\r\n"
    "--b--\r\n.\r\n";

TEST(SaveAttachment, DecodedAndRawBodiesStayInTheChosenFolder)
{
    std::string folder = TempFolder();
    MimeMessage* m = ParseMessage(kMessage, 0);
    ASSERT_NE(m, nullptr);
    // Each expected name is the bare last component of the name in the message; the contents are
    // the decoded "#0V%T" and "TWFu" and the raw body.
    std::string expected[] = {"up.txt", "evil.bin", "raw.txt"};
    std::string content[] = {"Cat", "Man", "as is"};
    int i = 0;
    for (MimePart* p = NextAttachment(m, nullptr); p != nullptr; p = NextAttachment(m, p), ++i) {
        // Stops before a fourth attachment would index past the two arrays.
        ASSERT_LT(i, 3);
        char path[MAX_PATH];
        ASSERT_EQ(SaveAttachmentInFolder(p, folder.c_str(), path, sizeof path), ST_OK);
        EXPECT_EQ(std::string(path), folder + "\\" + expected[i]);
        EXPECT_EQ(ReadWholeFile(path, "<missing>"), content[i]);
        // Every written file is deleted so that the folder is empty when RemoveDirectoryA runs at
        // the end.
        DeleteFileA(path);
    }
    EXPECT_EQ(i, 3);

    // A file that cannot be created is a failure, for decoded bodies too.
    std::string bad = folder + "\\no\\such\\folder\\x.bin";
    for (MimePart* p = NextAttachment(m, nullptr); p != nullptr; p = NextAttachment(m, p))
        EXPECT_EQ(SaveAttachment(p, bad.c_str()), ST_FILE_ERROR);
    EXPECT_EQ(SaveAttachment(nullptr, bad.c_str()), ST_BAD_ARGUMENT);
    ReleaseMessage(m);

    // The file forms of the decoders.
    std::string file = folder + "\\form.bin";
    // The file decoders return the count of bytes written, here 3 each, and -1 when the file
    // cannot be created or, for quoted-printable, when the input is empty.
    EXPECT_EQ(Base64DecodeToFile("TWFu", 0, file.c_str()), 3);
    EXPECT_EQ(ReadWholeFile(file, "<missing>"), "Man");
    EXPECT_EQ(QuotedPrintableDecodeToFile("a=3Db", 0, file.c_str()), 3);
    EXPECT_EQ(ReadWholeFile(file, "<missing>"), "a=b");
    EXPECT_EQ(UuDecodeToFile("#0V%T\r\n`\r\n", 0, file.c_str()), 3);
    EXPECT_EQ(ReadWholeFile(file, "<missing>"), "Cat");
    EXPECT_EQ(Base64DecodeToFile("TWFu", 0, bad.c_str()), -1);
    EXPECT_EQ(QuotedPrintableDecodeToFile("", 0, file.c_str()), -1);
    DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
}

} // namespace
