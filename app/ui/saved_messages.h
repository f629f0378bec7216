// saved_messages.h: the saved messages browser: "Saved Directories" lists
// the folders under the download root with their numbers of saved messages;
// "Saved Messages: " lists one folder's messages, previews them and deletes
// them. Both work from the file names and sizes (saved_folders.h) and need
// no server. Each is modal and open at most once.
#pragma once
#include "common/status_code.h"

#include <windows.h>

#include <cstdint>

// "Saved Directories" over owner. ST_NOT_READY (nothing shown) when it is
// open already.
StatusCode ShowSavedDirectories(HWND owner);

// "Saved Messages: " for a folder of the list over owner: 1545 when it ended
// through "Delete All", 2 when it was closed, 0 when there is no such folder.
// ST_NOT_READY (nothing shown) when it is open already.
int ShowSavedMessages(HWND owner, uint32_t folder);
