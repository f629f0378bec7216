// schedule_editor.cpp: the schedule dialog. The left half edits the every-hour
// minutes with twelve check boxes; the right half keeps a sorted list of
// single times of the day, each list entry carrying its hour and minute slot.
// The schedule itself is written only on "&OK".
#include "app/ui/schedule_editor.h"

#include <windows.h>

#include <cstdio>

#include "app/resources/resource_ids.h"

namespace {

// Slot s stands for minute s * 5, so slots 0 to 11 cover minutes 00 to 55.
constexpr int kSlots = 12;  // minute slots of an hour, 5 minutes apart

// The data kept with a list entry.
LPARAM EntryData(int hour, int slot) { return hour * kSlots + slot; }

// A linear scan over every entry's data. It keeps each time in the list only once.
bool HasEntry(HWND list, LPARAM data)
{
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        if (SendMessageA(list, LB_GETITEMDATA, i, 0) == data)
            return true;
    }
    return false;
}

void AddEntry(HWND list, int hour, int slot)
{
    // Example: 13:25 is hour 13, slot 5, giving 13 * 12 + 5 = 161. Store splits this back with /
    // 12 and % 12.
    LPARAM data = EntryData(hour, slot);
    if (HasEntry(list, data))
        return;
    char text[8];
    // Zero-padding makes the text order the same as the time order.
    snprintf(text, sizeof text, "%02d:%02d", hour, slot * 5);
    LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The data is set at the index the list box returns, because the control chooses the position.
    // A negative result means the add failed.
    if (index >= 0)
        SendMessageA(list, LB_SETITEMDATA, index, data);
}

void DeleteSelectedEntry(HWND list)
{
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return;
    // LB_DELETESTRING returns the number of entries left. Example: with three entries, deleting
    // index 2 leaves two, and index 1 is selected.
    LRESULT remaining = SendMessageA(list, LB_DELETESTRING, selected, 0);
    if (remaining == LB_ERR || remaining == 0)
        return;
    SendMessageA(list, LB_SETCURSEL, selected < remaining ? selected : remaining - 1, 0);
}

void CheckAllMinutes(HWND dialog, UINT state)
{
    // Relies on the twelve minute check box ids running without gaps from the first to the last.
    // Fill and Store address them as first + slot.
    for (int id = IDC_SCHED_MINUTE_FIRST; id <= IDC_SCHED_MINUTE_LAST; id++)
        CheckDlgButton(dialog, id, state);
}

void Fill(HWND dialog, const uint16_t* schedule)
{
    // Each combo box is filled in value order with zero-padded text, so an item's index equals its
    // hour or slot, which IDC_SCHED_ADD relies on.
    HWND hours = GetDlgItem(dialog, IDC_SCHED_HOUR);
    HWND minutes = GetDlgItem(dialog, IDC_SCHED_MINUTE);
    char text[8];
    for (int hour = 0; hour < 24; hour++) {
        snprintf(text, sizeof text, "%02d", hour);
        SendMessageA(hours, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    for (int slot = 0; slot < kSlots; slot++) {
        snprintf(text, sizeof text, "%02d", slot * 5);
        SendMessageA(minutes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageA(hours, CB_SETCURSEL, 0, 0);
    SendMessageA(minutes, CB_SETCURSEL, 0, 0);

    for (int slot = 0; slot < kSlots; slot++) {
        // Word 0 has one bit per slot for the every-hour minutes.
        CheckDlgButton(dialog, IDC_SCHED_MINUTE_FIRST + slot,
                       (schedule[0] & (1u << slot)) != 0 ? BST_CHECKED : BST_UNCHECKED);
    }
    HWND list = GetDlgItem(dialog, IDC_SCHED_TIMES);
    for (int hour = 0; hour < 24; hour++) {
        for (int slot = 0; slot < kSlots; slot++) {
            // Word 1 + hour has one bit per slot for that hour. Example: bit 6 of word 9 is 08:30.
            if ((schedule[1 + hour] & (1u << slot)) != 0)
                AddEntry(list, hour, slot);
        }
    }
}

void Store(HWND dialog, uint16_t* schedule)
{
    // The schedule is rebuilt from scratch, so times removed from the list are cleared.
    uint16_t words[kScheduleWords] = {};
    for (int slot = 0; slot < kSlots; slot++) {
        if (IsDlgButtonChecked(dialog, IDC_SCHED_MINUTE_FIRST + slot) == BST_CHECKED)
            words[0] = static_cast<uint16_t>(words[0] | (1u << slot));
    }
    HWND list = GetDlgItem(dialog, IDC_SCHED_TIMES);
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        LRESULT data = SendMessageA(list, LB_GETITEMDATA, i, 0);
        // Data outside the 24 * 12 range is passed over.
        if (data < 0 || data >= 24 * kSlots)
            continue;
        int hour = static_cast<int>(data / kSlots);
        int slot = static_cast<int>(data % kSlots);
        words[1 + hour] = static_cast<uint16_t>(words[1 + hour] | (1u << slot));
    }
    for (int i = 0; i < kScheduleWords; i++)
        schedule[i] = words[i];
}

INT_PTR CALLBACK ScheduleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The schedule pointer is kept in DWLP_USER for IDOK.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        Fill(dialog, reinterpret_cast<const uint16_t*>(lParam));
        return TRUE;
    case WM_VKEYTOITEM:
        if (LOWORD(wParam) == VK_DELETE && reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_SCHED_TIMES)) {
            DeleteSelectedEntry(reinterpret_cast<HWND>(lParam));
            // For WM_VKEYTOITEM, -2 tells the list box the key was handled, and -1 asks for its
            // default action.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, -2);
            return TRUE;
        }
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, -1);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SCHED_SELECT_ALL:
            CheckAllMinutes(dialog, BST_CHECKED);
            return TRUE;
        case IDC_SCHED_CLEAR_ALL:
            CheckAllMinutes(dialog, BST_UNCHECKED);
            return TRUE;
        case IDC_SCHED_ADD: {
            LRESULT hour = SendDlgItemMessageA(dialog, IDC_SCHED_HOUR, CB_GETCURSEL, 0, 0);
            LRESULT slot = SendDlgItemMessageA(dialog, IDC_SCHED_MINUTE, CB_GETCURSEL, 0, 0);
            if (hour >= 0 && hour < 24 && slot >= 0 && slot < kSlots)
                AddEntry(GetDlgItem(dialog, IDC_SCHED_TIMES), static_cast<int>(hour), static_cast<int>(slot));
            return TRUE;
        }
        case IDOK:
            // Only OK writes back. Cancel leaves the caller's schedule untouched.
            Store(dialog, reinterpret_cast<uint16_t*>(GetWindowLongPtrA(dialog, DWLP_USER)));
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

void EditSchedule(void* owner, uint16_t* schedule)
{
    // Without a schedule, no dialog is shown.
    if (schedule == nullptr)
        return;
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SCHEDULE), static_cast<HWND>(owner),
                    ScheduleProc, reinterpret_cast<LPARAM>(schedule));
}
