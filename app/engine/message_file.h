// message_file.h: retrieved messages kept as .eml files, one folder per
// account under the download root: <root>\<account name>\<name>.eml.
//
// Name: an optional "p" (only the first lines were retrieved), then
// yymmdd-hhmmss-subject-id.eml with the message's local date ("350000-000000"
// without one), at most 21 characters of its decoded subject, and the first
// 16 characters of its id. From the 15th character of the name on, each of
// \ / : * ? " < > | and every control character becomes "_".
//
// Content: the server's reply from after its first line feed to its end,
// exactly as sent (dot-stuffing and the final "." line included).
#pragma once
#include "app/engine/mail_records.h"
#include "common/date_time.h"
#include "common/status_code.h"

#include <cstddef>

// Longest name MessageFileName makes, terminator included.
constexpr size_t kMessageFileNameSize = 64;

// The file name for a message with the given date (year 65535: none),
// decoded subject (trimmed and cut here) and id, into out.
void MessageFileName(const DateTime* date, const char* subject, const char* id, bool partial, char* out,
                     size_t capacity);

// The subject as the file name takes it from the reply text: the decoded
// Subject header read into 64 characters, trimmed, cut to 21, trimmed again.
void MessageFileSubject(const char* replyText, char* out, size_t capacity);

// What SaveMessageFile asks of the rest of the program. Every member may be
// null, and the defaults are "no root", "no account name" (the files then go
// into the root itself) and "show nothing".
struct MessageFileHooks {
    // The download root (the global setting DwnRtDir), or null when none is
    // set. The text must stay valid until the next call.
    const char* (*downloadRoot)();
    // The account's name, or null.
    const char* (*accountName)(const Account* account);
    // Shows a formatted error text to the user (titled "Error", stop icon).
    void (*showError)(const char* text);
    // Writes to the open file (a HANDLE): nonzero on success with *written
    // set, as WriteFile does. Default: WriteFile. Tests replace it to act a
    // full disk.
    int (*writeBytes)(void* file, const char* bytes, unsigned long count, unsigned long* written);
};
void SetMessageFileHooks(const MessageFileHooks* hooks);

// The full path of the account's saved message file name (Windows build
// only): the download root, a backslash unless the root ends in one, the
// account's name and a backslash (nothing of both for an account without a
// name), then name. False without a download root or when the path does not
// fit into capacity bytes. *folderLength, when given, is the length of the
// account folder's path (the root's without a name), before its separator.
// Whoever looks for a saved copy finds it under the name it was saved under.
bool MessageFilePath(const Account* account, const char* name, char* path, size_t capacity,
                     size_t* folderLength = nullptr);

// Saves a retrieved reply (Windows build only). Returns 0 saved; 1 no
// download root (nothing done); ST_SERVER_ERROR the root exists but access is
// denied; ST_FILE_ERROR a folder or the file could not be created or the
// content not written whole (the partial file is removed). Unless quiet, each
// failure shows its message. The folders are made one level at a time.
StatusCode SaveMessageFile(Account* account, const char* id, bool partial, bool quiet,
                           const char* replyText);
