// Pigeonwatch.exe opening compose windows from its tray icon, as a user
// starts it: each window gets its dialog keys (Tab, Escape) through the
// program's message loop, whichever of them is active.
//
// The program runs as its own process; this test finds its windows by title
// and reads where their keyboard focus is.
#include "support/mail_fixture.h"
#include "support/program_run.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The compose window's controls, as the built program numbers them.
constexpr int kComposeTo = 1339;
constexpr int kComposeCcButton = 1547;

HWND FocusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

// A compose window of the program other than known (null: any).
HWND OtherComposeWindow(HWND known)
{
    for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", "Pigeonsend"); window != nullptr;
         window = FindWindowExA(nullptr, window, "#32770", "Pigeonsend")) {
        if (window != known && IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

void PressKey(HWND control, UINT key)
{
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, 0)) << 16;
    PostMessageA(control, WM_KEYDOWN, key, scan | 1);
    PostMessageA(control, WM_KEYUP, key, scan | 0xC0000001);
}

TEST(ComposeRun, TheTrayOpensComposeWindowsWhoseKeysTheProgramsLoopHandles)
{
    ASSERT_EQ(FindWindowA("Pigeonwatch", "Pigeonwatch"), nullptr) << "a Pigeonwatch is already running";
    ProgramRun run("compose", MailFixtureWindowsPath(PW_PIGEONWATCH_EXE));
    // A double click on the tray icon opens the compose window (40028).
    run.WriteProfile(ProfileText("\"DefMenu\"=dword:00009c5c\r\n", {{"Work", 110, "ann", "pw"}}));
    run.StartFirst();
    HWND main = WaitForWindow("Pigeonwatch", "Pigeonwatch", 20000);
    ASSERT_NE(main, nullptr) << run.Trace();

    HWND first = nullptr;
    PostMessageA(main, WM_COMMAND, 0, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(PumpUntil([&] { return (first = OtherComposeWindow(nullptr)) != nullptr; }, 20000)) << run.Trace();
    // A new message starts in To; Tab goes on to the next control.
    HWND to = GetDlgItem(first, kComposeTo);
    ASSERT_TRUE(PumpUntil([&] { return FocusOf(first) == to; }, 10000));
    PressKey(to, VK_TAB);
    EXPECT_TRUE(PumpUntil([&] { return FocusOf(first) == GetDlgItem(first, kComposeCcButton); }, 10000));

    // A second window at once, with keys of its own; Escape closes it alone.
    HWND second = nullptr;
    PostMessageA(main, WM_COMMAND, 0, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(PumpUntil([&] { return (second = OtherComposeWindow(first)) != nullptr; }, 20000)) << run.Trace();
    HWND secondTo = GetDlgItem(second, kComposeTo);
    ASSERT_TRUE(PumpUntil([&] { return FocusOf(second) == secondTo; }, 10000));
    PressKey(secondTo, VK_TAB);
    EXPECT_TRUE(PumpUntil([&] { return FocusOf(second) == GetDlgItem(second, kComposeCcButton); }, 10000));
    PressKey(GetDlgItem(second, kComposeCcButton), VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(second); }, 10000));
    EXPECT_TRUE(IsWindow(first));

    Quit(main);
    EXPECT_EQ(run.WaitExit(20000), 0u) << run.Trace();
}

}  // namespace
