// rule_matching.h: the action word for a message, from the rules of its
// account's set and of the global set.
//
// Every rule of the account's set, then every rule of the global set, is
// tested against the message's header block. To, From and Subject are
// compared as the program shows them (encoded words decoded, KOI8-R and
// ISO-8859-2 converted, folded lines joined), each extracted once per
// message; "Header" compares the whole block as it came. A field the header
// lacks matches only "does not contain".
//
// When several rules match, the editor's promise holds: the safer action
// wins. The bits that remove or hide a message (delete, return, do not
// notify) apply only when every matching rule has them; the bits that keep
// or show it (retrieve, show, save) apply when any matching rule has them. A
// matching "No Action" rule counts as a rule without bits, and a combination
// left without bits is "No Action": the defaults do not apply. A rule whose
// action word is 0 decides nothing and is passed over. When no rule matches,
// the set's default action applies, or else the global set's.
//
// No Windows API here.
#pragma once
#include "filter/filter_rules.h"

#include <cstdint>

// The bits that apply only when every matching rule has them.
constexpr uint32_t kRemovingActions = ACTION_DELETE | ACTION_RETURN | ACTION_NO_NOTIFY;

// The action word for the message whose header block is header. set null:
// 0; header null: the set's default action. global (may be null, or the set
// itself) is the global set. Takes each list's lock shared while it reads.
uint32_t MatchMessage(const RuleList* set, const RuleList* global, const char* header);
