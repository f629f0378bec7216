// pickers.cpp: the folder browser, the open and save dialogs, and SaveTextAs.
#include "app/ui/pickers.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/resources/resource_ids.h"
#include "app/ui/file_names.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"

namespace {

// Empties dst first, so a missing owner or control leaves an empty string; id 0 reads the owner's
// own text (its title for a top-level window).
void ReadControl(HWND owner, int id, char* dst, size_t capacity)
{
    dst[0] = '\0';
    if (owner == nullptr)
        return;
    HWND control = id == 0 ? owner : GetDlgItem(owner, id);
    if (control != nullptr)
        GetWindowTextA(control, dst, static_cast<int>(capacity));
}

// Called by the folder browser: on start it selects the folder passed as data, and on each
// selection it shows the chosen path as status text.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data)
{
    switch (message) {
    case BFFM_INITIALIZED: {
        const char* start = reinterpret_cast<const char*>(data);
        // An empty start leaves the browser at its default place.
        if (start != nullptr && start[0] != '\0')
            SendMessageA(window, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(start));
        break;
    }
    case BFFM_SELCHANGED: {
        char path[MAX_PATH];
        // A selection with no file-system path, such as a virtual folder, shows an empty status
        // line.
        if (!SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path))
            path[0] = '\0';
        SendMessageA(window, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
        break;
    }
    case BFFM_VALIDATEFAILEDA:
        return 1;  // a typed path that is no folder keeps the browser open
    }
    return 0;
}

// Builds the filter list "*.ext\0*.ext\0All files\0*.*\0\0" into dst.
void BuildFilter(const char* extension, char* dst, size_t capacity)
{
    char allFiles[64];
    if (LoadResourceText(IDS_ALL_FILES, allFiles, sizeof allFiles) == 0)
        CopyText(allFiles, sizeof allFiles, "All files");
    const char* ext = extension != nullptr ? extension : "";
    // Each %c with '\0' puts a separator into the text; for "txt" and "All files" length is 26,
    // and the terminator snprintf adds becomes the list's closing second null.
    int length = snprintf(dst, capacity, "*.%s%c*.%s%c%s%c*.*%c", ext, '\0', ext, '\0', allFiles, '\0', '\0');
    // A list that does not fit with its final null, or a formatting error, falls back to the
    // 9-byte any-file list.
    if (length < 0 || static_cast<size_t>(length) + 1 >= capacity) {
        memcpy(dst, "*.*\0*.*\0\0", 9);
        return;
    }
    dst[length] = '\0';
}

// Runs the open or save dialog on name (MAX_PATH bytes); a start name the
// dialog rejects is dropped and the dialog shown once more.
bool RunFileDialog(HWND owner, bool save, char* name, const char* title, const char* extension)
{
    char filter[160];
    BuildFilter(extension, filter, sizeof filter);
    // At most two tries: the second starts with an empty name.
    for (int attempt = 0; attempt < 2; attempt++) {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = name;
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrTitle = title;
        // "*" lists every file and completes no name.
        ofn.lpstrDefExt = extension != nullptr && strcmp(extension, "*") != 0 ? extension : nullptr;
        ofn.Flags = OFN_EXPLORER | OFN_LONGNAMES | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
        BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        if (chosen)
            return true;
        // Cancel and every other error end here; only an invalid start name is retried, and only
        // when there was one to drop.
        if (CommDlgExtendedError() != FNERR_INVALIDFILENAME || name[0] == '\0')
            return false;
        name[0] = '\0';
    }
    return false;
}

}  // namespace

