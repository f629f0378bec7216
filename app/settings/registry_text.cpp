// registry_text.cpp: ExportKey and ImportFile over the Win32 registry and files.
#include "app/settings/registry_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

#include "app/settings/registry_text_format.h"
#include "common/text_search.h"

namespace {

// Index order must match kRegRootNames and RootKey, because ImportFile turns a section's root
// index back into a key through RootKey.
const char* RootName(HKEY root)
{
    if (root == HKEY_CURRENT_USER)
        return kRegRootNames[0];
    if (root == HKEY_CLASSES_ROOT)
        return kRegRootNames[1];
    if (root == HKEY_LOCAL_MACHINE)
        return kRegRootNames[2];
    if (root == HKEY_USERS)
        return kRegRootNames[3];
    // Any other root makes ExportKey refuse with RT_ERROR_BAD_ROOT.
    return nullptr;
}

HKEY RootKey(int index)
{
    static const HKEY kRoots[4] = {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE,
                                   HKEY_USERS};
    // index must be 0 to 3, the positions in kRegRootNames.
    return kRoots[index];
}

RegTextType TextType(DWORD type)
{
    switch (type) {
    case REG_SZ:
        return RT_TEXT;
    case REG_DWORD:
        return RT_DWORD;
    case REG_BINARY:
        return RT_BINARY;
    default:
        // RT_OTHER covers every other registry type; ImportFile writes every type other than text
        // and number back as REG_BINARY.
        return RT_OTHER;
    }
}

// Appends the section of key (named path) and of every key below it.
uint32_t DumpKey(HKEY key, const char* rootName, const char* path, RegTextBuffer* out)
{
    // The section line comes before the key's values; children get their own sections afterwards.
    AppendKeyLine(out, rootName, path);

    DWORD longestName = 0;
    DWORD longestData = 0;
    LONG error = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &longestName, &longestData, nullptr, nullptr);
    if (error != ERROR_SUCCESS)
        return static_cast<uint32_t>(error);
    // Two bytes of slack over the longest name and data the key reported.
    char* name = static_cast<char*>(malloc(longestName + 2));
    uint8_t* data = static_cast<uint8_t*>(malloc(longestData + 2));
    if (name == nullptr || data == nullptr) {
        free(name);
        free(data);
        return RT_ERROR_GENERIC;
    }
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = longestName + 2;
        DWORD dataSize = longestData + 2;
        DWORD type = 0;
        error = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataSize);
        if (error != ERROR_SUCCESS)
            break;
        AppendValueLine(out, name, TextType(type), data, dataSize);
    }
    free(name);
    free(data);
    // Only ERROR_NO_MORE_ITEMS is a normal end of the values; any other enumeration error ends the
    // dump with that error.
    if (error != ERROR_NO_MORE_ITEMS)
        return static_cast<uint32_t>(error);
    // A blank line closes the section before the sections of the children.
    RegTextAppend(out, "\r\n", 2);

    size_t pathLength = strlen(path);
    // Children are dumped depth first, so each key's section comes right before those of its
    // subkeys.
    for (DWORD index = 0;; ++index) {
        // Registry key names are at most 255 characters, plus the terminator.
        char child[257];
        DWORD childLength = sizeof child;
        error = RegEnumKeyExA(key, index, child, &childLength, nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_NO_MORE_ITEMS)
            break;
        if (error != ERROR_SUCCESS)
            return static_cast<uint32_t>(error);
        // Path, backslash, child name and terminator: "Software\X" (10) and "Acc" (3) need 15
        // bytes.
        char* childPath = static_cast<char*>(malloc(pathLength + childLength + 2));
        if (childPath == nullptr)
            return RT_ERROR_GENERIC;
        snprintf(childPath, pathLength + childLength + 2, "%s\\%s", path, child);
        HKEY childKey = nullptr;
        error = RegOpenKeyExA(key, child, 0, KEY_READ, &childKey);
        // A subkey that cannot be opened stops the whole dump with the open error.
        uint32_t result = static_cast<uint32_t>(error);
        if (error == ERROR_SUCCESS) {
            result = DumpKey(childKey, rootName, childPath, out);
            RegCloseKey(childKey);
        }
        free(childPath);
        if (result != 0)
            return result;
    }
    return 0;
}

