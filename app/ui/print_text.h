// print_text.h: printing a window's text on a printer the user picks, line
// by line in the printer's default font with word wrapping (print_layout.h),
// while a small window offers to abort the job.
#pragma once
#include <windows.h>

// The system print dialog over owner, asking for a print context. The
// context, or null when the user cancelled (nothing shown) or the dialog
// failed ("Printer dialog failed (%d)" shown). The caller deletes the context.
HDC ChoosePrinter(HWND owner);

// Prints the whole text of window (an edit control, or any window with a
// text). While the pages are produced, the abort window ("Printing in
// progress...", "&Abort Print Job") stands over the window's top-level
// window, which is disabled meanwhile. "No memory." when the text cannot be
// read into memory.
void PrintText(HWND window);

// The abort window while a job runs (null otherwise).
HWND PrintAbortWindow();

// Called when a page has been produced (1 for the first), before the loop
// looks whether the job was aborted; null: nothing. Tests use it to press
// "&Abort Print Job" at a known page.
void SetPrintPageHook(void (*pageDone)(int page));
