// profiles.cpp: activating, deactivating and saving the profile file that
// the store key is a working copy of.
#include "app/settings/profiles.h"

#include <cstdio>
#include <cstring>
#include <windows.h>
#include <shlobj.h>

#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/dialup_settings.h"
#include "app/settings/global_settings.h"
#include "app/settings/message_lists.h"
#include "app/settings/registry_text.h"
#include "app/settings/settings_seams.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"
#include "common/settings_store.h"

const char kProfileHeader[] = "<PIGEONWATCH6>";
const char kProfileExtension[] = "pwpf";

namespace {

// MAX_PATH characters plus the terminator.
constexpr size_t kPathCapacity = 261;
constexpr size_t kDefaultPathCapacity = 521;
const char kDefaultProfileValue[] = "PigeonwatchDefProfile";
const char kStoreRootName[] = "HKEY_CURRENT_USER";

// The single profile state of the process: the active file's path split into directory and name,
// the default profile's path and the key it is stored under, the open store, and flags. loaded
// means the store is open and the settings are loaded; active is what IsProfileActive reports and
// can also be set by the Profiles dialog.
struct ProfileState {
    char activePath[kPathCapacity];
    char directory[kPathCapacity];
    char activeName[kPathCapacity];
    char defaultPath[kDefaultPathCapacity];
    bool loaded;
    bool active;
    bool defaultMode;
    bool changed;
    StoreHandle defaultKey;
    StoreHandle store;
};

// The program starts in default mode, with no profile loaded or active.
ProfileState g_profile = {"", "", "", "", false, false, true, false, nullptr, nullptr};

// Fills directory and activeName from activePath; the extension is not kept.
void SplitActivePath()
{
    char extension[kPathCapacity];
    SplitPath(g_profile.activePath, g_profile.directory, sizeof g_profile.directory,
              g_profile.activeName, sizeof g_profile.activeName, extension, sizeof extension);
}

// Steps 1 to 4 of closing: message lists, dial-up, global settings, store.
void CloseStore()
{
    // The message lists are written into the store while the account list still exists, before the
    // dial-up and global settings let go of the store and it is closed.
    SaveMessageLists();
    DestroyAccountList();  // in case the lists could not be saved
    ForgetDialupStore();
    CloseGlobalSettings();
    StoreClose(g_profile.store);
    g_profile.store = nullptr;
}

bool FileExists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// A free name "<temp>\<profile>-recovered[-N].pwpf" for a dump that could
// not be written where it belongs.
bool RecoveryPath(char* path, size_t capacity)
{
    // GetTempPathA returns the folder with its trailing backslash, or a length above the buffer
    // when it does not fit; both cases give up.
    char folder[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH)
        return false;
    // With no active name the file is named after the program, e.g. "Pigeonwatch-recovered.pwpf".
    const char* name = g_profile.activeName[0] != '\0' ? g_profile.activeName : "Pigeonwatch";
    // Tries "<name>-recovered.pwpf", then "-recovered-1", "-recovered-2" and so on up to 999; the
    // first name with no file on disk is taken.
    for (int n = 0; n < 1000; ++n) {
        if (n == 0)
            snprintf(path, capacity, "%s%s-recovered.%s", folder, name, kProfileExtension);
        else
            snprintf(path, capacity, "%s%s-recovered-%d.%s", folder, name, n, kProfileExtension);
        if (!FileExists(path))
            return true;
    }
    return false;
}

uint32_t ExportStore(const char* path, ExportFailure* failure = nullptr)
{
    // Returns 0 on success; failure, when given, tells whether the registry or the file was at
    // fault.
    return ExportKey(StoreRootCurrentUser(), kStoreKeyPath, kProfileHeader, path, failure);
}

// Exports the store key for deactivation. Returns false when the settings
// were not written anywhere: the store key must then be kept.
bool ExportForDeactivation()
{
    ExportFailure failure{};
    // First attempt: the path the profile was activated from.
    if (ExportStore(g_profile.activePath, &failure) == 0)
        return true;
    if (!failure.inFile) {
        // The store itself could not be read (or is gone): another file would
        // fare no better.
        ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_PROFILE_SAVE_FAILED,
                    static_cast<int>(failure.lastError), g_profile.activePath);
        return false;
    }

    // The file could not be written: another name is offered once.
    char chosen[kPathCapacity];
    CopyText(chosen, sizeof chosen, g_profile.activePath);
    char title[64];
    LoadResourceText(IDS_EXPORT_SETTINGS_TITLE, title, sizeof title);
    // 1 means the user chose a name; the choice replaces the active path, so a later success and
    // the messages refer to the new file.
    if (CallPickSaveFile(nullptr, chosen, sizeof chosen, title, kProfileExtension) == 1) {
        CopyText(g_profile.activePath, sizeof g_profile.activePath, chosen);
        // A second failure refreshes failure, so the later messages show this attempt's error.
        if (ExportStore(g_profile.activePath, &failure) == 0)
            return true;
    }

