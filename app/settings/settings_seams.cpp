// settings_seams.cpp: the replaceable hooks of the settings code and their
// "not there yet" defaults.
#include "app/settings/settings_seams.h"

namespace {

// Also clears *context, so a caller never keeps an unset pointer after the default refuses.
StatusCode NoInitialize(const char*, void** context)
{
    if (context != nullptr)
        *context = nullptr;
    return ST_NOT_READY;
}

StatusCode NoChangePath(void*, const char*)
{
    return ST_NOT_READY;
}

void NoAssignGlobal(void*) {}

StatusCode NoClose(void**)
{
    return ST_NOT_READY;
}

int NoProfilesDialog(void*, int)
{
    // 2 is the cancelled result of the Profiles dialog.
    return 2;
}

int NoPickSaveFile(void*, char*, size_t, const char*, const char*)
{
    return 0;
}

// These start filled with the defaults, so every Call function and FilterContexts work before any
// setter runs.
FilterContextSeams g_filters = {NoInitialize, NoChangePath, NoAssignGlobal, NoClose};
ProfilesDialogFn g_profilesDialog = NoProfilesDialog;
PickSaveFileFn g_pickSaveFile = NoPickSaveFile;

}  // namespace

// Copies the table, so the caller's table need not outlive the call. Each member is replaced on
// its own, a null one by its default, and a null table restores all four defaults.
void SetFilterContextSeams(const FilterContextSeams* seams)
{
    FilterContextSeams chosen = seams != nullptr ? *seams : FilterContextSeams{};
    g_filters.initialize = chosen.initialize != nullptr ? chosen.initialize : NoInitialize;
    g_filters.changePath = chosen.changePath != nullptr ? chosen.changePath : NoChangePath;
    g_filters.assignGlobal = chosen.assignGlobal != nullptr ? chosen.assignGlobal : NoAssignGlobal;
    g_filters.close = chosen.close != nullptr ? chosen.close : NoClose;
}

// Returns the live table, so a later SetFilterContextSeams is seen through a reference already
// taken.
const FilterContextSeams& FilterContexts()
{
    return g_filters;
}

void SetProfilesDialogSeam(ProfilesDialogFn fn)
{
    g_profilesDialog = fn != nullptr ? fn : NoProfilesDialog;
}

int CallProfilesDialog(void* owner, int mode)
{
    return g_profilesDialog(owner, mode);
}

void SetPickSaveFileSeam(PickSaveFileFn fn)
{
    g_pickSaveFile = fn != nullptr ? fn : NoPickSaveFile;
}

int CallPickSaveFile(void* owner, char* path, size_t capacity, const char* title,
                      const char* extension)
{
    return g_pickSaveFile(owner, path, capacity, title, extension);
}
