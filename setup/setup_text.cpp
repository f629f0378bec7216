// setup_text.cpp: strings of the installer's own string table and the
// message boxes made of them.
#include "setup/setup_text.h"

#include <cstdarg>
#include <cstdio>

std::string SetupText(UINT id)
{
    char text[1024];
    const int length = LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

int SetupMessage(HWND owner, UINT style, UINT titleId, UINT textId, ...)
{
    const std::string format = SetupText(textId);
    char text[2048];
    va_list arguments;
    va_start(arguments, textId);
    vsnprintf(text, sizeof text, format.c_str(), arguments);
    va_end(arguments);
    return MessageBoxA(owner, text, SetupText(titleId).c_str(), style);
}
