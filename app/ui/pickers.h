// pickers.h: the folder and file pickers and saving a window's text to a file.
#pragma once
#include "common/status_code.h"

#include <cstddef>

// The system folder browser titled title, opening at the folder named by the
// text of control id of owner (0: none). Returns 1 when a file-system folder
// was chosen: its path, always ending in a backslash, goes into the control
// (if any) and into buffer (if any, capacity bytes). 0 otherwise.
int BrowseFolder(void* owner, int id, char* buffer, size_t capacity, const char* title);

// The system open dialog titled title for files of type extension (and "All
// files"; extension "*" for any file, without a default extension), starting
// at the name in control id of owner (0: none). Returns 1 when a file was
// chosen: its path goes into the control and into buffer.
int PickFile(void* owner, int id, char* buffer, size_t capacity, const char* title, const char* extension);

// The system save dialog titled title for files of type extension, starting
// at the name in path (capacity bytes), asking before overwriting. Returns 1
// when a name was chosen; it is completed with "." and extension unless its
// extension is extension or a registered file type. 0 when cancelled.
int PickSaveFile(void* owner, char* path, size_t capacity, const char* title, const char* extension);

// Saves text to a file the user names: the name is suggested from the text of
// control nameId of owner (0: the owner's title), only the part after the first
// separator when separator is not 0; the file gets leading (if not null) and
// then the text of control bodyId (if not 0). ST_OK when saved, ST_CANCELLED
// when the user cancelled, ST_NO_MEMORY; ST_FILE_ERROR when the file could not
// be created or written, after a message that says so.
StatusCode SaveTextAs(void* owner, int nameId, char separator, int bodyId, const char* leading);

// Whether extension (without the dot) is a file type the system knows.
bool IsRegisteredFileType(const char* extension);
