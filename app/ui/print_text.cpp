// print_text.cpp: the print dialog, the printing loop and the abort window.
//
// The loop runs on the user-interface thread. The abort window's button
// aborts the document and marks the job; the loop looks at the mark when a
// page is full, after giving the window's messages their turn (and GDI's
// abort procedure gives them a turn while a page is spooled).
#include "app/ui/print_text.h"

#include "app/resources/resource_ids.h"
#include "app/ui/print_layout.h"
#include "common/message_box.h"
#include "common/window_front.h"

#include <commdlg.h>

#include <cstdlib>

namespace {

// Shared by the printing loop and the abort window, which finds it through DWLP_USER. The Cancel
// handler clears dc after AbortDoc; the loop and AbortProc read that as the abort mark. running
// turns false once PrintPages has returned, and from then on Cancel destroys the window instead.
struct PrintJob {
    HDC dc;         // null once the job was aborted
    bool running;
};

// The modeless abort window while a job runs. PumpAbortWindow routes its messages through
// IsDialogMessageA so its button and keyboard work. WM_DESTROY clears it.
HWND g_abortWindow;
void (*g_pageDone)(int page);

// Drains every pending message of the thread, not only the abort window's, so the rest of the
// program is also served during printing. A WM_QUIT is posted again and draining stops, so the
// main loop still gets to end the program.
void PumpAbortWindow()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (g_abortWindow == nullptr || !IsDialogMessageA(g_abortWindow, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// GDI calls this while spooling; returning FALSE makes GDI cancel the job. It returns TRUE when
// there is no window or job, and FALSE once the Cancel handler has cleared dc.
BOOL CALLBACK AbortProc(HDC, int)
{
    PumpAbortWindow();
    PrintJob* job = g_abortWindow ? reinterpret_cast<PrintJob*>(GetWindowLongPtrA(g_abortWindow, DWLP_USER))
                                  : nullptr;
    return job == nullptr || job->dc != nullptr;
}

// lParam of WM_INITDIALOG is the PrintJob passed to CreateDialogParamA. Close is greyed in the
// system menu, so only the button ends a job. While running, the first Cancel beeps and aborts;
// later presses find dc null and do nothing.
INT_PTR CALLBACK AbortWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        BringToFront(window, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            PrintJob* job = reinterpret_cast<PrintJob*>(GetWindowLongPtrA(window, DWLP_USER));
            if (job != nullptr && job->running) {
                if (job->dc != nullptr) {
                    MessageBeep(MB_OK);
                    AbortDoc(job->dc);
                    job->dc = nullptr;
                }
            } else {
                DestroyWindow(window);
            }
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // Clears the global only when it names this window.
        if (g_abortWindow == window)
            g_abortWindow = nullptr;
        break;
    default:
        break;
    }
    return FALSE;
}

// The PrintPage measuring callback: context is the printer context, and the width is the extent's
// cx in device units. It stays 0 when the call fails.
int MeasureText(void* context, const char* text, size_t count)
{
    SIZE size{};
    GetTextExtentPoint32A(static_cast<HDC>(context), text, static_cast<int>(count), &size);
    return size.cx;
}

// The text of window in a new buffer (free() it), or null when memory ran out.
char* WindowTextCopy(HWND window, size_t* length)
{
    // The window reports a length up to this, and the buffer adds one byte for the terminator.
    const int n = GetWindowTextLengthA(window);
    char* text = static_cast<char*>(malloc(size_t(n > 0 ? n : 0) + 1));
    if (text == nullptr)
        return nullptr;
    // got can be less than n, so the terminator and length follow what was actually read. An empty
    // window gives a one-byte empty string.
    const int got = n > 0 ? GetWindowTextA(window, text, n + 1) : 0;
    text[got > 0 ? got : 0] = '\0';
    *length = size_t(got > 0 ? got : 0);
    return text;
}

// Produces the pages; false when the job was aborted.
bool PrintPages(PrintJob* job, const char* text, size_t length)
{
    // Returns without producing pages when StartDocA fails.
    HDC dc = job->dc;
    DOCINFOA document{};
    document.cbSize = sizeof document;
    document.lpszDocName = "";
    if (StartDocA(dc, &document) <= 0)
        return false;
    SIZE letter{};
    GetTextExtentPoint32A(dc, "C", 1, &letter);
    // At least 1, so y always grows and a page always fills.
    const int lineHeight = letter.cy > 0 ? letter.cy : 1;
    const int pageWidth = GetDeviceCaps(dc, HORZRES);
    const int pageHeight = GetDeviceCaps(dc, VERTRES);
    // The character limit is the width over the width of "C": a 4800-unit page with a 40-unit "C"
    // gives 120. It is 0 when "C" has no width.
    const PrintPage page{pageWidth, letter.cx > 0 ? pageWidth / letter.cx : 0, MeasureText, dc};
    StartPage(dc);
    int y = 0;
    int pageNumber = 1;
    for (size_t at = 0;;) {
        // Checked before each line is printed, so a line that would cross the bottom goes onto a
        // new page. On abort the page is not ended, since AbortDoc already ended the document.
        if (y + lineHeight > pageHeight) {
            if (g_pageDone != nullptr)
                g_pageDone(pageNumber);
            ++pageNumber;
            PumpAbortWindow();
            if (job->dc == nullptr)
                return false;
            EndPage(dc);
            StartPage(dc);
            y = 0;
        }
        const PrintLine line = NextPrintLine(text, length, at, page);
        TextOutA(dc, 0, y, text + line.start, static_cast<int>(line.length));
        // Empty text prints one empty line and stops here. Each line takes at least one character,
        // so the loop ends.
        if (line.next >= length)
            break;
        at = line.next;
        y += lineHeight;
    }
    // One last turn for the abort window, so a press made during the final page still counts.
    PumpAbortWindow();
    if (job->dc == nullptr)
        return false;
    EndPage(dc);
    EndDoc(dc);
    return true;
}

}  // namespace

// Only the print context is kept, so the device-mode and device-name blocks are freed whatever the
// result. An extended error of 0 means the user cancelled.
HDC ChoosePrinter(HWND owner)
{
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE;
    const BOOL chosen = PrintDlgA(&dialog);
    if (dialog.hDevMode)
        GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames)
        GlobalFree(dialog.hDevNames);
    if (!chosen) {
        const DWORD error = CommDlgExtendedError();
        if (error != 0)
            ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_PRINT_DIALOG_FAILED,
                        static_cast<int>(error));
        return nullptr;
    }
    return dialog.hDC;
}

