// settings_store.h: typed access to the registry key that holds the settings.
//
// The program keeps all its settings under one registry key (the store key,
// HKEY_CURRENT_USER\Software\Brindor\Pigeonwatch while a profile is active).
// Every read and write names a value kind, which decides the stored type
// (text, 32-bit number or byte block) and how the caller's side is handed over.
// Used by the main program and by the filter plug-in alike.
#pragma once
#include "common/status_code.h"

#include <cstddef>
#include <cstdint>

// An open registry key (an HKEY). Null is no key.
using StoreHandle = void*;

enum : uint32_t {
    VK_STRING_BUF = 0x8000,  // text into the caller's buffer (capacity in, bytes copied out)
    VK_STRING = 0x8001,      // text as a new heap copy (char**), optional stored size out
    VK_PATH_BUF = 0x8002,    // as VK_STRING_BUF, for paths
    VK_PATH = 0x8003,        // as VK_STRING, for paths
    VK_SCRAMBLED = 0x8004,   // written as VK_PASSWORD; cannot be read back (ST_SERVER_ERROR)
    VK_PASSWORD = 0x8005,    // scrambled byte block; read as a new heap text (char**)
    VK_DWORD = 0x8006,       // 32-bit number (uint32_t*)
    VK_FLAG = 0x8007,        // one byte (uint8_t*)
    VK_BINARY = 0x8008,      // byte block into the caller's buffer
};

extern const char kStoreKeyPath[];  // "Software\Brindor\Pigeonwatch"

// Opens HKEY_CURRENT_USER\path with full access, creating it when missing.
// ST_FAILED when the key cannot be opened, ST_BAD_ARGUMENT without a path or handle.
StatusCode StoreOpen(const char* path, StoreHandle* store);
void StoreClose(StoreHandle store);

// Reads value name of the store key (or of its subkey, when subkey is given).
//   VK_STRING_BUF, VK_PATH_BUF: destination is a char buffer; *size holds its
//     capacity and returns the bytes copied (at most capacity - 1 characters,
//     always terminated). Null size: the buffer is cleared, ST_BAD_ARGUMENT.
//   VK_STRING, VK_PATH, VK_PASSWORD: destination is a char** receiving a new
//     terminated heap text the caller frees; size (optional) returns the stored
//     size (the text's length for VK_PASSWORD).
//   VK_DWORD: destination is a uint32_t*. A stored byte block gives its first
//     byte; a stored text leaves the destination unchanged and succeeds.
//   VK_FLAG: destination is a uint8_t*; the first stored byte, whatever its type.
//   VK_BINARY: destination is a byte buffer; *size holds its capacity and
//     returns min(stored size, capacity). Null size: ST_BAD_ARGUMENT.
// A missing value: ST_NOT_FOUND; an unknown kind or a failed registry call:
// ST_SERVER_ERROR; a null store, name or destination: ST_BAD_ARGUMENT.
// A failed read leaves the destination as it was.
StatusCode ReadValue(StoreHandle store, const char* subkey, const char* name,
                     void* destination, uint32_t* size, uint32_t kind);

// Writes value name. Texts (all string kinds and VK_PASSWORD / VK_SCRAMBLED)
// are given as const char* and length is ignored; an empty or null text
// deletes the value. VK_DWORD takes a uint32_t*, VK_FLAG a uint8_t*,
// VK_BINARY length bytes. Null data deletes the value whatever the kind.
// The registry's own result is ignored; only a bad argument, an unknown kind
// (ST_SERVER_ERROR) or missing memory (ST_NO_MEMORY) are reported.
StatusCode WriteValue(StoreHandle store, const char* subkey, const char* name,
                      const void* data, uint32_t length, uint32_t kind);

// Opens (creating when missing) subkey name of the store key with full access.
StatusCode OpenSubkey(StoreHandle store, const char* name, StoreHandle* subkey);
void CloseSubkey(StoreHandle subkey);

// Number of subkeys of the store key and the length of the longest subkey name.
StatusCode QueryStoreInfo(StoreHandle store, uint32_t* subkeys, uint32_t* longestName);

// Deletes root\path with everything below it. root is an HKEY (for example
// StoreRootCurrentUser()). A key that does not exist counts as deleted.
// Returns ST_OK or ST_FAILED; *systemError (optional) gets the registry error.
StatusCode DeleteTree(StoreHandle root, const char* path, long* systemError = nullptr);

// HKEY_CURRENT_USER, for the calls that take a root.
StoreHandle StoreRootCurrentUser();

// The running program's directory with a trailing backslash, cut to capacity.
void ProgramDirectory(char* directory, size_t capacity);

// Splits path into directory (with trailing backslash), file name without
// extension, and extension (without the dot). Any output may be null. A
// leading double quote (and a closing one) is skipped. Each part is cut to
// its capacity.
void SplitPath(const char* path, char* directory, size_t directoryCapacity,
               char* name, size_t nameCapacity, char* extension, size_t extensionCapacity);
