// result_bench.cpp: times the result window's list for an account of 10,000
// messages against the list control's own cost of taking the same rows.
//
//   pw_bench_result [ROUNDS]
//
// The result window runs on a thread of its own over an account made here.
// A fill is the refill UM_ACCOUNTUPDATED asks for (with a row near the end
// selected, so that it is found again), sent from this thread and timed to
// its return; a sort is a click on a column's header (LVN_COLUMNCLICK), once
// in each direction. The baseline is a list view of the same size, style,
// font and image strip on this thread taking 10,000 rows with the same texts
// the same way: the rows it holds taken away, each row inserted at the top,
// its four other columns set, with redrawing off. Prints the median and best
// times and the ratios to the baseline's (the goal is at most 1.5 for the
// fill).
#include "app/check/check_engine.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/profiles.h"
#include "app/ui/message_font.h"
#include "app/ui/message_rows.h"
#include "app/ui/result_rules.h"
#include "app/ui/result_window.h"
#include "common/fixed_text.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMessages = 10000;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Times {
    std::vector<double> all;
    double Median() const
    {
        std::vector<double> sorted = all;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double Best() const { return *std::min_element(all.begin(), all.end()); }
};

void FillAccount(Account* account)
{
    for (int n = 0; n < kMessages; ++n) {
        MessageEntry entry{};
        snprintf(entry.Uidl, sizeof entry.Uidl, "UID%08d", n);
        snprintf(entry.From, sizeof entry.From, "Sender %d <sender%d@example.org>", n * 7919 % kMessages, n);
        CopyText(entry.To, sizeof entry.To, "bench@example.org");
        snprintf(entry.Subject, sizeof entry.Subject, "Message number %d of the mailbox", n * 104729 % kMessages);
        entry.Size = 512u + uint32_t(n * 37 % 200000);
        snprintf(entry.SizeText, sizeof entry.SizeText, "%.1fKB", entry.Size / 1024.0);
        entry.Date = DateTime{uint16_t(2000 + n % 27), uint16_t(1 + n % 12), 0, uint16_t(1 + n % 28),
                              uint16_t(n % 24), uint16_t(n % 60), uint16_t(n * 7 % 60), 0};
        entry.State = n % 5 == 0 ? MSG_NEW : MSG_READ;
        MailboxAdd(&account->Mailbox, &entry);
    }
    MailboxTally(account->Mailbox);
}

// The same rows the list control takes by itself.
double Baseline(Account* account, HWND result)
{
    RECT size;
    GetClientRect(GetDlgItem(result, IDC_RESULT_LIST), &size);
    // A child of a window of its own, which gets the list's notifications as
    // the result window does.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, size.right, size.bottom, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS |
                                LVS_SHAREIMAGELISTS, 0, 0, size.right, size.bottom, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (HFONT font = MessageFont())
        SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ListView_SetImageList(list, ResultImages(), LVSIL_SMALL);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE | LVS_EX_INFOTIP);
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        LVCOLUMNA data{};
        data.mask = LVCF_WIDTH;
        data.cx = 100;
        SendMessageA(list, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&data));
    }
    std::vector<std::string> dates;
    for (int n = 0; n < kMessages; ++n) {
        char date[128];
        RowDateText(MailboxEntryAt(account->Mailbox, uint32_t(n))->Date, date, sizeof date);
        dates.push_back(date);
    }
    // Timed twice, as the window refills: the rows there are taken away,
    // then the rows are inserted.
    double seconds = 0;
    for (int pass = 0; pass < 2; ++pass) {
    const Clock::time_point start = Clock::now();
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    for (int n = 0; n < kMessages; ++n) {
        MessageEntry* entry = MailboxEntryAt(account->Mailbox, uint32_t(n));
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.pszText = entry->From;
        item.iImage = EntryImage(entry->State);
        item.lParam = reinterpret_cast<LPARAM>(entry);
        const int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        ListView_SetItemText(list, row, COLUMN_TO, entry->To);
        ListView_SetItemText(list, row, COLUMN_SUBJECT, entry->Subject);
        ListView_SetItemText(list, row, COLUMN_SIZE, entry->SizeText);
        ListView_SetItemText(list, row, COLUMN_DATE, const_cast<char*>(dates[size_t(n)].c_str()));
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    seconds = Seconds(start);
    }
    DestroyWindow(parent);
    return seconds;
}

