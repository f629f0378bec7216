// message_file_save.cpp: writing a retrieved message into its account's
// folder under the download root.
#include "app/engine/message_file.h"

#include "app/engine/message_date.h"
#include "app/resources/resource_ids.h"
#include "common/resource_text.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// These defaults apply whenever a hook is left unset. With no root, SaveMessageFile returns 1 and
// MessageFilePath returns false. With no account name, files go straight into the root, and errors
// are silently dropped.
const char* NoRoot() { return nullptr; }
const char* NoAccountName(const Account*) { return nullptr; }
void ShowNothing(const char*) {}

// Adapts WriteFile to the hook's signature. *written is set even when the write fails.
int SystemWrite(void* file, const char* bytes, unsigned long count, unsigned long* written)
{
    DWORD done = 0;
    BOOL ok = WriteFile(static_cast<HANDLE>(file), bytes, DWORD(count), &done, nullptr);
    *written = done;
    return ok ? 1 : 0;
}

// SetMessageFileHooks restarts from these values on each call. g_hooks is shared process-wide
// without a lock.
constexpr MessageFileHooks kDefaults = {NoRoot, NoAccountName, ShowNothing, SystemWrite};
MessageFileHooks g_hooks = kDefaults;

// Shows string id formatted with a path and, for the "create" text, an error.
void ShowFailure(bool quiet, unsigned id, const char* path, DWORD error)
{
    if (quiet)
        return;
    char format[128];
    // A text that cannot be loaded shows nothing. The caller still returns its failure code.
    if (LoadResourceText(id, format, sizeof format) == 0)
        return;
    char text[MAX_PATH + 160];
    // Only the "create" text takes the error number as a second argument. The others must take the
    // path alone.
    if (id == IDS_MSGFILE_CREATE_FAILED)
        snprintf(text, sizeof text, format, path, int(error));
    else
        snprintf(text, sizeof text, format, path);
    g_hooks.showError(text);
}

// Makes sure a folder exists (one level). ST_OK, or the failure, shown.
StatusCode EnsureFolder(const char* path, bool quiet, bool checkAccess)
{
    // Any existing entry at the path counts as present. Only a failed lookup leads on to the
    // access check or to creation.
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return ST_OK;
    DWORD error = GetLastError();
    // Access denied is only singled out for the root (checkAccess), where it yields
    // ST_SERVER_ERROR. Otherwise creation is simply attempted.
    if (checkAccess && error == ERROR_ACCESS_DENIED) {
        ShowFailure(quiet, IDS_MSGFILE_ACCESS_DENIED, path, 0);
        return ST_SERVER_ERROR;
    }
    if (!CreateDirectoryA(path, nullptr)) {
        ShowFailure(quiet, IDS_MSGFILE_CREATE_FAILED, path, GetLastError());
        return ST_FILE_ERROR;
    }
    return ST_OK;
}

} // namespace

void SetMessageFileHooks(const MessageFileHooks* hooks)
{
    g_hooks = kDefaults;
    if (hooks == nullptr)
        return;
    if (hooks->downloadRoot) g_hooks.downloadRoot = hooks->downloadRoot;
    if (hooks->accountName) g_hooks.accountName = hooks->accountName;
    if (hooks->showError) g_hooks.showError = hooks->showError;
    if (hooks->writeBytes) g_hooks.writeBytes = hooks->writeBytes;
}

