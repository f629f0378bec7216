// Lines of a registry dump: the written forms, escapes both ways, the value
// line parser's refusals, key lines, the header checks and the confinement of
// sections to the imported key.
#include "app/settings/registry_text_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends one value line to a zeroed buffer, copies the text out and frees the buffer. If nothing
// was appended the data pointer stays null, which gives an empty string.
std::string ValueLine(const char* name, RegTextType type, const std::vector<uint8_t>& data)
{
    RegTextBuffer buffer{};
    AppendValueLine(&buffer, name, type, data.data(), data.size());
    std::string out = buffer.data != nullptr ? buffer.data : "";
    RegTextFree(&buffer);
    return out;
}

// Returns the text including its terminating zero, the form in which text values are stored. The
// parser also returns that zero, as the rule cases show with {'x', 0}.
std::vector<uint8_t> Bytes(const char* text)
{
    return std::vector<uint8_t>(text, text + strlen(text) + 1);
}

TEST(RegistryTextFormat, WritesEachStoredType)
{
    // A DWORD is written as eight hex digits from four little-endian bytes, so {1,0,0,0} gives
    // 00000001.
    EXPECT_EQ(ValueLine("Enabled", RT_DWORD, {1, 0, 0, 0}), "\"Enabled\"=dword:00000001\r\n");
    EXPECT_EQ(ValueLine("Check On Start", RT_BINARY, {1}), "\"Check On Start\"=hex:01\r\n");
    EXPECT_EQ(ValueLine("ChkPswd", RT_BINARY, {0x16, 0x14, 0x26, 0x24, 0x36, 0x34}),
              "\"ChkPswd\"=hex:16,14,26,24,36,34\r\n");
    EXPECT_EQ(ValueLine("Empty", RT_BINARY, {}), "\"Empty\"=hex:\r\n");
    // Text loses its trailing zero, and each backslash and quote is escaped with a backslash.
    EXPECT_EQ(ValueLine("MailClnt", RT_TEXT, Bytes("\"C:\\Mail\\run.exe\" /x")),
              "\"MailClnt\"=\"\\\"C:\\\\Mail\\\\run.exe\\\" /x\"\r\n");
    EXPECT_EQ(ValueLine("", RT_TEXT, Bytes("")), "\"\"=\"\"\r\n");
    // A type that is neither text, DWORD nor binary is written as its name and "=" with no data.
    EXPECT_EQ(ValueLine("Multi", RT_OTHER, {1, 2}), "\"Multi\"=\r\n");

    RegTextBuffer key{};
    AppendKeyLine(&key, "HKEY_CURRENT_USER", "Software\\Brindor\\Pigeonwatch\\Home");
    EXPECT_STREQ(key.data, "[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch\\Home]\r\n");
    RegTextFree(&key);
}

TEST(RegistryTextFormat, ValueLinesRoundTrip)
{
    // i * 7 is truncated to a byte, so the 300 bytes cover many values. All of them stay on one
    // line, so 300 bytes give exactly 299 commas.
    std::vector<uint8_t> block(300);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    struct Case {
        const char* name;
        RegTextType type;
        std::vector<uint8_t> data;
    } cases[] = {
        {"Path \"quoted\" \\ here", RT_TEXT, Bytes("\"C:\\Program Files\\x\" \\\\server\\share \"")},
        {"Count", RT_DWORD, {0x2a, 0x00, 0xff, 0x80}},
        {"Block", RT_BINARY, block},
    };
    for (const Case& c : cases) {
        std::string line = ValueLine(c.name, c.type, c.data);
        if (c.type == RT_BINARY) {
            EXPECT_EQ(std::count(line.begin(), line.end(), ','), 299);
        }
        // The parser takes a line without its CR LF, which is how the importer hands lines over.
        line.resize(line.size() - 2);  // the CR LF
        RegValue value{};
        ASSERT_TRUE(ParseValueLine(line.c_str(), &value)) << line;
        EXPECT_STREQ(value.name, c.name);
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(std::vector<uint8_t>(value.data, value.data + value.size), c.data);
        RegValueFree(&value);
    }
}

