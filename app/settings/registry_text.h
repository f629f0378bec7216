// registry_text.h: dumping a registry key into a text file and reading such a
// file back into the registry (the layout is in registry_text_format.h).
// Profile files are made this way, with the header "<PIGEONWATCH6>".
#pragma once
#include "common/settings_store.h"

#include <cstdint>

// Error numbers of the two operations (Windows system error numbers).
enum : uint32_t {
    RT_ERROR_GENERIC = 1,        // export: no memory for the value buffers; import: file not opened
    RT_ERROR_BAD_FORMAT = 11,    // import: the header checks failed
    RT_ERROR_NO_MEMORY = 14,     // import: no memory for the file's text
    RT_ERROR_NOT_READ = 30,      // import: nothing could be read
    RT_ERROR_CANNOT_CREATE = 82, // export: the file cannot be created or replaced
    RT_ERROR_BAD_ROOT = 87,      // export: a root without a name
    RT_ERROR_NO_KEY = 1016,      // export: the key cannot be opened
};

// How an export failed. inFile: the registry was read completely, but the
// file could not be created, written or put in place. lastError: for those,
// the system's last error right after the failed file call; otherwise the
// returned error number.
struct ExportFailure {
    bool inFile;
    uint32_t lastError;
};

// Writes root\keyPath and everything below it into file (header, or "REGEDIT4"
// when none is given). The file is written beside the target under a
// temporary name ("~" and hexadecimal digits, never longer than the target's
// name) and replaces the target only when complete, so a failure never leaves
// a half-written file and keeps the old one. Returns 0 or an error number
// above; a failed write or enumeration returns the system's error number.
// failure (optional) says more about a failure.
uint32_t ExportKey(StoreHandle root, const char* keyPath, const char* header, const char* file,
                   ExportFailure* failure = nullptr);

// Reads a dump into the registry. With header, rootName and keyPath given, the
// file must begin with the header and its first section must name rootName
// and begin with keyPath (else 11 and nothing is imported); then only
// sections at or below rootName\keyPath are imported, others are skipped.
// Malformed lines are skipped one by one. Returns 0, an error number above,
// the system's error when the file's size cannot be read, or the error of the
// last section whose key could not be created.
uint32_t ImportFile(const char* file, const char* header, const char* rootName,
                    const char* keyPath);
