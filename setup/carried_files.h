// carried_files.h: the files the installer carries as resources of its own
// file, the time the installed files get, and writing a file whole.
#pragma once
#include <windows.h>

#include <cstddef>

// The bytes of carried resource id (raw data); false when it is missing.
struct CarriedData {
    const char* bytes;
    size_t size;
};
bool LoadCarried(UINT id, CarriedData* data);

// The installed files' time: the date stamp resource taken as UTC; without
// a readable stamp, the present time.
FILETIME InstalledFileTime();

// Writes size bytes as the file at path, whole or not at all: the bytes go to
// a new file beside it, which gets time as its creation, last-access and
// last-write time and then takes the place of the old file (where the system
// cannot replace a file in one step, as Windows 95, 98 and Me cannot, the
// old file is deleted first). On failure the old file is untouched, the new
// one removed, and the system's error is left for GetLastError.
bool WriteFileWhole(const char* path, const void* bytes, size_t size, const FILETIME& time);
