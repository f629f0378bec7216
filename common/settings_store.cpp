// settings_store.cpp: the store helpers on the Win32 registry (Reg*A calls).
#include "common/settings_store.h"

#include <cstdlib>
#include <cstring>
#include <windows.h>

#include "common/fixed_text.h"
#include "common/password_scramble.h"

// Relative to HKEY_CURRENT_USER, as StoreOpen takes its path; the doubled backslashes are path
// separators inside the C string.
const char kStoreKeyPath[] = "Software\\Brindor\\Pigeonwatch";

namespace {

HKEY AsKey(StoreHandle handle)
{
    return static_cast<HKEY>(handle);
}

bool IsKnownKind(uint32_t kind)
{
    // The kinds run without gaps from VK_STRING_BUF (0x8000) to VK_BINARY (0x8008), so one range
    // test admits all nine and nothing else.
    return kind >= VK_STRING_BUF && kind <= VK_BINARY;
}

enum class KeyUse { Read, Write, Remove };

// The key a read, write or removal acts on: the store key itself, or its
// subkey, opened with the rights the use needs (created only for writing).
// *opened says whether the caller must close it.
LONG KeyFor(HKEY store, const char* subkey, KeyUse use, HKEY* key, bool* opened)
{
    *opened = false;
    // No subkey, or an empty one, means the store key itself; that key is lent, not opened, so
    // *opened stays false and the caller must not close it.
    if (subkey == nullptr || subkey[0] == '\0') {
        *key = store;
        return ERROR_SUCCESS;
    }
    // Only a write creates a missing subkey; a read or removal just opens it with KEY_READ or
    // KEY_SET_VALUE, so a missing subkey comes back as an error and is not created.
    LONG error = use == KeyUse::Write
        ? RegCreateKeyExA(store, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, key, nullptr)
        : RegOpenKeyExA(store, subkey, 0, use == KeyUse::Read ? KEY_READ : KEY_SET_VALUE, key);
    if (error == ERROR_SUCCESS)
        *opened = true;
    return error;
}

// Reads the whole value into a new heap block (one spare zero byte after it).
LONG QueryWhole(HKEY key, const char* name, DWORD* type, uint8_t** data, DWORD* size)
{
    *data = nullptr;
    DWORD needed = 0;
    // A first query with no buffer only asks for the size; a missing value ends here with
    // ERROR_FILE_NOT_FOUND.
    LONG error = RegQueryValueExA(key, name, nullptr, type, nullptr, &needed);
    if (error != ERROR_SUCCESS)
        return error;
    // The value can change between the size query and the read: on ERROR_MORE_DATA, got carries
    // the new size and the read is tried again, giving up after four attempts with the last error.
    for (int attempt = 0; attempt < 4; ++attempt) {
        uint8_t* buffer = static_cast<uint8_t*>(malloc(needed + 2));
        if (buffer == nullptr)
            return ERROR_OUTOFMEMORY;
        DWORD got = needed;
        error = RegQueryValueExA(key, name, nullptr, type, buffer, &got);
        // got is at most needed, so the two zero bytes land in the two spare bytes and end the
        // block as text whatever its stored type.
        if (error == ERROR_SUCCESS) {
            buffer[got] = 0;
            buffer[got + 1] = 0;
            *data = buffer;
            *size = got;
            return ERROR_SUCCESS;
        }
        free(buffer);
        if (error != ERROR_MORE_DATA)
            return error;
        needed = got;  // the value grew in between
    }
    return error;
}

StatusCode ReadFromKey(HKEY key, const char* name, void* destination, uint32_t* size,
                       uint32_t kind)
{
    DWORD type = 0;
    uint8_t* data = nullptr;
    DWORD stored = 0;
    LONG error = QueryWhole(key, name, &type, &data, &stored);
    // Registry errors fold into three statuses: a missing value, missing memory, and
    // ST_SERVER_ERROR for anything else.
    if (error == ERROR_FILE_NOT_FOUND)
        return ST_NOT_FOUND;
    if (error == ERROR_OUTOFMEMORY)
        return ST_NO_MEMORY;
    if (error != ERROR_SUCCESS)
        return ST_SERVER_ERROR;

    StatusCode result = ST_OK;
    switch (kind) {
    case VK_STRING_BUF:
    case VK_PATH_BUF: {
        char* text = static_cast<char*>(destination);
        // CopyTextN cuts the text to the capacity held in *size; the count it returns then
        // replaces that capacity.
        size_t copied = CopyTextN(text, *size, reinterpret_cast<const char*>(data), stored);
        *size = static_cast<uint32_t>(copied);
        break;
    }
    case VK_STRING:
    case VK_PATH: {
        // The text ends at the first zero byte within the stored size: "abc" stored with its
        // terminator (4 bytes) gives a 3-character copy while *size reports 4.
        size_t length = strnlen(reinterpret_cast<const char*>(data), stored);
        char* copy = static_cast<char*>(malloc(length + 1));
        if (copy == nullptr) {
            result = ST_NO_MEMORY;
            break;
        }
        memcpy(copy, data, length);
        copy[length] = '\0';
        *static_cast<char**>(destination) = copy;
        if (size != nullptr)
            *size = stored;
        break;
    }
    case VK_PASSWORD: {
        // Two stored bytes make one character, plus one for the terminator: 6 stored bytes need 4,
        // giving a 3-character text.
        char* text = static_cast<char*>(malloc(stored / 2 + 1));
        if (text == nullptr) {
            result = ST_NO_MEMORY;
            break;
        }
        size_t length = UnscramblePassword(data, stored, text);
        *static_cast<char**>(destination) = text;
        if (size != nullptr)
            *size = static_cast<uint32_t>(length);
        break;
    }
    case VK_DWORD:
        // A REG_DWORD of at least 4 bytes is copied whole; a byte block, as WriteValue stores
        // VK_FLAG, gives its first byte widened to 32 bits.
        if (type == REG_DWORD && stored >= 4)
            memcpy(destination, data, 4);
        else if (type == REG_BINARY && stored >= 1)
            *static_cast<uint32_t*>(destination) = data[0];
        break;
    case VK_FLAG:
        if (stored >= 1)
            *static_cast<uint8_t*>(destination) = data[0];
        break;
    case VK_BINARY: {
        // A 10-byte block read into a 4-byte buffer copies 4 bytes and sets *size to 4; the rest
        // is dropped without an error.
        uint32_t count = stored < *size ? stored : *size;
        memcpy(destination, data, count);
        *size = count;
        break;
    }
    default:
        result = ST_SERVER_ERROR;
        break;
    }
    // The block from QueryWhole is freed on every path, including the failed allocations above.
    free(data);
    return result;
}

}  // namespace

