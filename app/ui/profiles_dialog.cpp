// profiles_dialog.cpp: the Profiles dialog. Each list row is a profile file
// "<directory shown><row name>.pwpf" and keeps its status flags (1 default,
// 2 active, 4 new) as the row's data.
#include "app/ui/profiles_dialog.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "app/check/check_engine.h"
#include "app/check/check_scheduler.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/settings/settings_seams.h"
#include "app/ui/pickers.h"
#include "app/ui/program_help.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"
#include "common/settings_store.h"
#include "common/text_search.h"

namespace {

// Status flags stored as a row's data; they combine, and SetRowFlags derives the Status column
// from them.
constexpr uint32_t kFlagDefault = 1;
constexpr uint32_t kFlagActive = 2;
constexpr uint32_t kFlagNew = 4;
// Buffer size for row names and for the parts of a split profile path.
constexpr int kNameCapacity = 261;
constexpr int kLastCandidate = 199;
const char kProfilePattern[] = "*.pwpf";
const char kProfileSuffix[] = ".pwpf";

// The dialog stops and holds the check engine itself; the hooks let the
// program add to that (the tray's "&Settings..." command) and a test watch it.
bool SettingsHeld(bool bringToFront) { return CheckHeldBy(HOLD_SETTINGS, bringToFront); }
void HoldForProfiles(void* window) { HoldChecks(HOLD_PROFILES, static_cast<HWND>(window)); }
void StartSchedule(uint32_t mode) { Reschedule(mode); }
void ProfilesHelp(void*) { ShowHelp(HELP_CONTEXT, IDH_PROFILES); }
void NoSettingsCommand(bool) {}

// Positional: the order must follow the fields of ProfilesDialogHooks, the same order
// SetProfilesDialogHooks copies them in.
const ProfilesDialogHooks kDefaultHooks = {
    SettingsHeld, StopCheckAndWait, StopAccountTimers, NoSettingsCommand,
    HoldForProfiles, StartSchedule, ProfilesHelp, ClearCheckQueue,
};

// Starts with the defaults; SetProfilesDialogHooks replaces its fields.
ProfilesDialogHooks g_hooks = kDefaultHooks;

// A null given hook falls back to its default, so each field can be replaced on its own.
template <typename T>
void Take(T& member, T given, T fallback)
{
    member = given ? given : fallback;
}

// The open dialog and its label editing (user-interface thread only).
HWND g_dialog = nullptr;
bool g_editing = false;
// The row's name when label editing began; OnEndEdit needs it to find the file to rename.
char g_oldName[kNameCapacity];

// Lengths must match, and letters compare without case, as file names do on the platform.
bool SameText(const char* a, const char* b)
{
    size_t length = strlen(a);
    return length == strlen(b) && EqualNoCase(a, b, length);
}

HWND List(HWND dialog)
{
    return GetDlgItem(dialog, IDC_PROF_LIST);
}

// The path of the row name in the folder the dialog shows.
void RowPath(HWND dialog, const char* name, char* path, size_t capacity)
{
    char directory[MAX_PATH];
    GetDlgItemTextA(dialog, IDC_PROF_DIRECTORY, directory, sizeof directory);
    // The directory text is used as shown, so its trailing separator is what separates: "C:\P\"
    // and "Home" give "C:\P\Home.pwpf". Too long a path is cut at capacity.
    snprintf(path, capacity, "%s%s%s", directory, name, kProfileSuffix);
}

bool FileExists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool CreateEmptyFile(const char* path)
{
    // CREATE_NEW fails when the file exists, so an existing profile is never emptied.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

int RowCount(HWND list)
{
    return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

void RowName(HWND list, int row, char* name, int capacity)
{
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = name;
    item.cchTextMax = capacity;
    // Cleared first, so a failed read gives an empty name.
    name[0] = '\0';
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

uint32_t RowFlags(HWND list, int row)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // 0 when the row cannot be read.
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return 0;
    return static_cast<uint32_t>(item.lParam);
}

void SetRowFlags(HWND list, int row, uint32_t flags)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = static_cast<LPARAM>(flags);
    // The data and the Status column are written together, so they always agree.
    SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    char status[64];
    ProfileStatusText(flags, status, sizeof status);
    LVITEMA text{};
    text.iSubItem = 1;
    text.pszText = status;
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&text));
}

