// The page a received HTML mail becomes for the web browser: no script, no
// remote reference, the Internet zone and a content security policy; text,
// inline styles, data: pictures and plain links stay.
#include "app/send/browser_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Runs MakeBrowserPage and returns exactly length bytes of the page, or an empty string when no
// page came back. A status other than ST_OK fails the test, but whatever came back is still
// returned. The buffer is released here with free.
std::string Page(const std::string& html, const char* charset = nullptr)
{
    char* page = nullptr;
    size_t length = 0;
    EXPECT_EQ(MakeBrowserPage(html.data(), html.size(), charset, &page, &length), ST_OK);
    std::string out(page != nullptr ? page : "", length);
    free(page);
    return out;
}

// The page without the head it always gets.
std::string Body(const std::string& html)
{
    const std::string page = Page(html);
    // The head's last tag ends with 'none'"> and a CRLF, a marker 10 characters long, so the body
    // starts at + 10. The earlier 'none' of default-src is followed by a semicolon, so it does not
    // match.
    const size_t at = page.find("'none'\">\r\n");
    return at == std::string::npos ? "<no head>" : page.substr(at + 10);
}

TEST(BrowserPage, BeginsWithTheInternetZoneThePolicyAndTheCharset)
{
    const std::string page = Page("<p>Hi</p>", "windows-1252");
    // rfind with a start of 0 can only match at position 0, so this checks that the page begins
    // with the zone comment.
    EXPECT_EQ(page.rfind("<!-- saved from url=(0014)about:internet -->\r\n", 0), 0u) << page;
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:;"),
              std::string::npos);
    EXPECT_NE(page.find("charset=windows-1252\">"), std::string::npos);
    // The mail's own markup follows the head unchanged when it holds nothing to remove.
    EXPECT_NE(page.find("<p>Hi</p>"), std::string::npos);
    // A charset that is no plain name is left out.
    EXPECT_EQ(Page("x", "a\"><script>").find("<script>"), std::string::npos);
}

