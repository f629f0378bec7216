// profiles.h: the active profile and its life.
//
// A profile is a file (extension .pwpf) holding the program's complete
// settings as a registry dump with the header "<PIGEONWATCH6>". Activating it
// imports the file into the store key and loads the store; deactivating saves
// the in-memory state into the store, exports the store key back into the file
// and deletes the store key, so the registry keeps no settings between runs.
// One profile may be the default (HKCU\Software\Brindor, value
// "PigeonwatchDefProfile"), activated at start unless the command line names
// another. User-interface thread only; a running check must be stopped first.
#pragma once
#include "common/status_code.h"

extern const char kProfileHeader[];      // "<PIGEONWATCH6>"
extern const char kProfileExtension[];   // "pwpf"

// The start-up step: activates the command-line profile (when given; the
// default mode is then cleared) or the default profile; without either, the
// Profiles dialog is offered. Always ST_OK; the outcome is IsProfileActive().
StatusCode StartProfiles(const char* commandLinePath);

// Imports the file at path (created empty when missing) into the store key
// and loads the settings. Failures are shown to the user: ST_EMPTY_NAME when
// a profile is loaded already or the path is empty, ST_NOT_READY when the
// store key cannot be cleared or the file not read, or the loader's failure.
StatusCode ActivateProfile(const char* path);

// Saves the message lists, closes the settings, exports the store key to the
// active path and deletes the store key. When the file cannot be written, the
// save-file dialog is offered once; when that fails or is cancelled, the dump
// goes to a recovery file in the temporary folder, named in the message, and
// only then is the store key deleted. When the store key itself cannot be
// read, the failure is shown and the key is kept (no other name is offered).
// Nothing when no profile is loaded.
void DeactivateProfile();

// DeactivateProfile, then forgets the profile (directory, flags, default key).
void ShutdownProfiles();

// Exports the store key into the active profile's file now; errors are ignored.
void SaveActiveProfile();

// Flags and names other parts ask.
bool IsProfileActive();
const char* ActiveProfileName();   // file name without extension; "" when none
const char* ActiveProfilePath();   // "" when none
const char* ProfilesDirectory();   // with trailing backslash; "" when unknown
bool IsDefaultMode();
const char* DefaultProfilePath();  // "" when none

// For the Profiles dialog: set or clear the active flag, and record (and, in
// default mode, store) the default profile's path; clear or set the changed
// flag it keeps.
void SetProfileActive(bool active);
StatusCode SetDefaultProfilePath(const char* path);
bool ProfilesChanged();
void SetProfilesChanged(bool changed);