// Inserts a row (sorted by the list); its index, or -1.
int InsertRow(HWND list, const char* name, uint32_t flags)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // Appended at the end; the list may sort it elsewhere, so the index it returns is the one
    // used.
    item.iItem = RowCount(list);
    item.pszText = const_cast<char*>(name);
    item.lParam = static_cast<LPARAM>(flags);
    int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (row >= 0)
        SetRowFlags(list, row, flags);
    return row;
}

int SelectedRow(HWND list)
{
    // Starting at -1 searches from the first row; -1 when nothing is selected.
    return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void SelectRow(HWND list, int row)
{
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    SendMessageA(list, LVM_ENSUREVISIBLE, row, FALSE);
}

bool HasRowNamed(HWND list, const char* name)
{
    char text[kNameCapacity];
    for (int row = 0; row < RowCount(list); row++) {
        RowName(list, row, text, sizeof text);
        if (SameText(text, name))
            return true;
    }
    return false;
}

// The first of base (when tryBase), base1 ... base199 that no row has; the
// last candidate when all are taken.
void FreeName(HWND list, const char* base, bool tryBase, char* name, size_t capacity)
{
    if (tryBase) {
        CopyText(name, capacity, base);
        if (!HasRowNamed(list, name))
            return;
    }
    // With rows "Home" and "Home1", a base of "Home" gives "Home2". When every candidate is taken,
    // name is left at the last one tried.
    for (int n = 1; n <= kLastCandidate; n++) {
        snprintf(name, capacity, "%s%d", base, n);
        if (!HasRowNamed(list, name))
            return;
    }
}

void StartEditing(HWND dialog, int row)
{
    // The list edits a label only when it has the focus.
    SetFocus(List(dialog));
    SendMessageA(List(dialog), LVM_EDITLABELA, row, 0);
}

// Directory and name of path, for comparing rows with the default and the
// active profile.
void SplitProfilePath(const char* path, char* directory, char* name)
{
    char extension[kNameCapacity];
    // The extension is read and discarded.
    SplitPath(path, directory, kNameCapacity, name, kNameCapacity, extension, sizeof extension);
}

void FillList(HWND dialog)
{
    HWND list = List(dialog);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    char directory[MAX_PATH];
    GetDlgItemTextA(dialog, IDC_PROF_DIRECTORY, directory, sizeof directory);

    char defaultDirectory[kNameCapacity], defaultName[kNameCapacity];
    SplitProfilePath(DefaultProfilePath(), defaultDirectory, defaultName);
    const char* activeName = IsProfileActive() ? ActiveProfileName() : "";

    char pattern[MAX_PATH + 8];
    snprintf(pattern, sizeof pattern, "%s%s", directory, kProfilePattern);
    bool found = false;
    WIN32_FIND_DATAA data;
    // An empty directory field shows no files at all.
    HANDLE find = directory[0] != '\0' ? FindFirstFileA(pattern, &data) : INVALID_HANDLE_VALUE;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            size_t length = strlen(data.cFileName);
            size_t suffix = sizeof kProfileSuffix - 1;
            // Keeps only files whose names end in the suffix and are longer than it; folders are
            // skipped.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || length <= suffix ||
                !SameText(data.cFileName + length - suffix, kProfileSuffix))
                continue;
            char name[kNameCapacity];
            CopyTextN(name, sizeof name, data.cFileName, length - suffix);
            uint32_t flags = 0;
            // Default when the row's folder and name match the default profile path; a missing
            // default path marks no row.
            if (SameText(directory, defaultDirectory) && SameText(name, defaultName) && defaultName[0] != '\0')
                flags |= kFlagDefault;
            // Active only when the folder shown is the profiles directory itself.
            if (activeName[0] != '\0' && SameText(directory, ProfilesDirectory()) && SameText(name, activeName))
                flags |= kFlagActive;
            found = true;
            if (InsertRow(list, name, flags) < 0) {
                ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_CANT_ADD_LIST_ITEM,
                            static_cast<int>(GetLastError()));
                break;
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // With no profile file and no default path, one placeholder row is shown, named after the
    // program and flagged new and default; no file exists for it until it is renamed or activated.
    if (!found && defaultName[0] == '\0') {
        char name[kNameCapacity];
        if (LoadResourceText(IDS_PROGRAM_NAME, name, sizeof name) == 0)
            CopyText(name, sizeof name, "Pigeonwatch");
        InsertRow(list, name, kFlagNew | kFlagDefault);
    }

    // Start on the active profile's row, else on the first.
    int start = RowCount(list) > 0 ? 0 : -1;
    // When several rows are marked active, the last of them is selected.
    for (int row = 0; row < RowCount(list); row++) {
        if ((RowFlags(list, row) & kFlagActive) != 0)
            start = row;
    }
    if (start >= 0)
        SelectRow(list, start);
}