    char recovery[MAX_PATH + 64];
    // The recovery export passes no failure record, so the message below still shows the error of
    // the last failed write to the chosen file.
    if (RecoveryPath(recovery, sizeof recovery) && ExportStore(recovery) == 0) {
        ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_PROFILE_SAVED_TO_RECOVERY,
                    static_cast<int>(failure.lastError), g_profile.activePath, recovery);
        return true;
    }
    ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_PROFILE_NOT_SAVED,
                static_cast<int>(failure.lastError), g_profile.activePath);
    return false;
}

bool DeleteStoreKey()
{
    long error = 0;
    // Removes the whole store key with everything below it; error receives the registry's error
    // number for the message.
    if (DeleteTree(StoreRootCurrentUser(), kStoreKeyPath, &error) == ST_OK)
        return true;
    ShowMessage(nullptr, MB_OK | MB_ICONEXCLAMATION, IDS_TITLE_PIGEONWATCH,
                IDS_REGISTRY_CLEANUP_FAILED, static_cast<int>(error));
    return false;
}

void DocumentsFolder(char* folder, size_t capacity)
{
    folder[0] = '\0';
    LPITEMIDLIST items = nullptr;
    char path[MAX_PATH + 1] = "";
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &items)) &&
        items != nullptr) {
        if (SHGetPathFromIDListA(items, path) && path[0] != '\0') {
            size_t length = strlen(path);
            // Adds a trailing backslash when there is room; a path of MAX_PATH characters is kept
            // as it is.
            if (path[length - 1] != '\\' && length < MAX_PATH) {
                path[length] = '\\';
                path[length + 1] = '\0';
            }
            CopyText(folder, capacity, path);
        }
        // The item list from the shell is freed whether or not a path came out of it.
        CoTaskMemFree(items);
    }
    // With no Documents folder the program's own directory is used instead.
    if (folder[0] == '\0')
        ProgramDirectory(folder, capacity);
}

}  // namespace

StatusCode StartProfiles(const char* commandLinePath)
{
    // A profile already marked active is kept; nothing is read or shown.
    if (g_profile.active)
        return ST_OK;
    // The path is handed to ActivateProfile whole, so that one too long to keep
    // is refused there rather than cut.
    const char* path = nullptr;
    if (commandLinePath != nullptr && commandLinePath[0] != '\0') {
        // A profile named on the command line is never the default, so the remembered default path
        // is dropped too.
        g_profile.defaultMode = false;
        g_profile.defaultPath[0] = '\0';
        path = commandLinePath;
    } else {
        // The default key is opened once and kept open until ShutdownProfiles closes it.
        if (g_profile.defaultKey == nullptr)
            StoreOpen("Software\\Brindor", &g_profile.defaultKey);
        g_profile.defaultPath[0] = '\0';
        // Goes in as the buffer size and comes back as the amount read; the path was cleared
        // above, so a missing value leaves it empty.
        uint32_t capacity = sizeof g_profile.defaultPath;
        if (g_profile.defaultKey != nullptr)
            ReadValue(g_profile.defaultKey, nullptr, kDefaultProfileValue, g_profile.defaultPath,
                      &capacity, VK_PATH_BUF);
        path = g_profile.defaultPath;
    }
    // The copy may be cut; it is only for display and for SplitActivePath until ActivateProfile
    // keeps the full path on success.
    CopyText(g_profile.activePath, sizeof g_profile.activePath, path);
    if (path[0] != '\0') {
        // The name is split out before activation so the parts are filled while ActivateProfile
        // runs.
        SplitActivePath();
        g_profile.active = ActivateProfile(path) == ST_OK;
        // A failed activation leaves no path behind, so ActiveProfilePath reports "".
        if (!g_profile.active)
            g_profile.activePath[0] = '\0';
    } else {
        // With no profile to start, the Profiles dialog opens in the Documents folder.
        DocumentsFolder(g_profile.directory, sizeof g_profile.directory);
        g_profile.activeName[0] = '\0';
        // Any result other than 1 leaves the program without an active profile.
        if (CallProfilesDialog(nullptr, 3) != 1)
            g_profile.active = false;
    }
    return ST_OK;
}

