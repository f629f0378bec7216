// rule_values.cpp: reading and writing the stored text of a rule.
//
// The reader is strict where the stored text is the program's own (numbers
// of at most eight hexadecimal digits, no signs), so that a damaged value is
// dropped rather than read as a rule that does something else.
#include "filter/rule_values.h"

#include <cstdio>
#include <cstring>

const char kDefaultActionValue[] = "All";

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a hexadecimal number at *p after optional white space (an "0x"
// before the digits is allowed); *p moves past it. False when there is no
// digit or the number does not fit in 32 bits.
bool ReadHex(const char** p, uint32_t* value)
{
    const char* q = *p;
    while (IsSpace(*q))
        ++q;
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && HexDigit(q[2]) >= 0)
        q += 2;
    uint64_t number = 0;
    const char* digits = q;
    for (int d = HexDigit(*q); d >= 0; d = HexDigit(*++q)) {
        number = number * 16 + uint64_t(d);
        if (number > 0xFFFFFFFFu)
            return false;
    }
    if (q == digits)
        return false;
    *value = uint32_t(number);
    *p = q;
    return true;
}

// "<field condition action>:text"; the character after the third number is
// not looked at, the one after it must be the colon.
bool ParseNewForm(const char* text, FilterRule* rule)
{
    const char* p = text + 1;
    uint32_t field = 0;
    uint32_t condition = 0;
    uint32_t action = 0;
    if (!ReadHex(&p, &field) || !ReadHex(&p, &condition) || !ReadHex(&p, &action))
        return false;
    if (p[0] == '\0' || p[1] != ':')
        return false;
    rule->field = field;
    rule->condition = condition;
    rule->action = action;
    rule->text = strchr(text, ':') + 1;
    return true;
}

// "field action text", the text after the second blank.
bool ParseOlderForm(const char* text, FilterRule* rule)
{
    const char* p = text;
    uint32_t field = 0;
    uint32_t action = 0;
    if (!ReadHex(&p, &field) || !ReadHex(&p, &action))
        return false;
    if (field < FIELD_TO || field > FIELD_HEADER)
        return false;
    const char* first = strchr(text, ' ');
    const char* second = first != nullptr ? strchr(first + 1, ' ') : nullptr;
    if (second == nullptr || second[1] == '\0')
        return false;
    rule->field = field;
    rule->condition = CONDITION_CONTAINS;
    rule->action = action;
    rule->text = second + 1;
    return true;
}

}  // namespace

std::string RuleValueName(size_t position)
{
    char name[24];
    snprintf(name, sizeof name, "%03zu", position);
    return name;
}

std::string FormatRuleValue(const FilterRule& rule)
{
    char numbers[40];
    snprintf(numbers, sizeof numbers, "<%x %x %x>:", unsigned(rule.field), unsigned(rule.condition),
             unsigned(rule.action));
    return numbers + rule.text;
}

bool ParseRuleValue(const char* data, size_t length, FilterRule* rule)
{
    if (data == nullptr || rule == nullptr)
        return false;
    const std::string text(data, strnlen(data, length));
    FilterRule read;
    bool ok = text[0] == '<' ? ParseNewForm(text.c_str(), &read) : ParseOlderForm(text.c_str(), &read);
    if (ok)
        *rule = std::move(read);
    return ok;
}

std::string ActionText(uint32_t action, const ActionNames& names)
{
    if (action == 0)
        return names.none;
    const struct {
        uint32_t bit;
        const char* name;
    } shown[] = {
        {ACTION_NO_NOTIFY, names.ignore}, {ACTION_SHOW, names.show},     {ACTION_SAVE, names.save},
        {ACTION_DELETE, names.remove},    {ACTION_RETURN, names.giveBack},
    };
    std::string text;
    for (const auto& s : shown) {
        if (!(action & s.bit))
            continue;
        if (!text.empty())
            text += " & ";
        text += s.name;
    }
    if (text.empty())
        text = (action & ACTION_NONE) ? names.noAction : names.none;
    return text;
}