void ShowCurrentProfile(HWND dialog)
{
    char text[kNameCapacity];
    // Falls back to the resource text, or to empty text when that cannot be loaded.
    if (IsProfileActive() && ActiveProfilePath()[0] != '\0')
        CopyText(text, sizeof text, ActiveProfilePath());
    else if (LoadResourceText(IDS_NO_ACTIVE_PROFILE, text, sizeof text) == 0)
        CopyText(text, sizeof text, "");
    SetDlgItemTextA(dialog, IDC_PROF_CURRENT, text);
}

void InitDialog(HWND dialog)
{
    // Recorded so OpenProfilesDialog can find an open dialog; the dialogWindow hook then gets the
    // window (by default this holds checks for the Profiles dialog).
    g_dialog = dialog;
    g_editing = false;
    if (g_hooks.dialogWindow != nullptr)
        g_hooks.dialogWindow(dialog);
    HWND list = List(dialog);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const struct {
        unsigned textId;
        int width;
    } columns[] = {{IDS_PROFILE_COLUMN_NAME, 146}, {IDS_PROFILE_COLUMN_STATUS, 110}};
    for (int i = 0; i < 2; i++) {
        char title[64];
        LoadResourceText(columns[i].textId, title, sizeof title);
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = title;
        column.cx = columns[i].width;
        column.iSubItem = i;
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    SetDlgItemTextA(dialog, IDC_PROF_DIRECTORY, ProfilesDirectory());
    ShowCurrentProfile(dialog);
    // The Default button is only offered in default mode.
    if (!IsDefaultMode())
        ShowWindow(GetDlgItem(dialog, IDC_PROF_DEFAULT), SW_HIDE);
    FillList(dialog);
}

void OnBrowse(HWND dialog)
{
    char title[128];
    LoadResourceText(IDS_PROFILES_ROOT_TITLE, title, sizeof title);
    // The list is rebuilt only when BrowseFolder returns 1.
    if (BrowseFolder(dialog, IDC_PROF_DIRECTORY, nullptr, 0, title) == 1)
        FillList(dialog);
}

void OnCreateNew(HWND dialog)
{
    HWND list = List(dialog);
    char base[kNameCapacity];
    if (LoadResourceText(IDS_PROGRAM_NAME, base, sizeof base) == 0)
        CopyText(base, sizeof base, "PW-Profile");
    char name[kNameCapacity];
    FreeName(list, base, true, name, sizeof name);
    int row = InsertRow(list, name, kFlagNew);
    if (row < 0) {
        ShowMessage(dialog, MB_OK | MB_ICONEXCLAMATION, IDS_TITLE_ERROR, IDS_CANT_ADD_LIST_ITEM,
                    static_cast<int>(GetLastError()));
        return;
    }
    char path[MAX_PATH * 2];
    RowPath(dialog, name, path, sizeof path);
    // The empty file is written at once, so renaming it during the following label edit has a file
    // to move.
    if (!FileExists(path))
        CreateEmptyFile(path);
    SelectRow(list, row);
    StartEditing(dialog, row);
}

void OnCopy(HWND dialog)
{
    HWND list = List(dialog);
    int selected = SelectedRow(list);
    if (selected < 0)
        return;
    char source[kNameCapacity];
    RowName(list, selected, source, sizeof source);
    char name[kNameCapacity];
    // The source name itself is never tried, so a copy of "Home" becomes "Home1" or the next free
    // name.
    FreeName(list, source, false, name, sizeof name);
    // The copy starts without flags: not default, not active.
    int row = InsertRow(list, name, 0);
    if (row < 0) {
        ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_CANT_ADD_LIST_ITEM,
                    static_cast<int>(GetLastError()));
        return;
    }
    char from[MAX_PATH * 2], to[MAX_PATH * 2];
    RowPath(dialog, source, from, sizeof from);
    RowPath(dialog, name, to, sizeof to);
    CopyFileA(from, to, FALSE);
    SelectRow(list, row);
    StartEditing(dialog, row);
}

