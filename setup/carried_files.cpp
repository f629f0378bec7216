// carried_files.cpp: the carried resources, the date stamp and whole-file
// writes (see carried_files.h).
#include "setup/carried_files.h"

#include "setup/resources/resource_ids.h"
#include "setup/setup_rules.h"

#include <cstring>

namespace {

// Removes the partly written file and keeps the error of the failure.
bool Fail(const char* partFile)
{
    // The error is read before DeleteFileA, which can change it, and set back afterwards, so the
    // caller sees the failure that led here and not the outcome of the delete.
    const DWORD error = GetLastError();
    DeleteFileA(partFile);
    SetLastError(error);
    return false;
}

bool WriteAll(HANDLE file, const char* bytes, size_t size)
{
    while (size > 0) {
        // WriteFile takes a DWORD count, so the bytes go in pieces of at most 0x100000 (1 MiB):
        // 2.5 MiB is written as 1, 1 and 0.5 MiB. A short write counts as a failure.
        const DWORD chunk = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr) || written != chunk)
            return false;
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

}  // namespace

bool LoadCarried(UINT id, CarriedData* data)
{
    HMODULE self = GetModuleHandleA(nullptr);
    // The bytes point into the loaded module's resource and are not copied; data is left as it was
    // when the resource is missing or cannot be locked.
    HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (found == nullptr)
        return false;
    HGLOBAL loaded = LoadResource(self, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes == nullptr)
        return false;
    data->bytes = static_cast<const char*>(bytes);
    data->size = SizeofResource(self, found);
    return true;
}

FILETIME InstalledFileTime()
{
    FILETIME time{};
    CarriedData stamp{};
    StampTime read{};
    // Each stamp field is narrowed to a WORD. If SystemTimeToFileTime rejects the values, or there
    // is no stamp, the present time is used.
    if (LoadCarried(IDR_DATE_STAMP, &stamp) && ParseDateStamp(stamp.bytes, stamp.size, &read)) {
        SYSTEMTIME system{};
        system.wYear = static_cast<WORD>(read.year);
        system.wMonth = static_cast<WORD>(read.month);
        system.wDay = static_cast<WORD>(read.day);
        system.wHour = static_cast<WORD>(read.hour);
        system.wMinute = static_cast<WORD>(read.minute);
        system.wSecond = static_cast<WORD>(read.second);
        system.wMilliseconds = static_cast<WORD>(read.millisecond);
        if (SystemTimeToFileTime(&system, &time))
            return time;
    }
    GetSystemTimeAsFileTime(&time);
    return time;
}

bool WriteFileWhole(const char* path, const void* bytes, size_t size, const FILETIME& time)
{
    // The new file goes into the target's folder, so that it takes the
    // target's place by a rename on the same disk.
    char folder[MAX_PATH];
    const char* slash = strrchr(path, '\\');
    // The folder is everything before the last backslash. A path with no backslash, or a folder
    // part too long to fit with its terminator in MAX_PATH bytes, fails with ERROR_BAD_PATHNAME.
    if (slash == nullptr || static_cast<size_t>(slash - path) >= sizeof folder) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    memcpy(folder, path, slash - path);
    folder[slash - path] = '\0';
    char part[MAX_PATH];
    // With 0 as its number, GetTempFileNameA creates an empty, uniquely named "pws" file in that
    // folder. CREATE_ALWAYS then opens that file again and empties it.
    if (GetTempFileNameA(folder, "pws", 0, part) == 0)
        return false;
    HANDLE file = CreateFileA(part, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(part);
    // Because of short-circuiting, the flush runs only after a complete write, and the times are
    // set only after a successful flush. The error is read before CloseHandle can change it.
    const bool whole = WriteAll(file, static_cast<const char*>(bytes), size) && FlushFileBuffers(file) &&
                       SetFileTime(file, &time, &time, &time);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!whole) {
        SetLastError(error);
        return Fail(part);
    }
    if (MoveFileExA(part, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // Only ERROR_CALL_NOT_IMPLEMENTED, where the system has no MoveFileEx, leads to the fallback
    // below. Any other error fails.
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return Fail(part);
    // Windows 95, 98 and Me: no replacing move.
    if (!DeleteFileA(path) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return Fail(part);
    // MoveFileA does not replace an existing file, which is why the target is deleted first.
    return MoveFileA(part, path) ? true : Fail(part);
}