StatusCode StoreOpen(const char* path, StoreHandle* store)
{
    if (path == nullptr || store == nullptr)
        return ST_BAD_ARGUMENT;
    *store = nullptr;
    HKEY key = nullptr;
    // The key is created when missing, so a store that does not exist yet opens empty instead of
    // failing.
    LONG error = RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // Both out-of-memory codes map to ST_NO_MEMORY; *store was cleared above, so each failure
    // leaves it null.
    if (error == ERROR_OUTOFMEMORY || error == ERROR_NOT_ENOUGH_MEMORY)
        return ST_NO_MEMORY;
    if (error != ERROR_SUCCESS)
        return ST_FAILED;
    *store = key;
    return ST_OK;
}

void StoreClose(StoreHandle store)
{
    if (store != nullptr)
        RegCloseKey(AsKey(store));
}

StatusCode ReadValue(StoreHandle store, const char* subkey, const char* name,
                     void* destination, uint32_t* size, uint32_t kind)
{
    if (destination == nullptr)
        return ST_BAD_ARGUMENT;
    bool buffered = kind == VK_STRING_BUF || kind == VK_PATH_BUF;
    // Checked before the store and name, so a buffered read without a size hands back an emptied
    // buffer even when the other arguments are null.
    if (buffered && size == nullptr) {
        static_cast<char*>(destination)[0] = '\0';
        return ST_BAD_ARGUMENT;
    }
    if (store == nullptr || name == nullptr)
        return ST_BAD_ARGUMENT;
    // VK_SCRAMBLED can only be written; reading it fails like an unknown kind.
    if (!IsKnownKind(kind) || kind == VK_SCRAMBLED)
        return ST_SERVER_ERROR;
    if (kind == VK_BINARY && size == nullptr)
        return ST_BAD_ARGUMENT;

    HKEY key = nullptr;
    bool opened = false;
    // A subkey that does not exist reads as a missing value.
    LONG error = KeyFor(AsKey(store), subkey, KeyUse::Read, &key, &opened);
    if (error == ERROR_FILE_NOT_FOUND)
        return ST_NOT_FOUND;
    if (error != ERROR_SUCCESS)
        return ST_SERVER_ERROR;
    StatusCode result = ReadFromKey(key, name, destination, size, kind);
    // Only a subkey KeyFor opened is closed; the store key stays open for the caller.
    if (opened)
        RegCloseKey(key);
    return result;
}