BOOL OnBeginEdit(HWND dialog, const NMLVDISPINFOA* info)
{
    RowName(List(dialog), info->item.iItem, g_oldName, sizeof g_oldName);
    // Returning TRUE refuses the edit: rows without a name cannot be renamed.
    if (g_oldName[0] == '\0')
        return TRUE;  // refused
    g_editing = true;
    return FALSE;
}

// Returns TRUE when the list may take the edited text itself (never: the row's
// text is set here, trimmed); FALSE otherwise.
BOOL OnEndEdit(HWND dialog, const NMLVDISPINFOA* info)
{
    g_editing = false;
    // A null text means the edit was cancelled.
    if (info->item.pszText == nullptr)
        return FALSE;
    char name[kNameCapacity];
    CopyText(name, sizeof name, info->item.pszText);
    TrimBlanks(name);
    // Blank names and the same name (in any case) leave the row as it was.
    if (name[0] == '\0' || SameText(name, g_oldName))
        return FALSE;
    char oldPath[MAX_PATH * 2], newPath[MAX_PATH * 2];
    RowPath(dialog, g_oldName, oldPath, sizeof oldPath);
    RowPath(dialog, name, newPath, sizeof newPath);
    if (FileExists(newPath)) {
        ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_PROFILE_EXISTS, newPath);
        return FALSE;
    }
    // A row with no file behind it, such as the placeholder, gets a new empty file under the new
    // name.
    bool done = FileExists(oldPath) ? MoveFileA(oldPath, newPath) != 0 : CreateEmptyFile(newPath);
    if (!done) {
        // The row keeps naming the file that is really there.
        ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_PROFILE_FILE_FAILED, newPath,
                    static_cast<int>(GetLastError()));
        return FALSE;
    }
    // The row's text changes only after the file did, and is the trimmed name.
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = name;
    SendMessageA(List(dialog), LVM_SETITEMTEXTA, info->item.iItem, reinterpret_cast<LPARAM>(&item));
    return FALSE;
}

void OnDelete(HWND dialog)
{
    HWND list = List(dialog);
    int row = SelectedRow(list);
    if (row < 0)
        return;
    // The active profile is in use and cannot be deleted.
    if ((RowFlags(list, row) & kFlagActive) != 0) {
        ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_CANT_DELETE_ACTIVE_PROFILE);
        return;
    }
    char name[kNameCapacity];
    RowName(list, row, name, sizeof name);
    if (ShowMessage(dialog, MB_YESNO | MB_ICONQUESTION, IDS_TITLE_CONFIRMATION, IDS_CONFIRM_DELETE_PROFILE,
                    name) != IDYES)
        return;
    char path[MAX_PATH * 2];
    RowPath(dialog, name, path, sizeof path);
    // The row goes before the file, and a delete that fails leaves no row.
    SendMessageA(list, LVM_DELETEITEM, row, 0);
    DeleteFileA(path);
}

void OnSetDefault(HWND dialog)
{
    HWND list = List(dialog);
    int selected = SelectedRow(list);
    if (selected < 0)
        return;
    // Only row flags change here, leaving exactly the selected row as default; the default path
    // itself is written by OnActivate.
    for (int row = 0; row < RowCount(list); row++) {
        uint32_t flags = RowFlags(list, row);
        flags = row == selected ? (flags | kFlagDefault) : (flags & ~kFlagDefault);
        SetRowFlags(list, row, flags);
    }
}

