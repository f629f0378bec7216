// saved_folders.cpp: the list of saved message folders and their files.
#include "app/ui/saved_folders.h"

#include "app/ui/saved_names.h"
#include "common/text_search.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

namespace {

// The names saved messages are written under (message_file.h): whole
// messages and partial copies ("\??????-??????-*.eml", with each "?" escaped
// so that no "??-" reads as a trigraph).
constexpr const char* kWholePattern = "\\\?\?\?\?\?\?-\?\?\?\?\?\?-*.eml";
constexpr const char* kPartialPattern = "\\p\?\?\?\?\?\?-\?\?\?\?\?\?-*.eml";

struct SavedFolder {
    std::string name;
    Mailbox* mailbox = nullptr;
    uint32_t count = 0;
};

struct SavedRoot {
    bool exists = false;
    std::string path;  // ends in a backslash
    std::vector<SavedFolder> folders;
};

SavedRoot g_root;

bool IsDotName(const char* name)
{
    const size_t n = strlen(name);
    return name[0] == '.' && n <= 2;
}

// Calls visit(find data) for each file (not directory) matching pattern.
template <typename Visit>
void ForEachFile(const std::string& pattern, Visit visit)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            visit(found);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

std::string FolderPath(uint32_t folder)
{
    return g_root.path + g_root.folders[folder].name;
}

bool ValidFolder(uint32_t folder)
{
    return g_root.exists && folder < g_root.folders.size();
}

bool EntryPath(uint32_t folder, const MessageEntry* entry, std::string* path)
{
    char name[300];
    if (!SavedFileName(entry, name, sizeof name))
        return false;
    *path = FolderPath(folder) + "\\" + name;
    return true;
}

int32_t EntryIndex(const Mailbox* mailbox, const MessageEntry* entry)
{
    const uint32_t count = MailboxCount(mailbox);
    for (uint32_t i = 0; i < count; ++i) {
        if (MailboxEntryAt(mailbox, i) == entry)
            return static_cast<int32_t>(i);
    }
    return -1;
}

StatusCode Scan(const char* root)
{
    const DWORD attributes = GetFileAttributesA(root);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return ST_SERVER_ERROR;
    g_root.exists = true;
    g_root.path = root;
    if (g_root.path.back() != '\\')
        g_root.path += '\\';
    g_root.folders.reserve(10);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((g_root.path + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return ST_NOT_READY;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || IsDotName(found.cFileName))
            continue;
        bool known = false;
        for (const SavedFolder& folder : g_root.folders)
            known = known || EqualNoCase(folder.name.c_str(), found.cFileName, ~0ul);
        if (known)
            continue;
        SavedFolder folder;
        folder.name = found.cFileName;
        ForEachFile(g_root.path + folder.name + kWholePattern, [&](const WIN32_FIND_DATAA&) { ++folder.count; });
        g_root.folders.push_back(std::move(folder));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return ST_OK;
}

}  // namespace

StatusCode ScanSavedRoot(const char* root)
{
    if (root == nullptr || root[0] == '\0' || g_root.exists)
        return ST_NOT_READY;
    StatusCode result = ST_OK;
    try {
        result = Scan(root);
    } catch (const std::bad_alloc&) {
        result = ST_NO_MEMORY;
    }
    if (result != ST_OK)
        FreeSavedRoot();
    return result;
}

void FreeSavedRoot()
{
    for (SavedFolder& folder : g_root.folders)
        MailboxDestroy(&folder.mailbox);
    g_root = SavedRoot{};
}

const char* SavedRootPath()
{
    return g_root.path.c_str();
}

uint32_t SavedFolderCount()
{
    return static_cast<uint32_t>(g_root.folders.size());
}

const char* SavedFolderName(uint32_t folder)
{
    return ValidFolder(folder) ? g_root.folders[folder].name.c_str() : nullptr;
}

StatusCode SavedFolderIndex(const char* name, uint32_t* folder)
{
    if (name == nullptr || folder == nullptr)
        return ST_BAD_ARGUMENT;
    for (size_t i = 0; i < g_root.folders.size(); ++i) {
        if (EqualNoCase(g_root.folders[i].name.c_str(), name, ~0ul)) {
            *folder = static_cast<uint32_t>(i);
            return ST_OK;
        }
    }
    return ST_BAD_ARGUMENT;
}

uint32_t SavedFolderMessageCount(uint32_t folder)
{
    return ValidFolder(folder) ? g_root.folders[folder].count : 0;
}

Mailbox* LoadSavedFolder(uint32_t folder)
{
    if (!ValidFolder(folder))
        return nullptr;
    SavedFolder& record = g_root.folders[folder];
    MailboxDestroy(&record.mailbox);
    record.count = 0;
    const std::string path = FolderPath(folder);
    bool full = false;
    for (const char* pattern : {kWholePattern, kPartialPattern}) {
        ForEachFile(path + pattern, [&](const WIN32_FIND_DATAA& found) {
            if (full)
                return;
            MessageEntry entry;
            ReadSavedFileName(found.cFileName, &entry);
            entry.Size = found.nFileSizeLow;
            SavedSizeText(entry.Size, entry.SizeText, sizeof entry.SizeText);
            if (MailboxAdd(&record.mailbox, &entry) != ST_OK) {
                full = true;  // out of memory: the entries so far are listed
                return;
            }
            ++record.count;
        });
    }
    return record.count > 0 ? record.mailbox : nullptr;
}

StatusCode ReadSavedMessage(uint32_t folder, const MessageEntry* entry, char** text, size_t* length)
{
    if (text == nullptr || entry == nullptr || !ValidFolder(folder))
        return ST_BAD_ARGUMENT;
    *text = nullptr;
    if (length != nullptr)
        *length = 0;
    std::string path;
    if (!EntryPath(folder, entry, &path))
        return ST_FILE_ERROR;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ST_FILE_ERROR;
    StatusCode result = ST_OK;
    const DWORD size = GetFileSize(file, nullptr);
    char* buffer = size == INVALID_FILE_SIZE ? nullptr : static_cast<char*>(malloc(size_t(size) + 1));
    DWORD read = 0;
    if (size == INVALID_FILE_SIZE)
        result = ST_FILE_ERROR;
    else if (buffer == nullptr)
        result = ST_NO_MEMORY;
    else if (!ReadFile(file, buffer, size, &read, nullptr))
        result = ST_FILE_ERROR;
    CloseHandle(file);
    if (result != ST_OK) {
        free(buffer);
        return result;
    }
    buffer[read] = '\0';
    *text = buffer;
    if (length != nullptr)
        *length = read;
    return ST_OK;
}

StatusCode DeleteSavedMessage(uint32_t folder, const MessageEntry* entry)
{
    if (entry == nullptr || !ValidFolder(folder))
        return ST_BAD_ARGUMENT;
    SavedFolder& record = g_root.folders[folder];
    const int32_t index = EntryIndex(record.mailbox, entry);
    std::string path;
    if (index < 0 || !EntryPath(folder, entry, &path))
        return ST_BAD_ARGUMENT;
    if (!DeleteFileA(path.c_str()))
        return ST_SERVER_ERROR;
    MailboxRemoveAt(record.mailbox, static_cast<uint32_t>(index));
    if (record.count > 0)
        --record.count;
    return ST_OK;
}

StatusCode DeleteSavedFolder(uint32_t folder)
{
    if (!ValidFolder(folder))
        return ST_BAD_ARGUMENT;
    const std::string path = FolderPath(folder);
    for (const char* pattern : {kWholePattern, kPartialPattern}) {
        std::vector<std::string> names;
        ForEachFile(path + pattern, [&](const WIN32_FIND_DATAA& found) { names.push_back(found.cFileName); });
        for (const std::string& name : names)
            DeleteFileA((path + "\\" + name).c_str());
    }
    RemoveDirectoryA(path.c_str());  // stays when other files are left in it
    MailboxDestroy(&g_root.folders[folder].mailbox);
    g_root.folders.erase(g_root.folders.begin() + folder);
    return ST_OK;
}
