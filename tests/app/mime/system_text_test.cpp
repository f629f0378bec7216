// Display text with the system's ANSI code page.
#include "app/mime/html_text.h"
#include "app/mime/message_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// What the system makes of one UTF-16 character.
std::string Ansi(WCHAR c)
{
    char out[8] = "";
    int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, out, sizeof out, nullptr, nullptr);
    return std::string(out, n > 0 ? size_t(n) : 0);
}

TEST(SystemText, ReferencesAndUtf8UseTheAnsiCodePage)
{
    char html[] = "&#169;&#1087;";
    HtmlToText(html, sizeof html, html, 0);
    EXPECT_EQ(std::string(html), Ansi(169) + Ansi(1087));

    std::string message =
        "+OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "Y2Fmw6kg0L8=\r\n.\r\n";  // "cafe" with e acute, a blank and Cyrillic pe
    MimeMessage* m = ParseMessage(message.data(), message.size());
    char* text = nullptr;
    ASSERT_EQ(GetMessageText(m, WantPlainText, &text, nullptr), ST_OK);
    EXPECT_EQ(std::string(text), "caf" + Ansi(0xE9) + " " + Ansi(0x43F));
    free(text);
    ReleaseMessage(m);
}

} // namespace