bool IsRegisteredFileType(const char* extension)
{
    if (extension == nullptr || extension[0] == '\0')
        return false;
    char key[MAX_PATH];
    // For example "txt" opens HKEY_CLASSES_ROOT\.txt; any existing key counts, whatever it holds.
    snprintf(key, sizeof key, ".%s", extension);
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

int BrowseFolder(void* owner, int id, char* buffer, size_t capacity, const char* title)
{
    HWND window = static_cast<HWND>(owner);
    char start[MAX_PATH];
    start[0] = '\0';
    if (id != 0)
        ReadControl(window, id, start, sizeof start);

    char display[MAX_PATH];
    BROWSEINFOA info{};
    info.hwndOwner = window;
    info.pszDisplayName = display;
    info.lpszTitle = title;
    // BIF_EDITBOX lets the user type a path, BIF_VALIDATE sends a typed non-folder to the
    // callback, and BIF_STATUSTEXT gives the callback the line it fills.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_STATUSTEXT | BIF_VALIDATE;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(start);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (chosen == nullptr)
        return 0;
    // One byte more than MAX_PATH leaves room for the backslash added below.
    char path[MAX_PATH + 1];
    BOOL ok = SHGetPathFromIDListA(chosen, path);
    CoTaskMemFree(chosen);
    if (!ok || path[0] == '\0')
        return 0;
    size_t length = strlen(path);
    if (path[length - 1] != '\\') {
        path[length] = '\\';
        path[length + 1] = '\0';
    }
    if (id != 0 && window != nullptr)
        SetDlgItemTextA(window, id, path);
    if (buffer != nullptr && capacity > 0)
        CopyText(buffer, capacity, path);
    return 1;
}

int PickFile(void* owner, int id, char* buffer, size_t capacity, const char* title, const char* extension)
{
    HWND window = static_cast<HWND>(owner);
    char name[MAX_PATH];
    name[0] = '\0';
    // The control's text becomes the dialog's starting name; with id 0 the dialog starts empty.
    if (id != 0)
        ReadControl(window, id, name, sizeof name);
    if (!RunFileDialog(window, false, name, title, extension))
        return 0;
    if (id != 0 && window != nullptr)
        SetDlgItemTextA(window, id, name);
    if (buffer != nullptr && capacity > 0)
        CopyText(buffer, capacity, name);
    return 1;
}

int PickSaveFile(void* owner, char* path, size_t capacity, const char* title, const char* extension)
{
    if (path == nullptr || capacity == 0)
        return 0;
    char name[MAX_PATH];
    // Works on a MAX_PATH copy, so path is changed only when a name was chosen and completed.
    CopyText(name, sizeof name, path);
    if (!RunFileDialog(static_cast<HWND>(owner), true, name, title, extension))
        return 0;
    // CompleteFileName (file_names.h) is given IsRegisteredFileType to test the name's own
    // extension; its failure also returns 0.
    if (!CompleteFileName(name, sizeof name, extension, IsRegisteredFileType))
        return 0;
    CopyText(path, capacity, name);
    return 1;
}

StatusCode SaveTextAs(void* owner, int nameId, char separator, int bodyId, const char* leading)
{
    HWND window = static_cast<HWND>(owner);
    char source[kSuggestionSourceMax + 1];
    // source holds kSuggestionSourceMax characters plus a terminator; longer text is cut by
    // GetWindowTextA.
    ReadControl(window, nameId, source, sizeof source);
    char path[MAX_PATH];
    SuggestFileName(source, separator, path, sizeof path);

    char title[64];
    if (LoadResourceText(IDS_SAVE_AS_TITLE, title, sizeof title) == 0)
        CopyText(title, sizeof title, "Save As");
    // The dialog offers .txt files; a cancel leaves before any file is touched.
    if (!PickSaveFile(owner, path, sizeof path, title, "txt"))
        return ST_CANCELLED;

    char* body = nullptr;
    if (bodyId != 0 && window != nullptr) {
        HWND control = GetDlgItem(window, bodyId);
        // The body buffer is sized from the control's text length plus a terminator; a missing
        // control gives an empty body, which adds nothing to the file.
        int length = control != nullptr ? GetWindowTextLengthA(control) : 0;
        body = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
        if (body == nullptr)
            return ST_NO_MEMORY;
        body[0] = '\0';
        if (length > 0) {
            int got = GetWindowTextA(control, body, length + 1);
            // A failed read leaves an empty body.
            body[got > 0 ? got : 0] = '\0';
        }
    }

    // CREATE_ALWAYS replaces an existing file; the overwrite was already confirmed in the save
    // dialog.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        free(body);
        ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_FILE_CREATE_FAILED, path,
                    static_cast<int>(error));
        return ST_FILE_ERROR;
    }
    bool written = true;
    const char* parts[2] = {leading, body};
    // leading is written before the body; null parts are skipped, and after the first failed write
    // the rest is skipped too.
    for (const char* part : parts) {
        if (part == nullptr || !written)
            continue;
        DWORD length = static_cast<DWORD>(strlen(part));
        DWORD done = 0;
        written = length == 0 || (WriteFile(file, part, length, &done, nullptr) && done == length);
    }
    DWORD error = written ? 0 : GetLastError();
    // A close that fails after good writes is reported too, with its own error code; a write error
    // is not overwritten by a later close error.
    if (!CloseHandle(file) && written) {
        written = false;
        error = GetLastError();
    }
    free(body);
    if (!written) {
        ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_FILE_WRITE_FAILED, path,
                    static_cast<int>(error));
        return ST_FILE_ERROR;
    }
    return ST_OK;
}
