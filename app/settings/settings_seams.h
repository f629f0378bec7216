// settings_seams.h: where the settings code reaches parts built elsewhere.
//
// The filter plug-in (its per-account and global rule contexts), the Profiles
// dialog and the save-file dialog are supplied by other modules. Each enters
// here as a function pointer with a default that behaves as "not there":
// no filter contexts, the Profiles dialog cancelled, the save dialog cancelled.
// Fill them once at start-up; a null member in a table, or a null pointer to
// a setter, restores the default.
#pragma once
#include "common/status_code.h"

#include <cstddef>

// The filter plug-in's contexts, by account name (the rules live under
// HKCU\Software\Brindor\Pigeonwatch\<name>\Filters; the global rules use the
// name "_GLB_SETTINGS_").
struct FilterContextSeams {
    // Creates the context for name into *context. Default: ST_NOT_READY, *context null.
    StatusCode (*initialize)(const char* name, void** context);
    // Moves the context's rules to the account newName (the plug-in rewrites
    // them there). Default: ST_NOT_READY.
    StatusCode (*changePath)(void* context, const char* newName);
    // Makes context (possibly null) the global rule set. Default: nothing.
    void (*assignGlobal)(void* context);
    // Releases *context and sets it to null. Default: ST_NOT_READY.
    StatusCode (*close)(void** context);
};
void SetFilterContextSeams(const FilterContextSeams* seams);
const FilterContextSeams& FilterContexts();

// The Profiles dialog (owner window, busy-mode bits): 1 when a profile was
// activated, 2 when cancelled. Default: 2.
using ProfilesDialogFn = int (*)(void* owner, int mode);
void SetProfilesDialogSeam(ProfilesDialogFn fn);
int CallProfilesDialog(void* owner, int mode);

// The save-file dialog (owner, in/out path of the given capacity, title,
// extension without the dot): 1 when a name was chosen, 0 when cancelled.
// Default: 0.
using PickSaveFileFn = int (*)(void* owner, char* path, size_t capacity, const char* title,
                               const char* extension);
void SetPickSaveFileSeam(PickSaveFileFn fn);
int CallPickSaveFile(void* owner, char* path, size_t capacity, const char* title,
                      const char* extension);