// Returns true when the dialog is to end (a profile was activated).
bool OnActivate(HWND dialog)
{
    HWND list = List(dialog);
    int selected = SelectedRow(list);
    bool activated = false;
    // Every row is visited: in default mode, a row flagged default writes its path as the default
    // profile path. Only the selected row is switched to; with no selection nothing is activated.
    for (int row = 0; row < RowCount(list); row++) {
        char name[kNameCapacity];
        RowName(list, row, name, sizeof name);
        char path[MAX_PATH * 2];
        RowPath(dialog, name, path, sizeof path);
        uint32_t flags = RowFlags(list, row);
        if ((flags & kFlagDefault) != 0 && IsDefaultMode())
            SetDefaultProfilePath(path);
        if (row != selected)
            continue;
        char previous[kNameCapacity];
        // Copied first, so the previous profile's path is at hand when the new one fails to
        // activate.
        CopyText(previous, sizeof previous, ActiveProfilePath());
        if (g_hooks.clearCheckQueue != nullptr)
            g_hooks.clearCheckQueue();
        SetProfileActive(false);
        DeactivateProfile();
        // On failure the previous profile is activated again, though the profiles-changed mark
        // stays unset.
        if (ActivateProfile(path) == ST_OK) {
            SetProfileActive(true);
            SetProfilesChanged(true);
            activated = true;
        } else if (previous[0] != '\0' && ActivateProfile(previous) == ST_OK) {
            SetProfileActive(true);
        }
    }
    if (!activated) {
        // A failed switch stays in the dialog, showing what is active now.
        ShowCurrentProfile(dialog);
        FillList(dialog);
    }
    return activated;
}

