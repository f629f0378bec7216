// The stored form of the result window's font: what is written, what reads
// back, and the texts that name no font (the windows keep their own).
#include "app/ui/font_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each text takes the four numbers in field order, separated by spaces, and then '>' with the
// face, which ends the text.
TEST(FontText, WritesAndReadsBack)
{
    FontDescription font{-13, 700, 1, 204, "Tahoma"};
    char text[74];
    FormatFontText(font, text, sizeof text);
    EXPECT_STREQ(text, "-13 700 1 204 >Tahoma");
    FontDescription read;
    ASSERT_TRUE(ParseFontText(text, &read));
    EXPECT_EQ(read.height, -13);
    EXPECT_EQ(read.weight, 700);
    EXPECT_EQ(read.italic, 1);
    EXPECT_EQ(read.charSet, 204);
    EXPECT_STREQ(read.face, "Tahoma");
}

TEST(FontText, AFontWithoutAFaceIsStoredAsNoFont)
{
    FontDescription font{-11, 400, 0, 0, ""};
    char text[74];
    FormatFontText(font, text, sizeof text);
    // A faceless font still gets one byte after '>', and that text, like one that ends in a bare
    // '>', reads back as no font.
    EXPECT_STREQ(text, "-11 400 0 0 >\xFF");
    FontDescription read;
    EXPECT_FALSE(ParseFontText(text, &read));
}

TEST(FontText, TextsThatNameNoFont)
{
    // Each text lacks one part: everything, the face, the fourth number, a numeric height, or the
    // face after '>'.
    for (const char* text : {"", "-13 400 0 0", "-13 400 0 >Arial", "x 400 0 0 >Arial", "-13 400 0 0 >"}) {
        // Non-zero starting values show that a failed parse clears the output instead of leaving
        // it as it was.
        FontDescription read{1, 2, 3, 4, "x"};
        EXPECT_FALSE(ParseFontText(text, &read)) << text;
        EXPECT_EQ(read.height, 0) << text;
        EXPECT_STREQ(read.face, "") << text;
    }
    // With both pointers null the call still just reports no font.
    EXPECT_FALSE(ParseFontText(nullptr, nullptr));
}

TEST(FontText, LongFaceNamesAreCutAndTheTextFitsItsField)
{
    const std::string face(40, 'F');
    FontDescription read;
    // A 40-character face is longer than kFontFaceMax, yet the text parses and the face keeps
    // exactly kFontFaceMax characters.
    ASSERT_TRUE(ParseFontText(("-13 400 0 0 >" + face).c_str(), &read));
    EXPECT_EQ(strlen(read.face), kFontFaceMax);

    // The longest description fits the stored field whole.
    FontDescription font{-2147483647, 1000, 1, 255, {}};
    // Extreme numbers and a face filled to kFontFaceMax give the longest text; the face's
    // terminator comes from the {} that zeroed the array.
    memset(font.face, 'G', kFontFaceMax);
    char text[74];
    FormatFontText(font, text, sizeof text);
    // A successful parse with equal height and face shows that nothing was cut off in the 74-byte
    // buffer.
    ASSERT_TRUE(ParseFontText(text, &read)) << text;
    EXPECT_EQ(read.height, font.height);
    EXPECT_STREQ(read.face, font.face);
}

}  // namespace
