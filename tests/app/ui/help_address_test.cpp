// help_address_test.cpp: the help's anchors and the file: URLs that open the
// help file at them.
#include "app/ui/help_address.h"

#include <gtest/gtest.h>

namespace {

TEST(HelpAddress, AnchorsAndFileUrls)
{
    EXPECT_EQ(HelpTopicAnchor(0x20301), "topic-20301");
    EXPECT_EQ(HelpTopicAnchor(0), "topic-0");
    struct Case { const char* path; const char* anchor; const char* url; } cases[] = {
        {"C:\\Program Files\\Pigeonwatch\\Pigeonwatch.html", "contents",
         "file:///C:/Program%20Files/Pigeonwatch/Pigeonwatch.html#contents"},
        {"D:\\Apps\\Mail\\Pigeonwatch.html", "topic-20400", "file:///D:/Apps/Mail/Pigeonwatch.html#topic-20400"},
        // A network folder keeps its server; characters a URL reserves, and
        // the bytes of a name in UTF-8, are escaped.
        {"\\\\server\\apps\\Pigeonwatch.html", "topic-0", "file://server/apps/Pigeonwatch.html#topic-0"},
        {"C:\\100% #1 (tools)\\Pigeonwatch.html", "", "file:///C:/100%25%20%231%20%28tools%29/Pigeonwatch.html"},
        {"C:\\B\xC3\xBCro\\Pigeonwatch.html", "contents", "file:///C:/B%C3%BCro/Pigeonwatch.html#contents"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpFileUrl(c.path, c.anchor), c.url) << c.path;
}

}  // namespace