StatusCode ActivateProfile(const char* path)
{
    if (g_profile.loaded) {
        ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_PROFILE_IS_ACTIVE,
                    g_profile.activePath);
        // The same code as for an empty path; only the message shown tells the two cases apart.
        return ST_EMPTY_NAME;
    }
    if (path == nullptr || path[0] == '\0') {
        ShowMessage(nullptr, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_EMPTY_ACCOUNT_NAME);
        return ST_EMPTY_NAME;
    }
    // A path too long to keep would be cut and name another file: refuse it
    // before the store key is touched.
    if (strlen(path) >= kPathCapacity) {
        ShowMessage(nullptr, MB_OK | MB_ICONEXCLAMATION, IDS_TITLE_PIGEONWATCH,
                    IDS_PROFILE_LOAD_FAILED, path, ERROR_FILENAME_EXCED_RANGE);
        return ST_NOT_READY;
    }
    char file[kPathCapacity];
    CopyText(file, sizeof file, path);
    // Any store key left over is cleared, so the import or the new empty file does not mix with
    // old values.
    if (!DeleteStoreKey())
        return ST_NOT_READY;

    uint32_t error = 0;
    if (FileExists(file)) {
        error = ImportFile(file, kProfileHeader, kStoreRootName, kStoreKeyPath);
    } else {
        // A missing file is created empty so the later export has a place to go; the store then
        // starts with no settings.
        HANDLE created = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE)
            error = RT_ERROR_CANNOT_CREATE;
        else
            CloseHandle(created);
    }
    if (error != 0) {
        ShowMessage(nullptr, MB_OK | MB_ICONEXCLAMATION, IDS_TITLE_PIGEONWATCH,
                    IDS_PROFILE_LOAD_FAILED, file, static_cast<int>(error));
        return ST_NOT_READY;
    }

    // Each loader runs only when every earlier step succeeded; the first failure is returned.
    StatusCode result = StoreOpen(kStoreKeyPath, &g_profile.store);
    if (result == ST_OK)
        result = LoadGlobalSettings(g_profile.store);
    if (result == ST_OK)
        result = LoadDialupSettings(g_profile.store);
    if (result == ST_OK)
        result = LoadAccounts(g_profile.store);
    if (result != ST_OK) {
        // Closing saves and releases what was loaded so far; loaded stays false.
        if (g_profile.store != nullptr)
            CloseStore();
        return result;
    }
    // Only a complete success replaces the active path and its split parts.
    CopyText(g_profile.activePath, sizeof g_profile.activePath, file);
    SplitActivePath();
    g_profile.loaded = true;
    g_profile.active = true;
    return ST_OK;
}

void DeactivateProfile()
{
    if (!g_profile.loaded)
        return;
    // The in-memory settings and message lists must be in the store before it is exported.
    CloseStore();
    // When nothing was written anywhere, the store key stays as the only copy of the settings.
    if (ExportForDeactivation())
        DeleteStoreKey();
    g_profile.activePath[0] = '\0';
    g_profile.loaded = false;
    g_profile.active = false;
}

void ShutdownProfiles()
{
    DeactivateProfile();
    g_profile.directory[0] = '\0';
    g_profile.activeName[0] = '\0';
    // Unlike DeactivateProfile, this also leaves default mode.
    g_profile.defaultMode = false;
    g_profile.active = false;
    g_profile.loaded = false;
    // The key opened by StartProfiles or SetDefaultProfilePath is closed here.
    StoreClose(g_profile.defaultKey);
    g_profile.defaultKey = nullptr;
}

void SaveActiveProfile()
{
    // SaveMessageLists is not called first, so the dump holds the message lists as the store last
    // received them.
    if (g_profile.active && g_profile.loaded && g_profile.activePath[0] != '\0')
        ExportStore(g_profile.activePath);
}

bool IsProfileActive()
{
    return g_profile.active;
}

const char* ActiveProfileName()
{
    // The name is only reported while the profile is marked active.
    return g_profile.active ? g_profile.activeName : "";
}

const char* ActiveProfilePath()
{
    return g_profile.activePath;
}

const char* ProfilesDirectory()
{
    return g_profile.directory;
}

bool IsDefaultMode()
{
    return g_profile.defaultMode;
}

const char* DefaultProfilePath()
{
    return g_profile.defaultPath;
}

void SetProfileActive(bool active)
{
    g_profile.active = active;
}

StatusCode SetDefaultProfilePath(const char* path)
{
    // Outside default mode the path is neither recorded nor stored.
    if (!g_profile.defaultMode)
        return ST_NOT_READY;
    if (g_profile.defaultKey == nullptr &&
        StoreOpen("Software\\Brindor", &g_profile.defaultKey) != ST_OK)
        return ST_FAILED;
    // The path is cut to the buffer; the stored value is the text as kept.
    CopyText(g_profile.defaultPath, sizeof g_profile.defaultPath, path);
    return WriteValue(g_profile.defaultKey, nullptr, kDefaultProfileValue, g_profile.defaultPath, 0,
                      VK_PATH_BUF);
}

bool ProfilesChanged()
{
    return g_profile.changed;
}

void SetProfilesChanged(bool changed)
{
    g_profile.changed = changed;
}
