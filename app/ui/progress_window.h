// progress_window.h: the check progress window: the account being checked and
// the current step, with "&Hide", "&Skip" and "&Cancel".
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

// No owner and no window: opens it modeless (0). An owner and no window: runs
// it modally over the owner and returns 1 when the user left it with "&Hide".
// A window already there: brought to the front (0).
int ShowProgress(HWND owner, bool hideEnabled);
// Closes the window (from the program) and empties both texts.
void CloseProgress();
// The first line (at most 79 characters kept).
void SetProgressTitle(const char* text);
// The session's progress: the second line (at most 79 characters kept).
void ProgressCallback(const char* text, intptr_t context);
// Copies both texts (capacity each).
void ProgressTexts(char* title, char* status, size_t capacity);
HWND ProgressWindow();
