// about_box.cpp: the About box, one at a time.
#include "app/ui/about_box.h"

#include "app/resources/resource_ids.h"
#include "app/ui/program_help.h"
#include "common/window_front.h"

namespace {

// Set in WM_INITDIALOG and cleared once DialogBoxParamA returns, so it is non-null only while the
// box is open.
HWND g_about;

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        g_about = dialog;
        BringToFront(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_HELP:
        ShowHelp(HELP_CONTENTS, 0);
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

void ShowAboutBox(HWND owner)
{
    // A request arriving while the modal box runs its loop beeps and brings the open box forward
    // instead of opening another.
    if (g_about) {
        MessageBeep(static_cast<UINT>(-1));
        BringToFront(g_about, 0);
        return;
    }
    // Returns only after EndDialog; the result is not used.
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutProc, 0);
    g_about = nullptr;
}

HWND AboutBoxWindow()
{
    return g_about;
}
