// message_box.cpp: ShowMessage over MessageBoxA, with a hook for tests.
#include "common/message_box.h"

#include <cstdio>
#include <windows.h>

#include "common/resource_text.h"

namespace {
constexpr int kTextCapacity = 1024;  // 1023 characters and the terminator
// This hook is shared by the whole process. While it is null, the real message box is shown.
MessageBoxHook g_hook = nullptr;
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    g_hook = hook;
}

int ShowMessageV(void* owner, unsigned style, unsigned title_id, unsigned text_id, va_list args)
{
    char title[kTextCapacity];
    char format[kTextCapacity];
    char text[kTextCapacity];
    LoadResourceText(title_id, title, kTextCapacity);
    LoadResourceText(text_id, format, kTextCapacity);
    // The output is cut at 1023 characters. A negative result (a formatting error) leaves the text
    // empty.
    int written = vsnprintf(text, sizeof text, format, args);
    if (written < 0)
        text[0] = '\0';
    text[kTextCapacity - 1] = '\0';
    if (g_hook != nullptr)
        return g_hook(owner, style, title, text);
    // The owner passes straight through as the HWND, and MessageBoxA's return value is the button
    // pressed.
    return MessageBoxA(static_cast<HWND>(owner), text, title, style);
}

int ShowMessage(void* owner, unsigned style, unsigned title_id, unsigned text_id, ...)
{
    // ShowMessageV consumes the argument list, so va_end can only follow it.
    va_list args;
    va_start(args, text_id);
    int button = ShowMessageV(owner, style, title_id, text_id, args);
    va_end(args);
    return button;
}
