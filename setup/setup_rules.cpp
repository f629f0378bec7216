// setup_rules.cpp: the installer's path, stamp and text rules (see
// setup_rules.h). No Windows API here.
#include "setup/setup_rules.h"

#include <cstring>

namespace {

// FolderFromUninstallCommand searches for this text as it is, leading blank included.
const char kUninstallSwitch[] = " /uninstall";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "X:\" at the start.
bool HasDriveRoot(const std::string& path)
{
    return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\';
}

bool CopyOut(const std::string& text, char* out, size_t capacity)
{
    if (capacity == 0)
        return false;
    // The text is copied with its terminator only when it fits: a 3-character text needs capacity
    // 4. On overflow out is emptied, so no caller gets a cut path.
    if (text.size() >= capacity) {
        out[0] = '\0';
        return false;
    }
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Reads one decimal number at text[*at], skipping blanks before it.
bool ReadNumber(const char* text, size_t length, size_t* at, int* value)
{
    while (*at < length && IsBlank(text[*at]))
        ++*at;
    const size_t start = *at;
    long number = 0;
    while (*at < length && text[*at] >= '0' && text[*at] <= '9') {
        number = number * 10 + (text[*at] - '0');
        // Capping the value at 99999 keeps the long from overflowing. A longer number fails the
        // whole stamp.
        if (number > 99999)
            return false;
        ++*at;
    }
    // No digit after the blanks, whether at the end or at another character, fails the read.
    if (*at == start)
        return false;
    *value = static_cast<int>(number);
    return true;
}

}  // namespace

bool UninstallCommand(const char* programPath, char* command, size_t capacity)
{
    return CopyOut(std::string("\"") + programPath + "\"" + kUninstallSwitch, command, capacity);
}

bool FolderFromUninstallCommand(const char* command, char* folder, size_t capacity)
{
    if (capacity > 0)
        folder[0] = '\0';
    if (command == nullptr)
        return false;
    // The first " /uninstall" ends the path. Quoted or not, "C:\Pw\Pigeonwatch.exe /uninstall"
    // gives "C:\Pw\".
    const char* end = strstr(command, kUninstallSwitch);
    if (end == nullptr)
        return false;
    std::string path(command, end);
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    const size_t lastSlash = path.rfind('\\');
    // The root is checked after unquoting. A path without "X:\" at its start fails even if it
    // holds a backslash.
    if (!HasDriveRoot(path) || lastSlash == std::string::npos)
        return false;
    return CopyOut(path.substr(0, lastSlash + 1), folder, capacity);
}

bool CompleteDestination(const char* typed, char drive, char* destination, size_t capacity)
{
    if (capacity > 0)
        destination[0] = '\0';
    if (typed == nullptr)
        return false;
    size_t begin = 0, end = strlen(typed);
    while (begin < end && IsBlank(typed[begin]))
        ++begin;
    while (end > begin && IsBlank(typed[end - 1]))
        --end;
    if (begin == end)
        return false;
    std::string path(typed + begin, end - begin);
    if (!HasDriveRoot(path)) {
        const std::string root{drive, ':'};
        // With drive 'D', "Apps\Pw" becomes "D:\Apps\Pw" and "\Apps" becomes "D:\Apps".
        path = (path[0] == '\\' ? root : root + "\\") + path;
    }
    // Stopping at length 3 turns "C:\Apps\" into "C:\Apps" but leaves "C:\" as it is.
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return CopyOut(path, destination, capacity);
}

std::vector<std::string> FoldersToCreate(const char* destination)
{
    std::vector<std::string> folders;
    const std::string path = destination ? destination : "";
    // Each component from the fourth character on: the root "X:\" is there.
    for (size_t at = 3; at < path.size(); ++at) {
        // A backslash right after another one is skipped, so "C:\Apps\\Pw" gives "C:\Apps" and
        // then the whole path, with no empty component.
        if (path[at] == '\\' && path[at - 1] != '\\')
            folders.push_back(path.substr(0, at));
    }
    // A trailing backslash was already handled by the loop: "C:\Apps\" yields only "C:\Apps".
    if (path.size() > 3 && path.back() != '\\')
        folders.push_back(path);
    return folders;
}

bool ParseDateStamp(const char* text, size_t length, StampTime* stamp)
{
    if (text == nullptr || stamp == nullptr)
        return false;
    int values[7];
    size_t at = 0;
    for (int& value : values) {
        if (!ReadNumber(text, length, &at, &value))
            return false;
        // Numbers stand apart: "2002 12 08" but not "2002x12".
        if (at < length && !IsBlank(text[at]) && text[at] != '\r' && text[at] != '\n' && text[at] != '\0')
            return false;
    }
    // The values are read in the order year, month, day, hour, minute, second, millisecond. Text
    // after the seventh number is not examined.
    const StampTime read{values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
    if (read.year < 1601 || read.year > 30827 || read.month < 1 || read.month > 12 || read.day < 1 ||
        read.day > 31 || read.hour > 23 || read.minute > 59 || read.second > 59 || read.millisecond > 999)
        return false;
    *stamp = read;
    return true;
}

std::string LicenseForDisplay(const char* text, size_t length)
{
    std::string shown;
    // The reserve allows one added carriage return per 16 bytes. More line breaks only mean the
    // string regrows.
    shown.reserve(length + length / 16);
    // Line breaks come as "\r\n" or "\n"; a carriage return elsewhere is
    // dropped too.
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\r')
            continue;
        if (text[i] == '\n')
            shown += "\r\n";
        else
            shown += text[i];
    }
    // Only the final line break is dropped, so "a\nb\n" shows as "a\r\nb".
    if (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "\r\n") == 0)
        shown.resize(shown.size() - 2);
    return shown;
}
