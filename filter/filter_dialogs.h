// filter_dialogs.h: the plug-in's three modal dialogs, from its own
// resources: the rule editor "Filters" of one set, the rule dialog "Edit
// Filter" of one rule, and "Add filter", which turns a message's From or
// Subject into a new rule of its account's set or of the global set.
//
// The dialogs change sets only through the rule list operations (each marks
// the set changed, and takes the set's lock); they never write the
// registry: the exports save the sets when the outermost dialog has ended.
// The rule dialog works on a copy of its rule, which its caller stores.
#pragma once
#include "filter/filter_set.h"

#include <windows.h>

// The module whose resources the dialogs use (the plug-in's own); set once
// when the library is loaded.
void SetDialogModule(HINSTANCE module);

// The rule editor for set: ends with IDC_FILTERS_CLOSE ("&Close" and Escape
// alike, having taken the Default boxes into the set), or -1 when the
// dialog could not be shown.
INT_PTR ShowFilterEditor(HWND owner, FilterSet* set);

// The rule dialog for *rule: IDC_RULE_STORE when the rule was filled in (the
// rule then holds the choices), IDCANCEL when cancelled (the rule is as it
// was), or -1.
INT_PTR EditRule(HWND owner, FilterRule* rule);

// "Add filter" for a message of the account whose set is accountSet (may be
// null): true when a rule was added to that set or to the global set.
bool ShowAddFilter(HWND owner, FilterSet* accountSet, const char* from, const char* subject);