// In the nested case the tag opened by <scr runs to the first > and is dropped, so x stays as text
// and the leftover ipt> stays text rather than forming a new script tag.
TEST(BrowserPage, ActiveContentAndRemoteReferencesGo)
{
    // Each case is checked by its body alone. Event attributes go in any letter case, and kept
    // attribute values are rewritten in double quotes with inner quotes as &quot;. http, mailto
    // and # links stay, while javascript (even split by a character reference after a leading
    // blank), data and relative hrefs are dropped, though data: picture sources stay. A tag cut
    // off by the end of input goes, and a lone < becomes &lt; while & and > stay.
    struct Case {
        const char* html;
        const char* kept;
    } cases[] = {
        {"a<script>alert(1)</script>b", "ab"},
        {"a<SCRIPT type=text/javascript>x</sCrIpT >b", "ab"},
        {"a<script>never closed", "a"},
        {"<scr<script>x</script>ipt>y", "xipt>y"},
        {"<p onclick=\"x()\" ONMOUSEOVER=y title=t>p</p>", "<p title=\"t\">p</p>"},
        {"<img/src=x/onerror=alert(1)>", "<img>"},
        {"<a href=\"javascript:alert(1)\">l</a>", "<a>l</a>"},
        {"<a href=\" jav&#x09;ascript:alert(1)\">l</a>", "<a>l</a>"},
        {"<a href=\"http://example.com/\">l</a>", "<a href=\"http://example.com/\">l</a>"},
        {"<a href='mailto:a@b.c'>m</a><a href=#top>t</a>", "<a href=\"mailto:a@b.c\">m</a><a href=\"#top\">t</a>"},
        {"<a href=\"data:text/html,<script>x</script>\">d</a>", "<a>d</a>"},
        {"<a href=\"relative/page.htm\">r</a>", "<a>r</a>"},
        {"<img src=\"http://tracker.example/p.gif\" alt=\"pic\">", "<img alt=\"pic\">"},
        {"<img src=\"//tracker.example/p.gif\">", "<img>"},
        {"<img src=\"cid:part1\">", "<img>"},
        {"<img src=\"data:image/png;base64,iVBORw0KGgo=\">", "<img src=\"data:image/png;base64,iVBORw0KGgo=\">"},
        {"<body background=\"http://x/y.jpg\">t</body>", "<body>t</body>"},
        {"<meta http-equiv=\"refresh\" content=\"0;url=http://x/\">t", "t"},
        {"<iframe src=\"http://x/\">fallback</iframe>t", "t"},
        {"<frameset><frame src=\"http://x/\"></frameset><noframes>alt</noframes>", "alt"},
        {"<object data=\"x.swf\"><embed src=\"x.swf\">inner</object>", "inner"},
        {"<link rel=stylesheet href=\"http://x/s.css\"><base href=\"http://x/\">t", "t"},
        {"<!--[if IE]><script>x</script><![endif]-->t", "t"},
        {"<?xml-stylesheet href=\"http://x/s.xsl\"?><!DOCTYPE html>t", "t"},
        {"<form action=\"http://x/\"><input formaction=\"http://x/\" name=q></form>",
         "<form><input name=\"q\"></form>"},
        {"<svg><a xlink:href=\"javascript:x\">s</a><set attributeName=href to=\"javascript:x\"/>"
         "<image href=\"http://x/y.png\"/></svg>",
         "<svg><a>s</a><image></svg>"},
        {"<div folder=\"javascript:x\" data-x=\"vbscript:y\">d</div>", "<div>d</div>"},
        {"<img src=x onerror=alert(1)", ""},  // a tag the input ends in goes
        {"a < b & c > d", "a &lt; b & c > d"},
        {"<p title='say \"hi\"'>q</p>", "<p title=\"say &quot;hi&quot;\">q</p>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.html), c.kept) << c.html;
}

TEST(BrowserPage, InlineStylesStayUnlessTheyRunCodeOrReachOut)
{
    // A style attribute that loads anything remote or runs an expression is removed whole, not
    // just its bad declaration, and so are hidden spellings: a comment inside the keyword, a
    // backslash escape, a character reference. A style block goes whole when it imports or loads
    // anything remote, or when it sits inside svg and holds markup.
    struct Case {
        const char* html;
        const char* kept;
    } cases[] = {
        {"<p style=\"color: red; font-weight: bold\">s</p>", "<p style=\"color: red; font-weight: bold\">s</p>"},
        {"<p style=\"background: url(data:image/png;base64,AAAA)\">s</p>",
         "<p style=\"background: url(data:image/png;base64,AAAA)\">s</p>"},
        {"<p style=\"background: url('http://x/t.gif')\">s</p>", "<p>s</p>"},
        {"<p style=\"width: expression(alert(1))\">s</p>", "<p>s</p>"},
        {"<p style=\"width: exp/**/ression(alert(1))\">s</p>", "<p>s</p>"},
        {"<p style=\"width: ex\\70 ression(alert(1))\">s</p>", "<p>s</p>"},
        {"<p style=\"behavior: url(x.htc)\">s</p>", "<p>s</p>"},
        {"<p style=\"background: u&#114;l(http://x/)\">s</p>", "<p>s</p>"},
        {"<p style=\"background-image: -webkit-image-set('http://x/a.png' 1x)\">s</p>", "<p>s</p>"},
        {"<style>p { color: blue }</style>t", "<style>p { color: blue }</style>t"},
        {"<style>@import 'http://x/s.css';</style>t", "t"},
        {"<style>p { background: url(http://x/b.gif) }</style>t", "t"},
        {"<svg><style><img src=x onerror=alert(1)></style></svg>", "<svg></svg>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.html), c.kept) << c.html;
}

TEST(BrowserPage, EmptyAndBadArguments)
{
    // An empty mail still gets the head, so Body finds its marker and returns an empty body rather
    // than <no head>.
    EXPECT_EQ(Body(""), "");
    char* page = nullptr;
    // A null html with a nonzero length, or no place for the page pointer, is refused as a bad
    // argument.
    EXPECT_EQ(MakeBrowserPage(nullptr, 3, nullptr, &page, nullptr), ST_BAD_ARGUMENT);
    EXPECT_EQ(MakeBrowserPage("x", 1, nullptr, nullptr, nullptr), ST_BAD_ARGUMENT);
}

}  // namespace