bool MessageFilePath(const Account* account, const char* name, char* path, size_t capacity, size_t* folderLength)
{
    const char* root = g_hooks.downloadRoot();
    if (root == nullptr || root[0] == '\0' || path == nullptr || capacity == 0)
        return false;
    const size_t rootLength = strlen(root);
    // The root is known to be non-empty here, so rootLength - 1 is valid. For example, "C:\Mail\"
    // gets no added backslash, while "C:\Mail" gets one.
    const char* separator = root[rootLength - 1] == '\\' ? "" : "\\";
    const char* accountName = account != nullptr ? g_hooks.accountName(account) : nullptr;
    int folder = 0;
    if (accountName != nullptr && accountName[0] != '\0') {
        folder = snprintf(path, capacity, "%s%s%s", root, separator, accountName);
        // After an account folder, the name always needs its own backslash.
        separator = "\\";
    } else {
        folder = snprintf(path, capacity, "%s", root);
    }
    // A result of capacity or more means snprintf cut the text.
    if (folder < 0 || size_t(folder) >= capacity)
        return false;
    const int n = snprintf(path + folder, capacity - size_t(folder), "%s%s", separator, name != nullptr ? name : "");
    if (n < 0 || size_t(n) >= capacity - size_t(folder))
        return false;
    // For example, root "C:\Mail" and account "Work" give 12, the index of the backslash before
    // the name.
    if (folderLength != nullptr)
        *folderLength = size_t(folder);
    return true;
}

StatusCode SaveMessageFile(Account* account, const char* id, bool partial, bool quiet, const char* replyText)
{
    const char* root = g_hooks.downloadRoot();
    // The plain 1 tells callers "no root" apart from the ST_ error codes.
    if (root == nullptr || root[0] == '\0')
        return 1;
    // The root is made first, with its access check, because the account folder is created one
    // level below it.
    StatusCode result = EnsureFolder(root, quiet, true);
    if (result != ST_OK)
        return result;

    DateTime date;
    ExtractMessageDate(replyText, &date);
    char subject[32];
    MessageFileSubject(replyText, subject, sizeof subject);
    char name[kMessageFileNameSize];
    MessageFileName(&date, subject, id, partial, name, sizeof name);
    char path[MAX_PATH * 2];
    size_t folderLength = 0;
    if (!MessageFilePath(account, name, path, sizeof path, &folderLength)) {
        // The root is shown because the full path did not fit.
        ShowFailure(quiet, IDS_MSGFILE_CREATE_FAILED, root, ERROR_FILENAME_EXCED_RANGE);
        return ST_FILE_ERROR;
    }
    // folderLength equals the root's length when there is no account name, and the root was
    // ensured above. Otherwise the path is cut at its separator to create the account folder, then
    // restored.
    if (folderLength > strlen(root)) {
        const char separator = path[folderLength];
        path[folderLength] = '\0';
        result = EnsureFolder(path, quiet, false);
        path[folderLength] = separator;
        if (result != ST_OK)
            return result;
    }

    // CREATE_ALWAYS replaces an earlier file of the same name.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ShowFailure(quiet, IDS_MSGFILE_CREATE_FAILED, path, GetLastError());
        return ST_FILE_ERROR;
    }
    // Skips the server's first line. A reply without a line feed gives an empty file.
    const char* content = replyText != nullptr ? strchr(replyText, '\n') : nullptr;
    content = content != nullptr ? content + 1 : "";
    size_t left = strlen(content);
    bool ok = true;
    DWORD error = 0;
    while (left > 0) {
        // Writes at most 0x1000000 bytes per call. For example, 40 MiB of content is written as
        // 16, 16 and 8 MiB.
        unsigned long chunk = left > 0x1000000 ? 0x1000000 : (unsigned long)left;
        unsigned long written = 0;
        // Cleared so that a hook failing without setting an error is reported as
        // ERROR_HANDLE_DISK_FULL. A write count of 0, or more than asked, also ends the loop, so
        // it cannot spin.
        SetLastError(0);
        if (!g_hooks.writeBytes(file, content, chunk, &written) || written == 0 || written > chunk) {
            error = GetLastError() != 0 ? GetLastError() : ERROR_HANDLE_DISK_FULL;
            ok = false;
            break;
        }
        content += written;
        left -= written;
    }
    // A close failure is only reported when the writes succeeded, so the first error is the one
    // shown.
    if (!CloseHandle(file) && ok) {
        error = GetLastError();
        ok = false;
    }
    if (!ok) {
        // A short file must not pass for the message: with "save and delete"
        // the server copy would go next.
        DeleteFileA(path);
        ShowFailure(quiet, IDS_MSGFILE_CREATE_FAILED, path, error);
        return ST_FILE_ERROR;
    }
    return ST_OK;
}