INT_PTR CALLBACK ProfilesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        SetFocus(List(dialog));
        return FALSE;  // the focus is set
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->idFrom != IDC_PROF_LIST)
            break;
        if (header->code == LVN_BEGINLABELEDITA) {
            // A dialog procedure gives a notification result through DWLP_MSGRESULT and returns
            // TRUE.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, OnBeginEdit(dialog, reinterpret_cast<NMLVDISPINFOA*>(lParam)));
            return TRUE;
        }
        if (header->code == LVN_ENDLABELEDITA) {
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, OnEndEdit(dialog, reinterpret_cast<NMLVDISPINFOA*>(lParam)));
            return TRUE;
        }
        break;
    }
    case WM_HELP:
        if (g_hooks.showHelp != nullptr)
            g_hooks.showHelp(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PROF_BROWSE:
            OnBrowse(dialog);
            return TRUE;
        case IDC_PROF_NEW:
            OnCreateNew(dialog);
            return TRUE;
        case IDC_PROF_COPY:
            OnCopy(dialog);
            return TRUE;
        case IDC_PROF_RENAME: {
            int row = SelectedRow(List(dialog));
            if (row >= 0)
                StartEditing(dialog, row);
            return TRUE;
        }
        case IDC_PROF_DELETE:
            OnDelete(dialog);
            return TRUE;
        case IDC_PROF_DEFAULT:
            OnSetDefault(dialog);
            return TRUE;
        case IDC_PROF_ACTIVATE:
        case IDOK:  // Enter outside label editing
            if (OnActivate(dialog))
                EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            // While a label is edited, Escape only ends the edit, not the dialog.
            if (!g_editing)
                EndDialog(dialog, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Sent to each top-level window of the thread; TRUE carries the enumeration on.
BOOL CALLBACK RebuildTree(HWND window, LPARAM)
{
    SendMessageA(window, UM_REBUILDTREE, 0, 0);
    return TRUE;
}

// Checking starts again as at program start.
void StartCheckingAgain()
{
    // Only after a successful switch to an active profile that has at least one configured
    // account.
    if (!ProfilesChanged() || !IsProfileActive() || !AnyAccountConfigured())
        return;
    intptr_t enabled = 1;
    StatusCode read = GetSetting(SETTING_ENABLED, &enabled);
    // An unreadable setting counts as enabled.
    if (read == ST_OK && enabled != 1)
        return;
    MarkSkippedAccounts();
    intptr_t onStart = 0;
    uint32_t mode = 0;
    if (GetSetting(SETTING_CHECK_ON_START, &onStart) == ST_OK && onStart != 0)
        mode = onStart == 1 ? 1 : 2;
    if (g_hooks.startSchedule != nullptr)
        g_hooks.startSchedule(mode);
}

int PickSaveFileSeam(void* owner, char* path, size_t capacity, const char* title, const char* extension)
{
    return PickSaveFile(owner, path, capacity, title, extension);
}

}  // namespace

void SetProfilesDialogHooks(const ProfilesDialogHooks* hooks)
{
    // Null restores every default.
    const ProfilesDialogHooks& given = hooks != nullptr ? *hooks : kDefaultHooks;
    Take(g_hooks.settingsDialogOpen, given.settingsDialogOpen, kDefaultHooks.settingsDialogOpen);
    Take(g_hooks.stopCheckAndWait, given.stopCheckAndWait, kDefaultHooks.stopCheckAndWait);
    Take(g_hooks.stopCheckTimers, given.stopCheckTimers, kDefaultHooks.stopCheckTimers);
    Take(g_hooks.enableSettingsCommand, given.enableSettingsCommand, kDefaultHooks.enableSettingsCommand);
    Take(g_hooks.dialogWindow, given.dialogWindow, kDefaultHooks.dialogWindow);
    Take(g_hooks.startSchedule, given.startSchedule, kDefaultHooks.startSchedule);
    Take(g_hooks.showHelp, given.showHelp, kDefaultHooks.showHelp);
    Take(g_hooks.clearCheckQueue, given.clearCheckQueue, kDefaultHooks.clearCheckQueue);
}

void ProfileStatusText(uint32_t flags, char* dst, int capacity)
{
    if (dst == nullptr || capacity <= 0)
        return;
    char word[32];
    char deflt[32];
    LoadResourceText(IDS_PROFILE_DEFAULT, deflt, sizeof deflt);
    // New wins over active; default is added in parentheses. Flags 5 (new and default) give "<new>
    // (<default>)", flags 1 the default word alone, and 0 empty text.
    unsigned wordId = (flags & kFlagNew) != 0 ? IDS_PROFILE_NEW : (flags & kFlagActive) != 0 ? IDS_PROFILE_ACTIVE : 0;
    if (wordId == 0) {
        CopyText(dst, static_cast<size_t>(capacity), (flags & kFlagDefault) != 0 ? deflt : "");
        return;
    }
    LoadResourceText(wordId, word, sizeof word);
    if ((flags & kFlagDefault) != 0)
        snprintf(dst, static_cast<size_t>(capacity), "%s (%s)", word, deflt);
    else
        CopyText(dst, static_cast<size_t>(capacity), word);
}

int OpenProfilesDialog(void* owner, int mode)
{
    // The settings hook is asked with true, which by default also brings the settings window
    // forward.
    bool settingsBusy = (mode & PROFILES_BUSY_SETTINGS) != 0 && g_hooks.settingsDialogOpen != nullptr &&
                        g_hooks.settingsDialogOpen(true);
    bool profilesBusy = (mode & PROFILES_BUSY_PROFILES) != 0 && g_dialog != nullptr;
    // Busy: the open Profiles dialog is brought forward, a beep sounds, and 1 is returned without
    // opening another.
    if (settingsBusy || profilesBusy) {
        if (profilesBusy)
            SetForegroundWindow(g_dialog);
        MessageBeep(static_cast<UINT>(-1));
        return 1;
    }

    SetProfilesChanged(false);
    // The check thread works on the accounts the switch frees: it must be gone
    // before anything changes.
    if (g_hooks.stopCheckAndWait != nullptr)
        g_hooks.stopCheckAndWait();
    if (g_hooks.stopCheckTimers != nullptr)
        g_hooks.stopCheckTimers();
    if (g_hooks.enableSettingsCommand != nullptr)
        g_hooks.enableSettingsCommand(false);

    // Registers the list-view class before the dialog that holds one is created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROFILES),
                                     static_cast<HWND>(owner), ProfilesProc, 0);
    // Cleared after the modal loop, so a later call is not taken as busy.
    g_dialog = nullptr;
    g_editing = false;
    if (g_hooks.dialogWindow != nullptr)
        g_hooks.dialogWindow(nullptr);
    if (g_hooks.enableSettingsCommand != nullptr)
        g_hooks.enableSettingsCommand(true);
    EnumThreadWindows(GetCurrentThreadId(), RebuildTree, 0);

    StartCheckingAgain();
    // 1 only when a profile was activated; 2 for cancel, and for a dialog that failed to open.
    return result == 1 ? 1 : 2;
}

void ConnectUiToSettings()
{
    // Plugs this dialog and the save-file picker into the settings code's seams.
    SetProfilesDialogSeam(OpenProfilesDialog);
    SetPickSaveFileSeam(PickSaveFileSeam);
}
