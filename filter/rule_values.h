// rule_values.h: a rule as its registry value stores it, and the action word
// as the rule editor's list shows it.
//
// A rule set's key holds one text value per rule, named by the rule's
// position ("000", "001", ...), and the default action as the number value
// "All". A rule's text is "<field condition action>:text" with the three
// numbers in lowercase hexadecimal, for example "<2 1 1>:offer" (From
// contains "offer": delete). Sets written by earlier versions hold
// "field action text" instead, without a condition (which is then
// "contains"); they are still read, and written back in the new form.
//
// No Windows API here.
#pragma once
#include "filter/filter_rules.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The name of the value that holds the default action.
extern const char kDefaultActionValue[];  // "All"

// The name of the value of the rule at position ("%03d").
std::string RuleValueName(size_t position);

// The stored text of a rule.
std::string FormatRuleValue(const FilterRule& rule);

// Reads a stored rule from data (length bytes, read up to a NUL among them).
// False for a value that is no rule in either form; such a value is dropped
// when the set is loaded. The new form takes any field and condition (a rule
// that names none of the known ones never matches); the older form needs a
// field of 1 to 4 and a text.
bool ParseRuleValue(const char* data, size_t length, FilterRule* rule);

// The texts the rule editor's list shows for an action word, in the order
// they are joined: "Ignore", "Show", "Save", "Delete", "Return"; and
// "None" (no action word) and "No Action".
struct ActionNames {
    const char* ignore;
    const char* show;
    const char* save;
    const char* remove;
    const char* giveBack;
    const char* none;
    const char* noAction;
};

// The names of the action's bits joined by " & " (0x19: "Show & Save &
// Delete"); "None" for 0, "No Action" for ACTION_NONE. Bits without a name
// (0x02 among them) are not shown; a word with nothing shown reads as
// "No Action" when it carries ACTION_NONE, else "None".
std::string ActionText(uint32_t action, const ActionNames& names);
