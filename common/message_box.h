// message_box.h: message boxes built from the string table.
// Every message box of the program (and of the filter plug-in) is made of two
// string-table entries, a title and a printf-style text, loaded from the module
// named with SetResourceModule (common/resource_text.h).
#pragma once
#include <cstdarg>

// Shows a message box owned by owner (an HWND, or null) with the given
// MB_* style flags. The title is string title_id and the text is string text_id
// formatted with the arguments; each is at most 1023 characters (longer ones are
// cut). A missing string shows as an empty text. Returns the button pressed
// (IDOK, IDYES, ...), or 0 when the box could not be shown.
int ShowMessage(void* owner, unsigned style, unsigned title_id, unsigned text_id, ...);

// As ShowMessage, with the arguments already collected.
int ShowMessageV(void* owner, unsigned style, unsigned title_id, unsigned text_id, va_list args);

// Lets tests and automated runs see messages instead of waiting for a click:
// when a hook is set, it receives the finished title and text in place of the
// box and its result is returned as the button pressed. Null restores the box.
using MessageBoxHook = int (*)(void* owner, unsigned style, const char* title, const char* text);
void SetMessageBoxHook(MessageBoxHook hook);
