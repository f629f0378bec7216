// The composer: exact lines out, and a message with attachments read back.
#include "app/mime/message_text.h"
#include "app/mime/mime_composer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// LineSink callback: the context is the caller's vector of strings, and each written line is
// appended as one element. Returning ST_OK on every line lets the writer go on.
StatusCode Collect(void* context, const char* line)
{
    static_cast<std::vector<std::string>*>(context)->push_back(line);
    return ST_OK;
}

// Gathers the lines WriteMimeBody hands to the sink. The status is checked with EXPECT, so
// whatever lines were collected are still returned after a failure and the test goes on to compare
// them.
std::vector<std::string> Write(const MimeMessage* message)
{
    std::vector<std::string> lines;
    LineSink sink = {Collect, &lines};
    EXPECT_EQ(WriteMimeBody(message, &sink), ST_OK);
    return lines;
}

// Builds a zeroed PartInfo carrying only a charset code and its name. The name is copied with
// strcpy, so it must fit in charsetName.
PartInfo Charset(uint32_t code, const char* name)
{
    PartInfo info = {};
    info.charset = code;
    strcpy(info.charsetName, name);
    return info;
}

TEST(Composer, TextOnly)
{
    MimeMessage* m = NewComposedMessage();
    ASSERT_NE(m, nullptr);
    // Without a PartInfo no charset parameter is written. The CRLF inside the text is not split:
    // "Hello\r\nthere" comes back as a single sink line.
    ASSERT_EQ(SetComposedText(m, "Hello\r\nthere", nullptr), ST_OK);
    EXPECT_EQ(Write(m), (std::vector<std::string>{"MIME-Version: 1.0", "Content-Type: text/plain;",
                                                  "Content-Transfer-Encoding: 8bit", "", "Hello\r\nthere"}));
    // A reply to a koi8-r message: charset on a folded line, body in KOI8-R.
    PartInfo koi = Charset(CharsetKoi8r, "koi8-r");
    // The body bytes are converted, so the three input bytes come out as three different bytes,
    // and the header gains one line compared with the plain case.
    ASSERT_EQ(SetComposedText(m, "\xef\xf0\xe8", &koi), ST_OK);
    EXPECT_EQ(Write(m), (std::vector<std::string>{"MIME-Version: 1.0", "Content-Type: text/plain;",
                                                  "\tcharset=\"koi8-r\"", "Content-Transfer-Encoding: 8bit", "",
                                                  "\xd0\xd2\xc9"}));
    PartInfo utf8 = Charset(CharsetUtf8, "utf-8");
    ASSERT_EQ(SetComposedText(m, "x", &utf8), ST_OK);
    // Index 2 is the line right after "Content-Type: text/plain;", so a utf-8 charset gets no
    // folded charset line.
    EXPECT_EQ(Write(m)[2], "Content-Transfer-Encoding: 8bit");
    EXPECT_EQ(SetComposedText(m, nullptr, nullptr), ST_BAD_ARGUMENT);
    ReleaseComposedMessage(m);
}

TEST(Composer, AttachmentsGoLastAddedFirst)
{
    MimeMessage* m = NewComposedMessage();
    SetComposedText(m, "see files", nullptr);
    MimePart* a = nullptr;
    // The record pointer is kept so the attachment can be removed later. Only "a.txt" appears in
    // the output, so the directory part of the backslash path is dropped.
    ASSERT_EQ(AddAttachment(m, "abc", 3, "C:\\docs\\a.txt", &a), ST_OK);
    // A null record pointer is accepted when the caller does not need the record.
    ASSERT_EQ(AddAttachment(m, "x", 1, "b.JPG", nullptr), ST_OK);
    EXPECT_TRUE(HasAttachments(m));
    std::vector<std::string> lines = Write(m);
    ASSERT_GE(lines.size(), 20u);
    std::string boundary = lines[1].substr(lines[1].find('"') + 1);
    boundary.pop_back();
    EXPECT_EQ(lines[1], "Content-type: multipart/mixed; boundary=\"" + boundary + "\"");
    EXPECT_EQ(boundary.substr(0, 9), "boundary_");
    EXPECT_EQ(lines[3], "--" + boundary);
    EXPECT_EQ(lines[7], "see files");
    EXPECT_EQ(lines[8], "--" + boundary);
    // The last attachment added is written first. The upper-case ".JPG" still maps to image/jpeg.
    EXPECT_EQ(lines[9], "Content-type: image/jpeg; name=\"b.JPG\"");
    EXPECT_EQ(lines[10], "Content-transfer-encoding:base64");
    EXPECT_EQ(lines[11], "Content-disposition: attachment; filename=\"b.JPG\"");
    EXPECT_EQ(lines[13], "eA==");
    // ".txt" does not map to a text type here; it falls back to application/octet-stream.
    EXPECT_EQ(lines[16], "Content-type: application/octet-stream; name=\"a.txt\"");
    EXPECT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines.back(), "--" + boundary + "--");

    // Removing the first attachment takes 7 lines away (23 to 16), the size of one single-line
    // attachment block.
    EXPECT_EQ(RemoveAttachment(a), ST_OK);
    EXPECT_EQ(Write(m).size(), 16u);
    // With no data and no path the call is rejected. With no data but a path, the bytes are read
    // from that file, so an unreadable path is a server error.
    EXPECT_EQ(AddAttachment(m, nullptr, 0, nullptr, nullptr), ST_BAD_ARGUMENT);
    EXPECT_EQ(AddAttachment(m, nullptr, 0, "/no/such/file", nullptr), ST_SERVER_ERROR);
    EXPECT_EQ(RemoveAttachment(nullptr), ST_BAD_ARGUMENT);
    ReleaseComposedMessage(m);
}

