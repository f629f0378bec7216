// filter_rules.h: the filter rule record and the rule list of one rule set.
//
// A rule says: when a part of a message's header (field) relates to a text
// in a way (condition), act on the message (action word). A rule set holds
// an ordered list of rules and a default action for messages no rule
// matches. The rules are matched on the check thread while the dialogs may
// change them on the user-interface thread ("Add filter" works during a
// check), so every change, every match and every save holds the list's lock:
// matching never sees a list being changed. It is a plain mutex: matching is
// short, and the reader-writer lock of the mingw-w64 thread library let a
// removal run beside a match under contention. A rule lives at
// one address from the moment it is added until it is removed, so that a
// dialog row can keep it.
//
// No Windows API here: this is built natively under the sanitizers too.
#pragma once
#include "common/status_code.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The part of the header a rule looks at.
enum : uint32_t {
    FIELD_NONE = 0,  // a new rule before the rule dialog chose one
    FIELD_TO = 1,
    FIELD_FROM = 2,
    FIELD_SUBJECT = 3,
    FIELD_HEADER = 4,  // the whole header block, undecoded
};

// How the field relates to the rule's text (letters compared without
// regard to ASCII case).
enum : uint32_t {
    CONDITION_CONTAINS = 1,
    CONDITION_NOT_CONTAINS = 2,
    CONDITION_BEGINS_WITH = 3,
    CONDITION_ENDS_WITH = 4,
};

// The action word: what the check does with a message.
enum : uint32_t {
    ACTION_DELETE = 0x01,      // delete it from the server
    ACTION_RETRIEVE = 0x02,    // download the whole message (with show or save)
    ACTION_SHOW = 0x08,        // show it while the check runs
    ACTION_SAVE = 0x10,        // save it to the download folder
    ACTION_RETURN = 0x20,      // return it to its sender: "User unknown"
    ACTION_NO_NOTIFY = 0x40,   // list it as unread instead of new
    ACTION_NONE = 0x80000000,  // "No Action": matched, nothing to do, no default
};

struct FilterRule {
    uint32_t field = FIELD_NONE;
    uint32_t condition = CONDITION_CONTAINS;
    uint32_t action = 0;
    std::string text;
};

// The rules of one set, in their stored order, and its default action (only
// ACTION_DELETE and ACTION_SAVE | ACTION_RETRIEVE are offered for it).
struct RuleList {
    std::vector<std::unique_ptr<FilterRule>> rules;
    uint32_t defaultAction = 0;
    // Set by every change; cleared when the set has been saved.
    bool dirty = false;
    // Held by matching, saving and every change. Matching takes an account's
    // set before the global one, and nothing takes them the other way round.
    mutable std::mutex lock;
};

// Appends a copy of rule at the end (*added, when given, is where it now
// lives). ST_NO_MEMORY leaves the list as it was.
StatusCode RuleListAppend(RuleList* list, const FilterRule& rule, FilterRule** added = nullptr);

// Gives the rule at that address the field, condition, action and text of
// values. False when the rule is not in the list.
bool RuleListUpdate(RuleList* list, FilterRule* rule, const FilterRule& values);

// Removes the rule at that address; later rules move up one place. False
// when it is not in the list.
bool RuleListRemove(RuleList* list, const FilterRule* rule);

// Removes every rule.
void RuleListClear(RuleList* list);

// Sets the default action; the list becomes dirty only when it changes.
void RuleListSetDefault(RuleList* list, uint32_t action);

// The number of rules, and the rule at a position (null past the end). For
// the user-interface thread, which alone changes the list.
size_t RuleCount(const RuleList* list);
FilterRule* RuleAt(const RuleList* list, size_t position);
