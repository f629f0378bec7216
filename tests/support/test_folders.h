// test_folders.h: folders a Windows test program makes and removes, and a
// file's last-write time.
#pragma once
#include <windows.h>

#include <string>

// Removes a folder with everything in it, read-only files too (a missing
// one is fine).
void RemoveFolderTree(const std::string& folder);

// A file's last-write time; false when it cannot be read.
bool LastWriteTime(const std::string& path, FILETIME* time);
