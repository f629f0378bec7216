// Reading numbers and texts from dialog controls, on a real dialog.
#include "app/ui/dialog_helpers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "app/resources/resource_ids.h"
#include "support/dialog_driver.h"

namespace {

// Returns TRUE only for WM_INITDIALOG, so focus goes to the first control. Every other message is
// left to the system's default dialog handling, which is all the tests need from a template that
// only has to exist.
INT_PTR CALLBACK Passive(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// The lines-to-read template, opened modeless: its edit 1301 is the field.
class DialogHelpers : public testing::Test {
protected:
    void SetUp() override
    {
        dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_LINES_TO_READ), nullptr,
                                     Passive, 0);
        ASSERT_NE(nullptr, dialog_);
        // A limit of 0 lifts any length limit on the edit. Ten-digit inputs such as "4294967296"
        // then reach GetInt whole instead of being cut short.
        SendDlgItemMessageA(dialog_, IDC_LINES_COUNT, EM_LIMITTEXT, 0, 0);
        // The field takes any text here, so that non-numbers can be entered.
        LONG_PTR style = GetWindowLongPtrA(GetDlgItem(dialog_, IDC_LINES_COUNT), GWL_STYLE);
        SetWindowLongPtrA(GetDlgItem(dialog_, IDC_LINES_COUNT), GWL_STYLE, style & ~ES_NUMBER);
    }
    void TearDown() override { DestroyWindow(dialog_); }
    HWND dialog_ = nullptr;
};

// Each case gets a fresh MessageRecorder, so only that call's boxes are counted. An accepted text
// clamps into the limits and shows nothing. A rejected one, whether empty, non-numeric, negative
// or above 32 bits, leaves the value untouched and shows exactly one "Error" box.
TEST_F(DialogHelpers, GetIntReadsLimitsAndRejects)
{
    struct Case {
        const char* text;
        uint32_t minimum, maximum;
        int result;
        uint32_t value;  // expected; 77 is the value before the call
    } cases[] = {
        {"12", 0, 0, 0, 12},
        {" 12 ", 0, 0, 0, 12},
        {"0", 1, 0, 0, 1},          // raised to the minimum
        {"50", 0, 20, 0, 20},       // lowered to the maximum
        {"50", 1, 20, 0, 20},
        {"7", 10, 5, 0, 7},         // limits the wrong way round: as it is
        {"4294967295", 0, 0, 0, 4294967295u},
        {"", 0, 0, -1, 77},
        {"abc", 0, 0, -1, 77},
        {"12x", 0, 0, -1, 77},
        {"-3", 0, 0, -1, 77},
        {"4294967296", 0, 0, -1, 77},  // does not fit 32 bits
    };
    for (const Case& c : cases) {
        MessageRecorder messages;
        SetText(dialog_, IDC_LINES_COUNT, c.text);
        uint32_t value = 77;
        EXPECT_EQ(c.result, GetInt(dialog_, IDC_LINES_COUNT, &value, c.minimum, c.maximum)) << c.text;
        EXPECT_EQ(c.value, value) << c.text;
        auto shown = messages.Messages();
        if (c.result == 0) {
            EXPECT_TRUE(shown.empty()) << c.text;
        } else {
            ASSERT_EQ(1u, shown.size()) << c.text;
            EXPECT_EQ("Error", shown[0].title);
            EXPECT_EQ("GetInt -- Not correct value", shown[0].text);
        }
    }
}

// The pointer passed in already holds a strdup'd string, and the call replaces it with the
// control's text.
TEST_F(DialogHelpers, GetTextAllocReplacesTheOldText)
{
    char* text = strdup("old");
    SetText(dialog_, IDC_LINES_COUNT, "new text");
    ASSERT_EQ(ST_OK, GetTextAlloc(dialog_, IDC_LINES_COUNT, &text));
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("new text", text);

    SetText(dialog_, IDC_LINES_COUNT, "");
    ASSERT_EQ(ST_OK, GetTextAlloc(dialog_, IDC_LINES_COUNT, &text));
    // An empty control yields nullptr, not an empty string.
    EXPECT_EQ(nullptr, text);

    SetWindowTextA(dialog_, "dialog title");
    // Id 0 reads the dialog window's own text, here its title.
    ASSERT_EQ(ST_OK, GetTextAlloc(dialog_, 0, &text));
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("dialog title", text);
    free(text);
}

// The comparison is case-sensitive. A null expectation matches only an empty control, just as ""
// does.
TEST_F(DialogHelpers, TextEqualsComparesExactlyWithNullAsEmpty)
{
    SetText(dialog_, IDC_LINES_COUNT, "Abc");
    EXPECT_EQ(1, TextEquals(dialog_, IDC_LINES_COUNT, "Abc"));
    EXPECT_EQ(0, TextEquals(dialog_, IDC_LINES_COUNT, "abc"));
    EXPECT_EQ(0, TextEquals(dialog_, IDC_LINES_COUNT, nullptr));
    SetText(dialog_, IDC_LINES_COUNT, "");
    EXPECT_EQ(1, TextEquals(dialog_, IDC_LINES_COUNT, nullptr));
    EXPECT_EQ(1, TextEquals(dialog_, IDC_LINES_COUNT, ""));
}

}  // namespace