TEST(Composer, AttachmentReadFromAFile)
{
    const char* path = "composer_test_attachment.bin";
    // The contents hold a NUL, a 0xff byte and CRLF. sizeof minus one drops only the literal's own
    // terminator.
    const char contents[] = "file\0bytes\xff\r\n";
    FILE* file = fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(contents, 1, sizeof contents - 1, file), sizeof contents - 1);
    fclose(file);

    MimeMessage* m = NewComposedMessage();
    SetComposedText(m, "see file", nullptr);
    MimePart* record = nullptr;
    ASSERT_EQ(AddAttachment(m, nullptr, 0, path, &record), ST_OK);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->fileName, path);
    std::vector<std::string> lines = Write(m);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[9], "Content-type: application/octet-stream; name=\"composer_test_attachment.bin\"");
    EXPECT_EQ(lines[13], "ZmlsZQBieXRlc/8NCg==");  // every byte, the NUL included

    // An empty file is not attached.
    file = fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    // A zero-length file fails. The checks below show the list still holds just the earlier
    // record.
    EXPECT_EQ(AddAttachment(m, nullptr, 0, path, nullptr), ST_SERVER_ERROR);
    EXPECT_EQ(m->attachments, record);
    EXPECT_EQ(record->next, nullptr);
    remove(path);
    ReleaseComposedMessage(m);
}

TEST(Composer, BoundaryShape)
{
    // For seeds 1 to 199 the boundary is "boundary_", three letters from A to Y, then 15 digits: 9
    // + 3 + 15 = 27 characters.
    for (unsigned seed = 1; seed < 200; ++seed) {
        char b[64];
        MakeBoundary(b, sizeof b, seed);
        ASSERT_EQ(strncmp(b, "boundary_", 9), 0);
        for (int i = 9; i < 12; ++i)
            ASSERT_TRUE(b[i] >= 'A' && b[i] <= 'Y') << b;
        // Three numbers of 5 digits each.
        ASSERT_EQ(strlen(b), 12u + 15u) << b;
        ASSERT_EQ(strspn(b + 12, "0123456789"), 15u) << b;
    }
}

TEST(Composer, RoundTripThroughTheParser)
{
    // Because 131 is odd, (i * 131 + 7) & 0xFF runs through all 256 byte values in every 256
    // consecutive indexes. For example, i = 0 gives 7 and i = 1 gives 138.
    std::string one(5000, '\0');
    for (size_t i = 0; i < one.size(); ++i)
        one[i] = char((i * 131 + 7) & 0xFF);
    std::string two = "short\r\nfile\r\n";
    MimeMessage* m = NewComposedMessage();
    SetComposedText(m, "The text.\r\nSecond line.", nullptr);
    ASSERT_EQ(AddAttachment(m, one.data(), one.size(), "dir/one.bin", nullptr), ST_OK);
    ASSERT_EQ(AddAttachment(m, two.data(), two.size(), "two.txt", nullptr), ST_OK);
    // The composed lines are wrapped as a POP3 reply: a "+OK" status line, a few headers, every
    // line ended with CRLF, and a closing "." line.
    std::string wire = "+OK\r\nFrom: a@example.org\r\nSubject: files\r\n";
    for (const std::string& line : Write(m))
        wire += line + "\r\n";
    wire += ".\r\n";
    ReleaseComposedMessage(m);

    MimeMessage* parsed = ParseMessage(wire.data(), wire.size());
    ASSERT_NE(parsed, nullptr);
    char* text = nullptr;
    ASSERT_EQ(GetMessageTextWith(parsed, WantPlainText, PortableCodePage(), &text, nullptr), ST_OK);
    EXPECT_STREQ(text, "The text.\r\nSecond line.");
    free(text);
    std::vector<std::string> files;
    std::vector<std::string> names;
    for (MimePart* p = NextAttachment(parsed, nullptr); p != nullptr; p = NextAttachment(parsed, p)) {
        unsigned char* bytes = nullptr;
        size_t count = 0;
        ASSERT_EQ(DecodeAttachment(p, &bytes, &count), ST_OK);
        files.emplace_back(reinterpret_cast<char*>(bytes), count);
        free(bytes);
        char name[64];
        names.push_back(GetAttachmentName(p, name, sizeof name));
    }
    ASSERT_EQ(files.size(), 2u);
    // The parser lists the attachments in the order they were written, last added first, and gives
    // back "dir/one.bin" as "one.bin".
    EXPECT_EQ(names, (std::vector<std::string>{"two.txt", "one.bin"}));
    EXPECT_EQ(files[0], two);
    EXPECT_EQ(files[1], one);
    ReleaseMessage(parsed);
}

} // namespace