DWORD WINAPI RunWindow(void*)
{
    ShowResultWindow();
    return 0;
}

void SelectRowNearTheEnd(HWND list)
{
    const int row = ListView_GetItemCount(list) - 10;
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

double ClickColumn(HWND result, HWND list, int column)
{
    NMLISTVIEW click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = IDC_RESULT_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = column;
    const Clock::time_point start = Clock::now();
    SendMessageA(result, WM_NOTIFY, IDC_RESULT_LIST, reinterpret_cast<LPARAM>(&click));
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string profile = std::string(temp) + "pw-bench-result.pwpf";
    DeleteFileA(profile.c_str());
    if (ActivateProfile(profile.c_str()) != ST_OK) {
        fprintf(stderr, "pw_bench_result: no profile\n");
        return 1;
    }
    Account* account = nullptr;
    AddAccount("Bench", &account);
    account->CheckResult = RESULT_OK;
    FillAccount(account);

    HANDLE thread = CreateThread(nullptr, 0, RunWindow, nullptr, 0, nullptr);
    HWND result = nullptr;
    HWND list = nullptr;
    for (int waited = 0; waited < 60000; waited += 10) {
        result = ResultWindow();
        list = result != nullptr ? GetDlgItem(result, IDC_RESULT_LIST) : nullptr;
        if (list != nullptr && ListView_GetItemCount(list) == kMessages)
            break;
        Sleep(10);
    }
    if (list == nullptr || ListView_GetItemCount(list) != kMessages) {
        fprintf(stderr, "pw_bench_result: the window did not fill\n");
        return 1;
    }

    Times fill, baseline;
    Times sorts[COLUMN_COUNT][2];
    for (int round = 0; round < rounds; ++round) {
        baseline.all.push_back(Baseline(account, result));
        SelectRowNearTheEnd(list);
        const Clock::time_point start = Clock::now();
        SendMessageA(result, UM_ACCOUNTUPDATED, 0, reinterpret_cast<LPARAM>(account));
        fill.all.push_back(Seconds(start));
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            // The first click on another column keeps the direction, the
            // second turns it.
            sorts[column][0].all.push_back(ClickColumn(result, list, column));
            sorts[column][1].all.push_back(ClickColumn(result, list, column));
        }
    }

    const double base = baseline.Median();
    printf("rows                          %d, %d rounds\n", kMessages, rounds);
    printf("baseline: the list view alone  %8.1f ms (best %.1f)\n", base * 1000, baseline.Best() * 1000);
    printf("fill (refill, row found again) %8.1f ms (best %.1f)   ratio %.2f (best %.2f)   goal <= 1.5\n",
           fill.Median() * 1000, fill.Best() * 1000, fill.Median() / base, fill.Best() / baseline.Best());
    static const char* const kNames[COLUMN_COUNT] = {"From", "To", "Subject", "Size", "Date"};
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        for (int click = 0; click < 2; ++click) {
            const Times& t = sorts[column][click];
            printf("sort by %-7s (click %d)        %8.1f ms (best %.1f)   ratio %.2f\n", kNames[column], click + 1,
                   t.Median() * 1000, t.Best() * 1000, t.Median() / base);
        }
    }
    fflush(stdout);

    PostMessageA(result, WM_COMMAND, IDCANCEL, 0);
    WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    DeactivateProfile();
    DeleteFileA(profile.c_str());
    return 0;
}