StatusCode WriteValue(StoreHandle store, const char* subkey, const char* name,
                      const void* data, uint32_t length, uint32_t kind)
{
    if (store == nullptr || name == nullptr)
        return ST_BAD_ARGUMENT;
    if (!IsKnownKind(kind))
        return ST_SERVER_ERROR;

    // The text kinds are the first six values, VK_STRING_BUF to VK_PASSWORD, which includes
    // VK_SCRAMBLED.
    bool isText = kind <= VK_PASSWORD;
    const char* text = static_cast<const char*>(data);
    // Null data is tested first, so text[0] is read only from a non-null text; an empty text of a
    // text kind deletes the value rather than storing an empty string.
    bool remove = data == nullptr || (isText && text[0] == '\0');

    // Build the bytes first, so that missing memory is reported before the
    // registry is touched.
    uint8_t* scrambled = nullptr;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    DWORD type = REG_BINARY;
    DWORD count = 0;
    if (!remove) {
        switch (kind) {
        case VK_SCRAMBLED:
        case VK_PASSWORD: {
            size_t textLength = strlen(text);
            // Each character takes two bytes, so "abc" becomes six; an empty text was already
            // turned into a removal, so the size here is never zero.
            scrambled = static_cast<uint8_t*>(malloc(2 * textLength));
            if (scrambled == nullptr)
                return ST_NO_MEMORY;
            ScramblePassword(text, textLength, scrambled);
            bytes = scrambled;
            count = static_cast<DWORD>(2 * textLength);
            break;
        }
        case VK_DWORD:
            type = REG_DWORD;
            count = 4;
            break;
        // A flag is stored as one byte of type REG_BINARY, which ReadValue can read back as
        // VK_FLAG or as VK_DWORD.
        case VK_FLAG:
            count = 1;
            break;
        case VK_BINARY:
            count = length;
            break;
        default:  // the text kinds, written with their terminating zero
            type = REG_SZ;
            count = static_cast<DWORD>(strlen(text) + 1);
            break;
        }
    }

    // A removal from a subkey that does not exist has nothing to remove.
    HKEY key = nullptr;
    bool opened = false;
    // When the key cannot be opened or created, nothing is written or deleted.
    if (KeyFor(AsKey(store), subkey, remove ? KeyUse::Remove : KeyUse::Write, &key, &opened) ==
        ERROR_SUCCESS) {
        if (remove)
            RegDeleteValueA(key, name);
        else
            RegSetValueExA(key, name, 0, type, bytes, count);
        if (opened)
            RegCloseKey(key);
    }
    // scrambled is null for every kind but the two password kinds, and free(nullptr) does nothing.
    free(scrambled);
    return ST_OK;
}

