// rule_matching.cpp: matching a header block against the rules.
#include "filter/rule_matching.h"

#include "common/header_value.h"
#include "common/text_search.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using Held = std::unique_lock<std::mutex>;

// The header fields of one message, each decoded the first time a rule asks
// for it and kept for the rest of the match, across both sets.
class MessageFields {
public:
    explicit MessageFields(const char* header) : header_(header) {}
    ~MessageFields()
    {
        for (Field& f : fields_)
            free(f.value);
    }
    MessageFields(const MessageFields&) = delete;
    MessageFields& operator=(const MessageFields&) = delete;

    // The compared text of a field and its length; false when the message
    // lacks it (or it could not be extracted) or the field is unknown.
    bool Get(uint32_t field, const char** text, size_t* length)
    {
        if (field == FIELD_HEADER) {
            if (headerLength_ == kUnknown)
                headerLength_ = strlen(header_);
            *text = header_;
            *length = headerLength_;
            return true;
        }
        if (field < FIELD_TO || field > FIELD_SUBJECT)
            return false;
        static const char* const kKeys[] = {"\nTO:", "\nFROM:", "\nSUBJECT:"};
        Field& f = fields_[field - FIELD_TO];
        if (!f.extracted) {
            f.extracted = true;
            if (GetHeaderValueAlloc(header_, kKeys[field - FIELD_TO], &f.value, nullptr) != ST_OK) {
                free(f.value);
                f.value = nullptr;
            } else {
                f.length = strlen(f.value);
            }
        }
        if (f.value == nullptr)
            return false;
        *text = f.value;
        *length = f.length;
        return true;
    }

private:
    static constexpr size_t kUnknown = size_t(-1);
    struct Field {
        bool extracted = false;
        char* value = nullptr;
        size_t length = 0;
    };
    const char* header_;
    size_t headerLength_ = kUnknown;
    Field fields_[3];
};

bool Matches(const FilterRule& rule, MessageFields& fields)
{
    const char* text = nullptr;
    size_t length = 0;
    bool present = fields.Get(rule.field, &text, &length);
    if (!present) {
        // An unknown field never matches; an absent one only "does not contain".
        bool known = rule.field >= FIELD_TO && rule.field <= FIELD_SUBJECT;
        return known && rule.condition == CONDITION_NOT_CONTAINS;
    }
    const char* wanted = rule.text.c_str();
    const size_t wantedLength = rule.text.size();
    switch (rule.condition) {
    case CONDITION_CONTAINS:
        return FindTextNoCase(text, wanted, text + length) != nullptr;
    case CONDITION_NOT_CONTAINS:
        return FindTextNoCase(text, wanted, text + length) == nullptr;
    case CONDITION_BEGINS_WITH:
        return length >= wantedLength && EqualNoCase(text, wanted, wantedLength);
    case CONDITION_ENDS_WITH:
        return length >= wantedLength && EqualNoCase(text + length - wantedLength, wanted, wantedLength);
    default:
        return false;
    }
}

// What the matching rules so far add up to.
struct Combination {
    bool matched = false;
    uint32_t removing = kRemovingActions;  // kept while every match has them
    uint32_t keeping = 0;                  // gathered from any match
};

void Walk(const RuleList& list, MessageFields& fields, Combination* combination)
{
    for (const auto& rule : list.rules) {
        if (rule->action == 0 || !Matches(*rule, fields))
            continue;
        const uint32_t bits = rule->action & ~ACTION_NONE;
        combination->matched = true;
        combination->removing &= bits;
        combination->keeping |= bits & ~kRemovingActions;
    }
}

}  // namespace

uint32_t MatchMessage(const RuleList* set, const RuleList* global, const char* header)
{
    if (set == nullptr)
        return 0;
    if (global == set)
        global = nullptr;  // its rules are walked once, under the one lock
    Held holdSet(set->lock);
    if (header == nullptr)
        return set->defaultAction;
    Held holdGlobal;
    if (global != nullptr)
        holdGlobal = Held(global->lock);

    MessageFields fields(header);
    Combination combination;
    Walk(*set, fields, &combination);
    if (global != nullptr)
        Walk(*global, fields, &combination);
    if (combination.matched) {
        const uint32_t action = combination.removing | combination.keeping;
        return action != 0 ? action : ACTION_NONE;
    }
    if (set->defaultAction != 0)
        return set->defaultAction;
    return global != nullptr ? global->defaultAction : 0;
}
