// filter_plugin.h: the program's side of the filter plug-in pwfilter.dll.
//
// The program loads the plug-in from its own folder the first time it needs
// it and never unloads it. Without the library, or without one of its four
// required functions (initialize, change path, get action, close), nothing
// is filtered, no rule set exists and the filter buttons are hidden; the
// rule editor and "Add filter" are optional. Every call goes through a
// wrapper here that binds the library first; rule sets are opaque contexts,
// named by the account they belong to (the global rules use the name
// "_GLB_SETTINGS_"), whose rules live in
// HKEY_CURRENT_USER\Software\Brindor\Pigeonwatch\<name>\Filters.
//
// ConnectFilterPlugin fills the seams through which the settings code
// (contexts), the POP3 session (the action for a new message) and the
// windows (the editor, "Add filter", whether filters are there) reach it.
#pragma once
#include "common/status_code.h"

#include <windows.h>

#include <cstdint>

// Loads the library and finds its functions, once per process after the
// first success; ST_NOT_READY while it is missing or incomplete (it is tried
// again at the next call).
StatusCode BindFilterPlugin();
bool FilterPluginAvailable();

// The rule set of an account (or of the global rules) into *context; any
// failure leaves it null and gives ST_NOT_READY.
StatusCode InitFilterContext(const char* name, void** context);
// Moves the rules of context to the account newName. ST_NOT_READY without
// the plug-in; the plug-in's status otherwise.
StatusCode FilterChangePath(void* context, const char* newName);
// Makes context (or null) the global rule set.
void FilterAssignGlobal(void* context);
// Releases *context and sets it to null; ST_NOT_READY without the plug-in.
StatusCode FilterClose(void** context);
// The action word for a new message (check thread); 0 without a context.
uint32_t FilterGetAction(void* context, const char* headerText);
// The rule editor for context, modal over owner: the plug-in's result (0
// when it closed and saved), -1 without the editor.
int FilterModify(void* context, HWND owner);
// "Add filter" for a message's From and Subject, with the account's context
// (may be null): 0 when a rule was added and saved, 1 when none was added,
// a failed save's status, ST_NOT_READY without the dialog.
int FilterBlockMessage(void* context, HWND owner, const char* from, const char* subject);

// Fills the filter seams of the settings code, the POP3 session and the
// windows with the wrappers above.
void ConnectFilterPlugin();
