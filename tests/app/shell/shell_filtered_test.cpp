// shell_filtered_test.cpp: the program run in this process (RunPigeonwatch
// on the test's thread, once per process), with a thread of the test's own
// that asks to show a filtered message as the check thread does when the
// filter plug-in's action says "show".
#include "app/check/check_engine.h"
#include "app/resources/resource_ids.h"
#include "app/shell/main_window.h"
#include "common/message_box.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

int Quiet(void*, unsigned, const char*, const char*)
{
    return IDOK;
}

// What the filter's "show" asked for, seen from a check thread of the test's own.
struct FilteredShow {
    std::string caption;
    std::string body;
};
FilteredShow g_filtered;

DWORD WINAPI ShowLikeACheck(void*)
{
    ShowFilteredMessage(nullptr, "From: filter@example.org\r\nSubject: Filtered\r\n\r\nShown at once.\r\n");
    HWND preview = FindWindowA("#32770", "Message preview: Filtered");
    if (preview != nullptr) {
        char text[256] = "";
        GetWindowTextA(preview, text, sizeof text);
        g_filtered.caption = text;
        SendDlgItemMessageA(preview, IDC_PREVIEW_BODY, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        g_filtered.body = text;
        PostMessageA(preview, WM_COMMAND, IDCANCEL, 0);
    }
    PostMessageA(MainWindow(), UM_QUIT, 0, 0);
    return 0;
}

VOID CALLBACK StartShowing(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    CloseHandle(CreateThread(nullptr, 0, ShowLikeACheck, nullptr, 0, nullptr));
}

// The filter's "show" action: the main window opens the preview over the
// message text, then lets the check thread go on.
TEST(ShellFiltered, AFilteredMessageToShowOpensThePreviewWindow)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string profile = std::string(temp) + "pw-shell-filtered-" + std::to_string(GetCurrentProcessId()) + ".pwpf";
    DeleteFileA(profile.c_str());
    SetMessageBoxHook(Quiet);
    SetTimer(nullptr, 0, 100, StartShowing);
    const int code = RunPigeonwatch(GetModuleHandleA(nullptr), ("/profile:" + profile).c_str());
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(g_filtered.caption, "Message preview: Filtered");
    EXPECT_EQ(g_filtered.body, "Shown at once.\r\n");
    DeleteFileA(profile.c_str());
}

}  // namespace
