// filter_set.h: a rule set as the plug-in keeps it: its rules, where they
// are stored in the registry, and the global set.
//
// A set's rules live in HKEY_CURRENT_USER\<path>\Filters, one text value per
// rule ("000", "001", ...) and the default action as "All" (rule_values.h).
// A set is read once when it is created and afterwards lives in memory; it
// is written only by SaveFilterSet, which the exports call when a dialog
// changed the set or the set moves to a renamed account.
//
// A save never loses what is stored: the new values are written over the
// old ones, and only then is the surplus (rules that no longer exist, values
// that were no rule) removed; a moved set is written at its new place before
// its old key is removed. A write that fails is reported, and the set stays
// changed, so that the next save writes it again.
#pragma once
#include "common/status_code.h"
#include "filter/filter_rules.h"

#include <windows.h>

#include <string>

struct FilterSet {
    RuleList rules;
    std::string keyPath;  // "<path>\Filters" below HKEY_CURRENT_USER
    HKEY key = nullptr;   // open while the set lives
};

// A new set loaded from path\Filters (the key is created when missing).
// Values that are no rule in either stored form are left out. ST_BAD_ARGUMENT
// without a path or out, ST_NO_MEMORY, ST_FAILED when the key cannot be
// opened, ST_SERVER_ERROR when it cannot be read. *out stays null on failure.
StatusCode LoadFilterSet(const char* path, FilterSet** out);

// Writes the set when it changed (no newPath), or always at newPath\Filters,
// which becomes its place (newPath given). ST_SERVER_ERROR when the key
// cannot be opened or a value not written or removed, ST_NO_MEMORY.
StatusCode SaveFilterSet(FilterSet* set, const char* newPath);

// Closes the set's key and frees it (nothing is saved). Null is ignored.
void ReleaseFilterSet(FilterSet* set);

// The global set (null: none), consulted after every account's rules.
FilterSet* GlobalFilterSet();
void SetGlobalFilterSet(FilterSet* set);
