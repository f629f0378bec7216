// test_folders.cpp: folders and file times for the Windows test programs.
#include "support/test_folders.h"

bool LastWriteTime(const std::string& path, FILETIME* time)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Returns false both when the file cannot be opened and when its time cannot be read.
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool read = GetFileTime(file, nullptr, nullptr, time) != FALSE;
    CloseHandle(file);
    return read;
}

void RemoveFolderTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    // "\\*" matches every entry, including "." and "..", which are skipped so the recursion never
    // reaches the folder itself or its parent.
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            // Clearing the attributes first lets read-only files and folders be deleted too.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolderTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // The folder goes only after it has been emptied; for a missing folder the search finds
    // nothing and this call fails quietly.
    RemoveDirectoryA(folder.c_str());
}
