// filter_rules.cpp: rule sets read from stored value text, matched against
// a header block.
//
// The input is stored rule values, one per line, then a line "%%", then the
// header block. Checks: a value that loads is written back in the new form
// and reads back as the same rule; the action word equals the one a plain
// matcher of its own gives (every field decoded afresh for every rule, a
// lowercase copy searched with std::string); it does not depend on the
// order of the rules, nor on which of them are global (once matched); and a
// set without a header gives its default.
#include "filter/filter_rules.h"
#include "filter/rule_matching.h"
#include "filter/rule_values.h"
#include "common/header_value.h"
#include "fuzz/fuzz_check.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// Whether rule matches, decided from scratch.
bool PlainMatch(const FilterRule& rule, const std::string& header)
{
    std::string value;
    bool present = false;
    if (rule.field == FIELD_HEADER) {
        value = header;
        present = true;
    } else if (rule.field >= FIELD_TO && rule.field <= FIELD_SUBJECT) {
        static const char* const kKeys[] = {"\nTO:", "\nFROM:", "\nSUBJECT:"};
        char* decoded = nullptr;
        if (GetHeaderValueAlloc(header.c_str(), kKeys[rule.field - FIELD_TO], &decoded, nullptr) == ST_OK) {
            value = decoded;
            present = true;
        }
        free(decoded);
    } else {
        return false;
    }
    if (!present)
        return rule.condition == CONDITION_NOT_CONTAINS;
    const std::string text = Lower(value);
    const std::string wanted = Lower(rule.text);
    switch (rule.condition) {
    case CONDITION_CONTAINS:
        return !wanted.empty() && text.find(wanted) != std::string::npos;
    case CONDITION_NOT_CONTAINS:
        return wanted.empty() || text.find(wanted) == std::string::npos;
    case CONDITION_BEGINS_WITH:
        return text.compare(0, wanted.size(), wanted) == 0 && text.size() >= wanted.size();
    case CONDITION_ENDS_WITH:
        return text.size() >= wanted.size() && text.compare(text.size() - wanted.size(), wanted.size(), wanted) == 0;
    default:
        return false;
    }
}

// The action word by its definition: remove bits from every match, keep
// bits from any, "No Action" when that leaves nothing, defaults otherwise.
uint32_t PlainAction(const std::vector<FilterRule>& rules, uint32_t setDefault, uint32_t globalDefault,
                     bool withGlobal, const std::string& header)
{
    bool matched = false;
    uint32_t every = kRemovingActions;
    uint32_t any = 0;
    for (const FilterRule& rule : rules) {
        if (rule.action == 0 || !PlainMatch(rule, header))
            continue;
        matched = true;
        every &= rule.action;
        any |= rule.action & ~kRemovingActions & ~ACTION_NONE;
    }
    if (matched)
        return (every | any) != 0 ? (every | any) : ACTION_NONE;
    if (setDefault != 0)
        return setDefault;
    return withGlobal ? globalDefault : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = InputText(data, size);
    const size_t split = input.find("\n%%\n");
    const std::string stored = split == std::string::npos ? input : input.substr(0, split);
    // The header is read up to a NUL, as the matching reads it.
    const std::string header = split == std::string::npos ? std::string() : input.substr(split + 4).c_str();
    InputChoices choice(data, size);

    std::vector<FilterRule> rules;
    for (size_t start = 0; start <= stored.size() && rules.size() < 64;) {
        size_t end = stored.find('\n', start);
        if (end == std::string::npos)
            end = stored.size();
        const std::string line = stored.substr(start, end - start);
        FilterRule rule;
        if (ParseRuleValue(line.data(), line.size(), &rule)) {
            const std::string written = FormatRuleValue(rule);
            FilterRule back;
            FUZZ_CHECK(ParseRuleValue(written.data(), written.size(), &back));
            FUZZ_CHECK(back.field == rule.field && back.condition == rule.condition && back.action == rule.action &&
                       back.text == rule.text);
            rules.push_back(rule);
        }
        start = end + 1;
    }

    const uint32_t setDefault = choice.Below(3) == 0 ? ACTION_DELETE : 0;
    const uint32_t globalDefault = choice.Below(2) == 0 ? (ACTION_SAVE | ACTION_RETRIEVE) : 0;
    // The same rules as one set, and spread over a set and the global set
    // in the reverse order.
    RuleList whole;
    RuleList mine;
    RuleList global;
    whole.defaultAction = mine.defaultAction = setDefault;
    global.defaultAction = globalDefault;
    for (const FilterRule& rule : rules)
        FUZZ_CHECK(RuleListAppend(&whole, rule) == ST_OK);
    for (size_t i = rules.size(); i-- > 0;)
        FUZZ_CHECK(RuleListAppend(choice.Below(2) == 0 ? &mine : &global, rules[i]) == ST_OK);

    const uint32_t expected = PlainAction(rules, setDefault, globalDefault, true, header);
    RuleList noGlobalRules;
    noGlobalRules.defaultAction = globalDefault;
    const uint32_t action = MatchMessage(&whole, &noGlobalRules, header.c_str());
    if (action != expected) {
        fprintf(stderr, "header: %s\nmatched %x, expected %x\n", header.c_str(), action, expected);
        FUZZ_CHECK(!"the action word is the plain matcher's");
    }
    // Rules met twice change nothing; neither do their order and their set.
    FUZZ_CHECK(MatchMessage(&whole, &global, header.c_str()) == expected);
    FUZZ_CHECK(MatchMessage(&mine, &global, header.c_str()) == expected);
    FUZZ_CHECK(MatchMessage(&whole, nullptr, header.c_str()) ==
               PlainAction(rules, setDefault, globalDefault, false, header));
    FUZZ_CHECK(MatchMessage(&whole, &global, nullptr) == setDefault);
    return 0;
}