TEST(RegistryTextFormat, ParserRules)
{
    struct Case {
        const char* line;
        bool accepted;
        RegTextType type;
        std::vector<uint8_t> data;
    } cases[] = {
        {"\"a\" \t= \t\"x\"", true, RT_TEXT, {'x', 0}},
        {"\"a\"=HEX:0A,Ff;7e", true, RT_BINARY, {0x0a, 0xff, 0x7e}},
        {"\"a\"=Dword:7FfFfFfF", true, RT_DWORD, {0xff, 0xff, 0xff, 0x7f}},
        {"\"a\"=hex:", true, RT_BINARY, {}},
        {"\"a\"=hex:0g", false, RT_OTHER, {}},
        {"\"a\"=hex:01,0", true, RT_BINARY, {0x01}},
        {"\"a\"=dword:", false, RT_OTHER, {}},
        {"\"a\"=dword:12x", false, RT_OTHER, {}},
        {"\"a\"=\"unterminated", false, RT_OTHER, {}},
        {"\"a\\n\"=\"x\"", false, RT_OTHER, {}},   // only \\ and \" are escapes
        {"\"a\"=\"x\\t\"", false, RT_OTHER, {}},
        {"\"a\" \"x\"", false, RT_OTHER, {}},      // no "="
        {"\"a\"=other", false, RT_OTHER, {}},
        {"\"a\"=", false, RT_OTHER, {}},
    };
    // The cases show the parser's rules. Blanks and tabs around "=" are allowed. The type words
    // match in any case, and so do hex digits. Text after ";" is ignored. A trailing lone digit is
    // dropped, so "01,0" gives {0x01}. A DWORD is stored little-endian, so 7FFFFFFF gives ff ff ff
    // 7f. A refused line must leave name null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RegValue value{};
        ASSERT_EQ(ParseValueLine(c.line, &value), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(value.name, nullptr);
            continue;
        }
        EXPECT_STREQ(value.name, "a");
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(std::vector<uint8_t>(value.data, value.data + value.size), c.data);
        RegValueFree(&value);
    }
}

TEST(RegistryTextFormat, KeyLines)
{
    int root = -1;
    const char* path = nullptr;
    size_t length = 0;
    // Root names match in any case; HKEY_LOCAL_MACHINE gives 2 and HKEY_USERS gives 3. The path
    // runs from after the root's backslash up to the last "]", so "]" and ";" before it stay in
    // the path.
    ASSERT_TRUE(ParseKeyLine("[hkey_local_machine\\Software\\X] ; note ]", &root, &path, &length));
    EXPECT_EQ(root, 2);
    EXPECT_EQ(std::string(path, length), "Software\\X] ; note ");  // up to the last "]"
    ASSERT_TRUE(ParseKeyLine("[HKEY_USERS\\.DEFAULT]", &root, &path, &length));
    EXPECT_EQ(root, 3);
    EXPECT_EQ(std::string(path, length), ".DEFAULT");
    // A line without a closing "]" is refused, and so is HKEY_CURRENT_CONFIG, which this parser
    // does not accept as a root.
    EXPECT_FALSE(ParseKeyLine("[HKEY_CURRENT_USER\\Software", &root, &path, &length));
    EXPECT_FALSE(ParseKeyLine("[HKEY_CURRENT_CONFIG\\Software]", &root, &path, &length));
}

TEST(RegistryTextFormat, HeaderChecks)
{
    const char* store = "Software\\Brindor\\Pigeonwatch";
    const char* good = "<PIGEONWATCH6>\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]\r\n";
    // The header must match exactly, case included, followed by a blank line and a key line naming
    // the given root and store. With all three expectations null, a REGEDIT4 header and any key
    // line pass. A header with no key line after it fails.
    EXPECT_TRUE(CheckDumpHeader(good, "<PIGEONWATCH6>", "HKEY_CURRENT_USER", store));
    EXPECT_TRUE(CheckDumpHeader("REGEDIT4\r\n\r\n[X\\Y]", nullptr, nullptr, nullptr));
    EXPECT_FALSE(CheckDumpHeader("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]",
                                 "<PIGEONWATCH6>", "HKEY_CURRENT_USER", store));
    EXPECT_FALSE(CheckDumpHeader("<pigeonwatch6>\r\n\r\n[HKEY_CURRENT_USER\\Software\\Brindor\\Pigeonwatch]",
                                 "<PIGEONWATCH6>", "HKEY_CURRENT_USER", store));
    EXPECT_FALSE(CheckDumpHeader("<PIGEONWATCH6>\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft]",
                                 "<PIGEONWATCH6>", "HKEY_CURRENT_USER", store));
    EXPECT_FALSE(CheckDumpHeader("<PIGEONWATCH6>\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Brindor\\Pigeonwatch]",
                                 "<PIGEONWATCH6>", "HKEY_CURRENT_USER", store));
    EXPECT_FALSE(CheckDumpHeader("<PIGEONWATCH6>\r\n", "<PIGEONWATCH6>", "HKEY_CURRENT_USER", store));
}

TEST(RegistryTextFormat, SectionsConfinedToTheKey)
{
    const char* store = "Software\\Brindor\\Pigeonwatch";
    // Matching ignores case, but the path must equal the store or continue with a backslash. So a
    // longer name such as PigeonwatchX fails, and so does the parent key or an empty path.
    auto within = [&](const char* path) { return PathWithin(path, strlen(path), store); };
    EXPECT_TRUE(within("Software\\Brindor\\Pigeonwatch"));
    EXPECT_TRUE(within("software\\brindor\\pigeonwatch\\Home\\MsgBox"));
    EXPECT_FALSE(within("Software\\Brindor\\PigeonwatchX"));
    EXPECT_FALSE(within("Software\\Brindor"));
    EXPECT_FALSE(within("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    EXPECT_FALSE(within(""));
}

}  // namespace
