// system_code_page.cpp: the system's ANSI code page, the one the program
// shows text in (Windows build).
#include "common/code_page.h"

#include <windows.h>

#include <cstdlib>

namespace {

unsigned char AnsiFromUtf16(unsigned code)
{
    if (code == 0)
        return 0;
    WCHAR wide = WCHAR(code);
    char byte = 0;
    int n = WideCharToMultiByte(CP_ACP, 0, &wide, 1, &byte, 1, nullptr, nullptr);
    return n == 1 ? (unsigned char)byte : (unsigned char)'?';
}

size_t AnsiFromUtf8(char* text, size_t length)
{
    if (length == 0) {
        text[0] = '\0';
        return 0;
    }
    int wideLength = MultiByteToWideChar(CP_UTF8, 0, text, int(length), nullptr, 0);
    if (wideLength <= 0) {
        text[length] = '\0';
        return length;
    }
    WCHAR* wide = static_cast<WCHAR*>(malloc(size_t(wideLength) * sizeof(WCHAR)));
    if (wide == nullptr) {
        text[length] = '\0';
        return length;
    }
    MultiByteToWideChar(CP_UTF8, 0, text, int(length), wide, wideLength);
    // Each character takes at least as many UTF-8 bytes as it gets ANSI bytes,
    // so the result fits where the input was.
    int n = WideCharToMultiByte(CP_ACP, 0, wide, wideLength, text, int(length), nullptr, nullptr);
    free(wide);
    if (n <= 0)
        n = 0;
    text[n] = '\0';
    return size_t(n);
}

constexpr AnsiCodePage kSystem = {AnsiFromUtf16, AnsiFromUtf8};

} // namespace

const AnsiCodePage* SystemCodePage()
{
    return &kSystem;
}