StatusCode OpenSubkey(StoreHandle store, const char* name, StoreHandle* subkey)
{
    if (store == nullptr || name == nullptr || subkey == nullptr)
        return ST_BAD_ARGUMENT;
    *subkey = nullptr;
    HKEY key = nullptr;
    // Unlike ReadValue with a subkey, this creates the subkey when missing; the caller closes it
    // with CloseSubkey.
    if (RegCreateKeyExA(AsKey(store), name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return ST_SERVER_ERROR;
    *subkey = key;
    return ST_OK;
}

void CloseSubkey(StoreHandle subkey)
{
    if (subkey != nullptr)
        RegCloseKey(AsKey(subkey));
}

StatusCode QueryStoreInfo(StoreHandle store, uint32_t* subkeys, uint32_t* longestName)
{
    if (store == nullptr)
        return ST_BAD_ARGUMENT;
    DWORD count = 0;
    DWORD longest = 0;
    if (RegQueryInfoKeyA(AsKey(store), nullptr, nullptr, nullptr, &count, &longest, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return ST_SERVER_ERROR;
    if (subkeys != nullptr)
        *subkeys = count;
    if (longestName != nullptr)
        *longestName = longest;
    return ST_OK;
}

namespace {

LONG DeleteTreeAt(HKEY root, const char* path)
{
    HKEY key = nullptr;
    // A key already gone counts as deleted, for the first call and for each child in the
    // recursion.
    LONG error = RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key);
    if (error == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (error != ERROR_SUCCESS)
        return error;
    size_t pathLength = strlen(path);
    // Room for the path, a backslash and a child name of up to 256 characters with its terminator,
    // matching the name buffer below.
    char* child = static_cast<char*>(malloc(pathLength + 1 + 257));
    if (child == nullptr) {
        RegCloseKey(key);
        return ERROR_OUTOFMEMORY;
    }
    for (;;) {
        char name[257];
        DWORD nameLength = sizeof name;
        // Index 0 is asked each round because the child found is deleted before the next; any
        // failure breaks out instead of finding that same child again.
        error = RegEnumKeyExA(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_NO_MORE_ITEMS) {
            error = ERROR_SUCCESS;
            break;
        }
        if (error != ERROR_SUCCESS)
            break;
        // The child's path is built relative to root, since each level opens its key from root;
        // nameLength + 1 also copies the terminator.
        memcpy(child, path, pathLength);
        child[pathLength] = '\\';
        memcpy(child + pathLength + 1, name, nameLength + 1);
        error = DeleteTreeAt(root, child);
        if (error != ERROR_SUCCESS)
            break;
    }
    free(child);
    RegCloseKey(key);
    if (error == ERROR_SUCCESS) {
        // The key is deleted only once its children are gone, as RegDeleteKeyA refuses a key that
        // still has subkeys; one already gone counts as deleted.
        error = RegDeleteKeyA(root, path);
        if (error == ERROR_FILE_NOT_FOUND)
            error = ERROR_SUCCESS;
    }
    return error;
}

}  // namespace

StatusCode DeleteTree(StoreHandle root, const char* path, long* systemError)
{
    if (systemError != nullptr)
        *systemError = 0;
    // An empty path is refused, so root itself is never deleted; *systemError stays 0 for refused
    // arguments.
    if (root == nullptr || path == nullptr || path[0] == '\0')
        return ST_BAD_ARGUMENT;
    LONG error = DeleteTreeAt(AsKey(root), path);
    if (systemError != nullptr)
        *systemError = error;
    return error == ERROR_SUCCESS ? ST_OK : ST_FAILED;
}

StoreHandle StoreRootCurrentUser()
{
    return HKEY_CURRENT_USER;
}

void ProgramDirectory(char* directory, size_t capacity)
{
    if (directory == nullptr || capacity == 0)
        return;
    char path[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // GetModuleFileNameA returns MAX_PATH when the name is cut and may leave it unterminated; the
    // extra byte in path holds the terminator either way.
    path[length < MAX_PATH ? length : MAX_PATH] = '\0';
    // Only the directory is kept, with its separator: C:\Tools\app.exe gives C:\Tools\.
    SplitPath(path, directory, capacity, nullptr, 0, nullptr, 0);
}

void SplitPath(const char* path, char* directory, size_t directoryCapacity,
               char* name, size_t nameCapacity, char* extension, size_t extensionCapacity)
{
    if (path == nullptr)
        path = "";
    // A path given as "C:\a b\x.txt" loses its leading quote here and its closing one below; a
    // closing quote alone is dropped as well.
    if (path[0] == '"')
        ++path;
    size_t end = strlen(path);
    if (end > 0 && path[end - 1] == '"')
        --end;
    // nameStart follows the last backslash, slash or colon: for C:\dir\file.tar.gz it is 7, just
    // after the second backslash.
    size_t nameStart = 0;
    for (size_t i = 0; i < end; ++i) {
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            nameStart = i + 1;
    }
    size_t dot = end;
    // The extension starts at the last dot after nameStart, so file.tar.gz gives name file.tar and
    // extension gz; .profile gives an empty name and extension profile.
    for (size_t i = end; i > nameStart; --i) {
        if (path[i - 1] == '.') {
            dot = i - 1;
            break;
        }
    }
    if (directory != nullptr)
        CopyTextN(directory, directoryCapacity, path, nameStart);
    if (name != nullptr)
        CopyTextN(name, nameCapacity, path + nameStart, dot - nameStart);
    // Without a dot, dot equals end and a zero-length copy from the end leaves the extension
    // empty.
    if (extension != nullptr)
        CopyTextN(extension, extensionCapacity, path + (dot < end ? dot + 1 : end),
                  dot < end ? end - dot - 1 : 0);
}