void PrintText(HWND window)
{
    HWND top = GetAncestor(window, GA_ROOT);
    // The printer is chosen before the text is copied, so a cancel leaves nothing to free.
    HDC dc = ChoosePrinter(top);
    if (dc == nullptr)
        return;
    size_t length = 0;
    char* text = WindowTextCopy(window, &length);
    if (text == nullptr) {
        DeleteDC(dc);
        ShowMessage(top, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_STATUS_NO_MEMORY);
        return;
    }
    // Lives on this stack frame for the whole job; the abort window holds its address.
    PrintJob job{dc, true};
    g_abortWindow = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PRINT_ABORT), top,
                                       AbortWindowProc, reinterpret_cast<LPARAM>(&job));
    EnableWindow(top, FALSE);
    SetAbortProc(dc, AbortProc);
    PrintPages(&job, text, length);
    // Set before the window is destroyed, so a Cancel arriving now closes the window rather than
    // aborting.
    job.running = false;
    // Re-enabled before the abort window goes, so activation can return to the top-level window.
    EnableWindow(top, TRUE);
    if (g_abortWindow != nullptr)
        DestroyWindow(g_abortWindow);
    g_abortWindow = nullptr;
    DeleteDC(dc);
    free(text);
    if (top != nullptr)
        SetActiveWindow(top);
}

HWND PrintAbortWindow()
{
    return g_abortWindow;
}

void SetPrintPageHook(void (*pageDone)(int page))
{
    g_pageDone = pageDone;
}
