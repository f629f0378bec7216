// ShowMessage: both texts come from the string table, the text is formatted
// with the arguments and cut at 1023 characters, and the style is passed on.
#include "common/message_box.h"

#include <string>

#include "app/resources/resource_ids.h"
#include "settings_test_support.h"

using namespace settings_test;

namespace {

TEST(MessageBoxTest, TextsFromTheStringTable)
{
    MessageCapture capture;
    EXPECT_EQ(ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_PROFILE_LOAD_FAILED,
                          "C:\\a.pwpf", 11),
              IDOK);
    EXPECT_EQ(ShowMessage(nullptr, MB_YESNO, IDS_TITLE_CONFIRMATION, IDS_TITLE_PIGEONWATCH), IDOK);
    std::string longPath(2000, 'x');
    ShowMessage(nullptr, MB_OK, IDS_TITLE_PIGEONWATCH, IDS_PROFILE_IS_ACTIVE, longPath.c_str());
    ASSERT_EQ(capture.Shown().size(), 3u);
    EXPECT_EQ(capture.Shown()[0].title, "Error");
    EXPECT_EQ(capture.Shown()[0].text, "Failed to load file \"C:\\a.pwpf\" (11)");
    EXPECT_EQ(capture.Shown()[0].style, static_cast<unsigned>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(capture.Shown()[1].title, "Confirmation");
    EXPECT_EQ(capture.Shown()[1].text, "Pigeonwatch");
    EXPECT_EQ(capture.Shown()[2].text.size(), 1023u);
    EXPECT_EQ(capture.Shown()[2].text.substr(0, 10), "Profile \"x");
}

}  // namespace
