// The schedule editor, worked through its controls.
#include "app/ui/schedule_editor.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/resources/resource_ids.h"
#include "support/dialog_driver.h"

namespace {

using Strings = std::vector<std::string>;

// Opens the editor on schedule (on its own thread) and hands the dialog to the test.
class ScheduleEditor : public testing::Test {
protected:
    // Runs EditSchedule on schedule_ in a DialogThread and returns the window titled "Schedule";
    // the tests check it for null before they use it.
    HWND Open()
    {
        thread_ = std::make_unique<DialogThread>([this] { EditSchedule(nullptr, schedule_); });
        return thread_->WaitForWindow("Schedule");
    }
    // Joining the thread after the click means the dialog has ended, so schedule_ holds what OK or
    // Cancel left in it when the test reads it.
    void Close(HWND dialog, int button)
    {
        Click(dialog, button);
        ASSERT_TRUE(thread_->Join());
    }
    void AddTime(HWND dialog, int hour, int minute)
    {
        SendDlgItemMessageA(dialog, IDC_SCHED_HOUR, CB_SETCURSEL, hour, 0);
        // The minute list has 12 entries in 5-minute steps, so the index is minute / 5: 30 selects
        // 6 and 55 selects 11.
        SendDlgItemMessageA(dialog, IDC_SCHED_MINUTE, CB_SETCURSEL, minute / 5, 0);
        Click(dialog, IDC_SCHED_ADD);
    }
    // Word 0 has one bit per 5-minute box, bit k for IDC_SCHED_MINUTE_FIRST + k; word 1 + hour has
    // bit minute / 5 for each listed time of that hour, so 14:15 is bit 3 of word 15.
    uint16_t schedule_[kScheduleWords] = {};
    std::unique_ptr<DialogThread> thread_;
};

TEST_F(ScheduleEditor, OpensWithTheScheduleShown)
{
    schedule_[0] = (1 << 0) | (1 << 11);
    schedule_[1 + 14] = 1 << 3;  // 14:15
    schedule_[1 + 9] = 1 << 6;   // 09:30
    schedule_[1 + 0] = 1 << 0;   // 00:00
    HWND dialog = Open();
    ASSERT_NE(nullptr, dialog);
    // There are 24 hours and 12 five-minute steps, and both lists open on their first entry.
    EXPECT_EQ(24, SendDlgItemMessageA(dialog, IDC_SCHED_HOUR, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(12, SendDlgItemMessageA(dialog, IDC_SCHED_MINUTE, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(0, SendDlgItemMessageA(dialog, IDC_SCHED_HOUR, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(0, SendDlgItemMessageA(dialog, IDC_SCHED_MINUTE, CB_GETCURSEL, 0, 0));
    for (int k = 0; k < 12; k++)
        EXPECT_EQ(k == 0 || k == 11, IsChecked(dialog, IDC_SCHED_MINUTE_FIRST + k)) << k;
    // The times come out sorted, not in the order their bits were set.
    EXPECT_EQ((Strings{"00:00", "09:30", "14:15"}), ListBoxTexts(dialog, IDC_SCHED_TIMES));
    Close(dialog, IDOK);
    uint16_t expected[kScheduleWords] = {};
    expected[0] = (1 << 0) | (1 << 11);
    expected[1 + 14] = 1 << 3;
    expected[1 + 9] = 1 << 6;
    expected[1 + 0] = 1 << 0;
    EXPECT_EQ(0, memcmp(expected, schedule_, sizeof expected));
}

TEST_F(ScheduleEditor, OkStoresBoxesAndTimesWithoutDuplicates)
{
    HWND dialog = Open();
    ASSERT_NE(nullptr, dialog);
    AddTime(dialog, 9, 30);
    AddTime(dialog, 9, 0);
    AddTime(dialog, 9, 30);  // already there: one entry stays
    EXPECT_EQ((Strings{"09:00", "09:30"}), ListBoxTexts(dialog, IDC_SCHED_TIMES));
    SetChecked(dialog, IDC_SCHED_MINUTE_FIRST + 0, true);
    SetChecked(dialog, IDC_SCHED_MINUTE_FIRST + 6, true);
    Close(dialog, IDOK);
    uint16_t expected[kScheduleWords] = {};
    expected[0] = (1 << 0) | (1 << 6);
    // 09:00 and 09:30 share hour 9, so both go into word 1 + 9 as bits 0 and 6, the same bits that
    // the two checked boxes set in word 0.
    expected[10] = (1 << 0) | (1 << 6);
    EXPECT_EQ(0, memcmp(expected, schedule_, sizeof expected));
}

TEST_F(ScheduleEditor, CancelLeavesTheScheduleAlone)
{
    schedule_[0] = 1 << 2;
    schedule_[5] = 1 << 1;
    uint16_t before[kScheduleWords];
    memcpy(before, schedule_, sizeof before);
    HWND dialog = Open();
    ASSERT_NE(nullptr, dialog);
    // Select All checks all 12 boxes and 23:55 is added, yet after Cancel every word equals the
    // copy taken before opening.
    Click(dialog, IDC_SCHED_SELECT_ALL);
    for (int k = 0; k < 12; k++)
        EXPECT_TRUE(IsChecked(dialog, IDC_SCHED_MINUTE_FIRST + k));
    AddTime(dialog, 23, 55);
    Close(dialog, IDCANCEL);
    EXPECT_EQ(0, memcmp(before, schedule_, sizeof before));
}

TEST_F(ScheduleEditor, ClearAllAndDeleteKeyEditTheDialog)
{
    schedule_[0] = 0x0FFF;
    schedule_[1 + 8] = (1 << 0) | (1 << 6);  // 08:00, 08:30
    schedule_[1 + 9] = 1 << 0;               // 09:00
    HWND dialog = Open();
    ASSERT_NE(nullptr, dialog);
    // Clear All unchecks the boxes only: the three times stay in the list, and word 0 is 0 after
    // OK.
    Click(dialog, IDC_SCHED_CLEAR_ALL);
    HWND list = GetDlgItem(dialog, IDC_SCHED_TIMES);
    // Deleting the middle entry selects the one that takes its place ...
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ((Strings{"08:00", "09:00"}), ListBoxTexts(dialog, IDC_SCHED_TIMES));
    EXPECT_EQ(1, SendMessageA(list, LB_GETCURSEL, 0, 0));
    // ... deleting the last one selects the one before it.
    SendMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ((Strings{"08:00"}), ListBoxTexts(dialog, IDC_SCHED_TIMES));
    EXPECT_EQ(0, SendMessageA(list, LB_GETCURSEL, 0, 0));
    Close(dialog, IDOK);
    uint16_t expected[kScheduleWords] = {};
    expected[1 + 8] = 1 << 0;
    EXPECT_EQ(0, memcmp(expected, schedule_, sizeof expected));
}

}  // namespace
