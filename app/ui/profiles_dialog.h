// profiles_dialog.h: the Profiles dialog, which lists the profile files of a
// folder and creates, copies, renames, deletes, marks as default and
// activates them.
//
// The dialog stops the check engine and holds it while it is open; the
// program's other reactions (the tray menu's "&Settings..." command) come in
// through ProfilesDialogHooks. Each hook defaults to the engine's own call
// (or nothing, for the tray command); a test may put its own in their place.
#pragma once
#include "common/status_code.h"

#include <cstdint>

struct ProfilesDialogHooks {
    // True while the Settings dialog is open; brought to the front when asked.
    bool (*settingsDialogOpen)(bool bringToFront);
    // Cancels a running check and returns once the check thread has ended.
    void (*stopCheckAndWait)();
    // Stops the account timers.
    void (*stopCheckTimers)();
    // Enables or disables the tray menu's "&Settings..." command.
    void (*enableSettingsCommand)(bool enabled);
    // The dialog's window while it is open, null once it has closed.
    void (*dialogWindow)(void* window);
    // Starts checking in the given scheduling mode (0, 1 or 2), as at start.
    void (*startSchedule)(uint32_t mode);
    // The help file, on F1.
    void (*showHelp)(void* owner);
    // Empties the check queue before the active profile is closed: the
    // accounts queued meanwhile are named by their places in its list.
    void (*clearCheckQueue)();
};
// Null members (or a null table) take the defaults.
void SetProfilesDialogHooks(const ProfilesDialogHooks* hooks);

// Busy-mode bits of OpenProfilesDialog.
enum : int {
    PROFILES_BUSY_SETTINGS = 1,  // an open Settings dialog counts as busy
    PROFILES_BUSY_PROFILES = 2,  // an open Profiles dialog counts as busy
};

// Shows the Profiles dialog modally over owner. When a dialog that mode counts
// as busy is open, that dialog comes to the front, a beep sounds and 1 is
// returned. Otherwise a running check is stopped (and waited for) and the
// timers stopped first; after a profile was activated, checking starts again
// as at program start. Returns 1 when a profile was activated, 2 when the
// dialog was cancelled.
int OpenProfilesDialog(void* owner, int mode);

// The text of the Status column for the row flags (1 default, 2 active, 4 new)
// into dst: "new", "active", either followed by " (default)", or "default".
void ProfileStatusText(uint32_t flags, char* dst, int capacity);

// Fills the settings module's seams for the dialogs it offers (the Profiles
// dialog and the save-file dialog) with the ones of this module.
void ConnectUiToSettings();
