// event_trace.cpp: appends event lines to the file named by PIGEONWATCH_TRACE.
#include "common/event_trace.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

void TraceEvent(const char* format, ...)
{
    char path[MAX_PATH];
    // GetEnvironmentVariableA returns 0 when the variable is unset or empty, and the size it would
    // need when the name does not fit in path; in either case no line is written.
    const DWORD n = GetEnvironmentVariableA("PIGEONWATCH_TRACE", path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return;
    char line[512];
    SYSTEMTIME now;
    GetLocalTime(&now);
    int used = snprintf(line, sizeof line, "%02u:%02u:%02u.%03u ", now.wHour, now.wMinute,
                        now.wSecond, now.wMilliseconds);
    va_list args;
    va_start(args, format);
    // The formatted text gets two bytes less than what remains, keeping room for the CRLF added
    // below; for example, after a 13-character time stamp it may take 497 bytes, and longer text
    // is cut.
    vsnprintf(line + used, sizeof line - used - 2, format, args);
    va_end(args);
    size_t len = strlen(line);
    line[len++] = '\r';
    line[len++] = '\n';
    // The file is opened afresh for each line: OPEN_ALWAYS creates it on first use, and
    // FILE_APPEND_DATA puts every write at its end.
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(file, line, static_cast<DWORD>(len), &written, nullptr);
    CloseHandle(file);
}