// Moves the finished file over the target. Windows 95 and 98 have no
// MoveFileEx: there the old file is deleted first, and a failure in between
// leaves the complete new file under its temporary name.
bool PutInPlace(const char* temporary, const char* target)
{
    // Write-through makes the move reach the disk before the call returns.
    if (MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // The delete-then-move fallback is used only when the call is not implemented, not after an
    // ordinary failure.
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return false;
    DeleteFileA(target);
    return MoveFileA(temporary, target) != FALSE;
}

// Creates a new empty file beside target under a name no longer than the
// target's own ("~" and hexadecimal digits), so that it fits wherever the
// target fits. Returns the open handle and the name in *temporary (a heap
// text), or INVALID_HANDLE_VALUE with the system's error left as it was.
HANDLE CreateTemporaryBeside(const char* target, char** temporary)
{
    *temporary = nullptr;
    size_t targetLength = strlen(target);
    size_t nameStart = targetLength;
    // Walks back to the last "\", "/" or ":" so nameStart is where the file name begins.
    while (nameStart > 0 && target[nameStart - 1] != '\\' && target[nameStart - 1] != '/' &&
           target[nameStart - 1] != ':')
        --nameStart;
    size_t nameLength = targetLength - nameStart;
    // A target ending in a separator has no file name to stand beside.
    if (nameLength == 0) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // Names longer than 9 characters get 8 hexadecimal digits, names of 2 to 9 get one fewer
    // digits than their length, and a 1-character name gets 1 digit.
    size_t digits = nameLength > 9 ? 8 : nameLength > 1 ? nameLength - 1 : 1;
    // With "~" the temporary name is as long as the target's name, or 9 when that is longer:
    // "work.pwpf" (9) gives "~" plus 8 digits; "a.pwpf" (6) gives "~" plus 5.
    size_t length = nameStart + (nameLength > 1 ? 1 : 0) + digits;
    char* name = static_cast<char*>(malloc(length + 1));
    if (name == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    memcpy(name, target, nameStart);
    if (nameLength > 1)
        name[nameStart] = '~';
    char* number = name + length - digits;
    // A single digit has only 16 values; otherwise 256 consecutive numbers are tried.
    uint32_t candidates = digits >= 2 ? 256u : 16u;
    // Tick count and process id make two processes unlikely to try the same numbers at once.
    uint32_t start = GetTickCount() ^ (GetCurrentProcessId() << 12);
    for (uint32_t attempt = 0; attempt < candidates; ++attempt) {
        uint32_t value = start + attempt;
        // Writes the low hexadecimal digits of value, the lowest nibble last.
        for (size_t i = digits; i > 0; --i) {
            number[i - 1] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        }
        name[length] = '\0';
        // A candidate equal to the target's own name, ignoring case and including the terminator,
        // is skipped so the target is never taken.
        if (EqualNoCase(name + nameStart, target + nameStart, nameLength + 1))
            continue;
        // CREATE_NEW fails on an existing file instead of overwriting it.
        HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            *temporary = name;
            return file;
        }
        DWORD error = GetLastError();
        // Only a name clash moves on to the next number; any other error ends the search.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    // The error is saved around free so the caller still sees the system's reason.
    DWORD error = GetLastError();
    free(name);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Writes text into a temporary file beside target and then puts it in the
// target's place. Returns 0 or the export's error number; *lastError gets the
// system's last error right after the failed call.
uint32_t WriteWhole(const char* target, const char* text, size_t length, uint32_t* lastError)
{
    char* temporary = nullptr;
    HANDLE file = CreateTemporaryBeside(target, &temporary);
    if (file == INVALID_HANDLE_VALUE) {
        *lastError = GetLastError();
        return RT_ERROR_CANNOT_CREATE;
    }
    uint32_t result = 0;
    size_t done = 0;
    while (done < length && result == 0) {
        // Written in chunks of at most 1 MiB (0x100000 bytes) so each count fits a DWORD.
        DWORD chunk = length - done > 0x100000 ? 0x100000 : static_cast<DWORD>(length - done);
        DWORD written = 0;
        if (!WriteFile(file, text + done, chunk, &written, nullptr) || written != chunk)
            result = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
        done += written;
    }
    // The data is flushed to disk before the temporary file takes the target's place.
    if (result == 0 && !FlushFileBuffers(file))
        result = GetLastError();
    *lastError = result;
    CloseHandle(file);
    bool complete = result == 0;
    // The target is replaced only by a file that was written and flushed completely.
    if (complete && !PutInPlace(temporary, target)) {
        *lastError = GetLastError();
        result = RT_ERROR_CANNOT_CREATE;
    }
    // A failed temporary file goes, unless it is complete and the only copy left.
    if (result != 0 && (!complete || GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES))
        DeleteFileA(temporary);
    free(temporary);
    // A failure with no system error still gives the caller a non-zero number.
    if (result != 0 && *lastError == 0)
        *lastError = result;
    return result;
}

}  // namespace

uint32_t ExportKey(StoreHandle root, const char* keyPath, const char* header, const char* file,
                   ExportFailure* failure)
{
    // Lets callers pass no failure record while the code below can always write one.
    ExportFailure ignored{};
    if (failure == nullptr)
        failure = &ignored;
    *failure = ExportFailure{};
    const char* rootName = RootName(static_cast<HKEY>(root));
    if (rootName == nullptr || keyPath == nullptr || file == nullptr) {
        failure->lastError = RT_ERROR_BAD_ROOT;
        return RT_ERROR_BAD_ROOT;
    }
    HKEY key = nullptr;
    // The key must exist; a missing or unreadable key reports RT_ERROR_NO_KEY, not a file error.
    if (RegOpenKeyExA(static_cast<HKEY>(root), keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        failure->lastError = RT_ERROR_NO_KEY;
        return RT_ERROR_NO_KEY;
    }

    // The whole dump is built in memory first: the file is only touched once
    // the registry has been read completely.
    RegTextBuffer text{};
    // Without a header the dump starts with "REGEDIT4".
    RegTextAppend(&text, header != nullptr ? header : "REGEDIT4",
                  strlen(header != nullptr ? header : "REGEDIT4"));
    RegTextAppend(&text, "\r\n\r\n", 4);
    uint32_t result = DumpKey(key, rootName, keyPath, &text);
    RegCloseKey(key);
    // A failed append in the buffer turns an otherwise complete dump into RT_ERROR_GENERIC, so a
    // partial dump never reaches the file.
    if (result == 0 && text.failed)
        result = RT_ERROR_GENERIC;
    if (result == 0) {
        result = WriteWhole(file, text.data, text.length, &failure->lastError);
        // inFile tells ExportForDeactivation that trying another file name may help.
        failure->inFile = result != 0;
    } else {
        failure->lastError = result;
    }
    RegTextFree(&text);
    return result;
}

uint32_t ImportFile(const char* file, const char* header, const char* rootName,
                    const char* keyPath)
{
    if (file == nullptr)
        return RT_ERROR_GENERIC;
    HANDLE handle = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return RT_ERROR_GENERIC;
    DWORD high = 0;
    DWORD size = GetFileSize(handle, &high);
    // INVALID_FILE_SIZE is also a valid low size word, so only a set last error counts as failure.
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        uint32_t error = GetLastError();
        CloseHandle(handle);
        return error;
    }
    // Files of 4 GiB or more, or just under 2 GiB and above, are refused, which also keeps size +
    // 1 from overflowing.
    if (high != 0 || size > 0x7FFFFFF0) {
        CloseHandle(handle);
        return RT_ERROR_NO_MEMORY;
    }
    char* text = static_cast<char*>(malloc(size + 1));
    if (text == nullptr) {
        CloseHandle(handle);
        return RT_ERROR_NO_MEMORY;
    }
    DWORD got = 0;
    // An empty file skips ReadFile; got stays 0 and matches size.
    BOOL read = size == 0 || ReadFile(handle, text, size, &got, nullptr);
    CloseHandle(handle);
    if (!read || got != size) {
        free(text);
        return RT_ERROR_NOT_READ;
    }
    text[size] = '\0';
    // An empty file imports nothing and succeeds, which is how a newly created profile file is
    // accepted.
    if (size == 0) {
        free(text);
        return 0;
    }
    if (!CheckDumpHeader(text, header, rootName, keyPath)) {
        free(text);
        return RT_ERROR_BAD_FORMAT;
    }

    // Sections are confined to the key the header check vouched for.
    int confinedRoot = -1;
    if (rootName != nullptr && keyPath != nullptr) {
        for (int i = 0; i < 4; ++i) {
            // Compares including the terminator, so only an exact name matches, ignoring case.
            if (EqualNoCase(rootName, kRegRootNames[i], strlen(kRegRootNames[i]) + 1))
                confinedRoot = i;
        }
    }

    uint32_t result = 0;
    HKEY current = nullptr;
    char* line = text;
    while (line != nullptr) {
        // Lines end only at "\r\n"; the last line may have no ending.
        char* end = strstr(line, "\r\n");
        char* next = nullptr;
        if (end != nullptr) {
            *end = '\0';
            next = end + 2;
        }
        TrimBlanks(line);
        // A new section line always closes the key of the previous section.
        if (line[0] == '[') {
            if (current != nullptr) {
                RegCloseKey(current);
                current = nullptr;
            }
            int root = 0;
            const char* path = nullptr;
            size_t pathLength = 0;
            bool wanted = ParseKeyLine(line, &root, &path, &pathLength);
            if (wanted && confinedRoot >= 0)
                wanted = root == confinedRoot && PathWithin(path, pathLength, keyPath);
            // A section outside the confined key leaves current null, so its value lines are
            // skipped.
            if (wanted) {
                char* keyName = static_cast<char*>(malloc(pathLength + 1));
                if (keyName != nullptr) {
                    memcpy(keyName, path, pathLength);
                    keyName[pathLength] = '\0';
                    LONG error = RegCreateKeyExA(RootKey(root), keyName, 0, nullptr,
                                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                                 &current, nullptr);
                    // result follows the most recent section: a later section that opens sets it
                    // back to 0.
                    if (error != ERROR_SUCCESS) {
                        current = nullptr;
                        result = static_cast<uint32_t>(error);
                    } else {
                        result = 0;
                    }
                    free(keyName);
                } else {
                    result = RT_ERROR_NO_MEMORY;
                }
            }
        } else if (line[0] == '"' && current != nullptr) {
            RegValue value{};
            if (ParseValueLine(line, &value)) {
                // RT_TEXT becomes REG_SZ, RT_DWORD becomes REG_DWORD, and every other type becomes
                // REG_BINARY.
                DWORD type = value.type == RT_TEXT    ? REG_SZ
                             : value.type == RT_DWORD ? REG_DWORD
                                                      : REG_BINARY;
                RegSetValueExA(current, value.name, 0, type, value.data,
                               static_cast<DWORD>(value.size));
                RegValueFree(&value);
            }
        }
        line = next;
    }
    // The last section's key has no following section line to close it.
    if (current != nullptr)
        RegCloseKey(current);
    free(text);
    return result;
}
