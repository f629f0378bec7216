// filter_set.cpp: loading a rule set from the registry and saving it back.
#include "filter/filter_set.h"

#include "common/settings_store.h"
#include "common/text_search.h"
#include "filter/rule_values.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

std::atomic<FilterSet*> g_global{nullptr};

// Appended to the caller's path to form the key that holds a set, e.g. "Acct" becomes
// "Acct\Filters" below HKEY_CURRENT_USER.
constexpr char kFiltersSuffix[] = "\\Filters";

bool IsDefaultValueName(const char* name)
{
    // The compared length includes the terminating NUL, so a value named "Allx" is read as a rule,
    // not as the default action.
    return EqualNoCase(name, kDefaultActionValue, (unsigned long)strlen(kDefaultActionValue) + 1);
}

bool SamePlace(const std::string& a, const std::string& b)
{
    // Compares lengths first, so EqualNoCase never runs past the end of the shorter path; paths
    // differing only in case count as the same key.
    return a.size() == b.size() && EqualNoCase(a.c_str(), b.c_str(), (unsigned long)a.size());
}

// Reads every value of key into the set: the default action and the rules,
// in the order the registry lists them; stops at the first value that cannot
// be read.
StatusCode ReadValues(HKEY key, FilterSet* set)
{
    DWORD longestName = 0;
    DWORD longestData = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return ST_SERVER_ERROR;
    // No value holds any data, so there is nothing to read and the set keeps its empty rule list.
    if (longestData == 0)
        return ST_OK;
    // The name buffer has a floor of 261 characters even when the key reports shorter names.
    std::vector<char> name(std::max<DWORD>(longestName + 1, 261));
    std::vector<char> data(longestData + 1);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = DWORD(name.size());
        // Passing longestData instead of data.size() keeps one byte spare for the terminator
        // written below.
        DWORD dataLength = longestData;
        DWORD type = 0;
        if (RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type,
                          reinterpret_cast<BYTE*>(data.data()), &dataLength) != ERROR_SUCCESS)
            break;
        data[dataLength] = '\0';
        if (IsDefaultValueName(name.data())) {
            uint32_t action = 0;
            // Copies at most four bytes; shorter data leaves the upper bytes of action at zero.
            memcpy(&action, data.data(), std::min<DWORD>(dataLength, sizeof action));
            set->rules.defaultAction = action;
            continue;
        }
        FilterRule rule;
        if (!ParseRuleValue(data.data(), dataLength, &rule))
            continue;  // dropped; gone from the registry at the next save
        StatusCode added = RuleListAppend(&set->rules, rule);
        if (added != ST_OK)
            return added;
    }
    return ST_OK;
}

// The values a save writes: each rule's text under its position, and the
// default action.
struct StoredValues {
    std::vector<std::pair<std::string, std::string>> rules;
    uint32_t defaultAction = 0;
};

StoredValues CollectValues(const RuleList& list)
{
    // The lock is held only while the texts are copied, so the registry writes that follow run
    // without holding it.
    std::lock_guard<std::mutex> hold(list.lock);
    StoredValues values;
    values.rules.reserve(list.rules.size());
    for (size_t i = 0; i < list.rules.size(); ++i)
        values.rules.emplace_back(RuleValueName(i), FormatRuleValue(*list.rules[i]));
    values.defaultAction = list.defaultAction;
    return values;
}

// Writes the values over what key holds, then removes every other value.
StatusCode WriteValues(HKEY key, const StoredValues& values)
{
    for (const auto& [name, text] : values.rules) {
        if (RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD(text.size() + 1)) != ERROR_SUCCESS)
            return ST_SERVER_ERROR;
    }
    DWORD action = values.defaultAction;
    // Written after the rules, so a failed rule write leaves the stored default action untouched.
    if (RegSetValueExA(key, kDefaultActionValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&action),
                       sizeof action) != ERROR_SUCCESS)
        return ST_SERVER_ERROR;

    DWORD longestName = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return ST_SERVER_ERROR;
    std::vector<char> name(longestName + 1);
    // Surplus names are collected first and deleted after enumeration, because deleting during an
    // index-based enumeration shifts the indices and would skip values.
    std::vector<std::string> surplus;
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = DWORD(name.size());
        LONG read = RegEnumValueA(key, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (read == ERROR_NO_MORE_ITEMS)
            break;
        if (read != ERROR_SUCCESS)
            return ST_SERVER_ERROR;
        if (IsDefaultValueName(name.data()))
            continue;
        // Exact comparison with the names just written: after a save of three rules, "000" to
        // "002" stay and a leftover "003" becomes surplus.
        bool ours = std::any_of(values.rules.begin(), values.rules.end(),
                                [&](const auto& value) { return value.first == name.data(); });
        if (!ours)
            surplus.emplace_back(name.data(), nameLength);
    }
    for (const std::string& extra : surplus) {
        if (RegDeleteValueA(key, extra.c_str()) != ERROR_SUCCESS)
            return ST_SERVER_ERROR;
    }
    return ST_OK;
}

}  // namespace

StatusCode LoadFilterSet(const char* path, FilterSet** out)
{
    if (out != nullptr)
        *out = nullptr;
    // *out is cleared before the argument check, so a caller that passes out always finds null on
    // failure.
    if (path == nullptr || path[0] == '\0' || out == nullptr)
        return ST_BAD_ARGUMENT;
    FilterSet* set = new (std::nothrow) FilterSet;
    if (set == nullptr)
        return ST_NO_MEMORY;
    StatusCode result = ST_OK;
    try {
        set->keyPath = std::string(path) + kFiltersSuffix;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, set->keyPath.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &set->key,
                            nullptr) != ERROR_SUCCESS) {
            set->key = nullptr;
            result = ST_FAILED;
        } else {
            // ReadValues receives the set itself and appends to set->rules directly; a failure
            // releases the partly filled set below.
            result = ReadValues(set->key, set);
        }
    } catch (const std::bad_alloc&) {
        result = ST_NO_MEMORY;
    }
    if (result != ST_OK) {
        ReleaseFilterSet(set);
        return result;
    }
    // A freshly loaded set counts as unchanged, so a later save without newPath writes nothing
    // until the rules are changed.
    set->rules.dirty = false;
    *out = set;
    return ST_OK;
}

StatusCode SaveFilterSet(FilterSet* set, const char* newPath)
{
    if (set == nullptr)
        return ST_BAD_ARGUMENT;
    const bool moving = newPath != nullptr;
    // Without a move, an unchanged set is not written at all; a move always writes, even when the
    // set is unchanged.
    if (!moving && !set->rules.dirty)
        return ST_OK;
    try {
        // On a move, the target is built from newPath; otherwise the set is written back to the
        // key it was loaded from.
        const std::string target = moving ? std::string(newPath) + kFiltersSuffix : set->keyPath;
        const StoredValues values = CollectValues(set->rules);
        HKEY key = nullptr;
        StatusCode result = ST_SERVER_ERROR;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, target.c_str(), 0, nullptr, 0,
                            KEY_READ | KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS)
            result = WriteValues(key, values);
        if (result != ST_OK) {
            if (key != nullptr)
                RegCloseKey(key);
            // The set follows its account even so: the old key keeps the
            // rules, and the next save writes them at the new place.
            if (moving) {
                set->keyPath = target;
                // Marking the set as changed makes the next plain save write it at the new path.
                set->rules.dirty = true;
            }
            return result;
        }
        // The old tree is removed only after every value is written at the new place, and never
        // when the old and new paths name the same key.
        if (moving && !SamePlace(target, set->keyPath))
            DeleteTree(StoreRootCurrentUser(), set->keyPath.c_str());
        if (set->key != nullptr)
            RegCloseKey(set->key);
        // The key opened for writing replaces the load-time key and stays open for the rest of the
        // set's life.
        set->key = key;
        set->keyPath = target;
        set->rules.dirty = false;
        return ST_OK;
    } catch (const std::bad_alloc&) {
        return ST_NO_MEMORY;
    }
}

void ReleaseFilterSet(FilterSet* set)
{
    if (set == nullptr)
        return;
    if (set->key != nullptr)
        RegCloseKey(set->key);
    // Nothing is written; any unsaved changes are lost with the set.
    delete set;
}

FilterSet* GlobalFilterSet()
{
    return g_global.load();
}

void SetGlobalFilterSet(FilterSet* set)
{
    // Only the pointer is stored; the set is not owned here, so whoever created it must release it
    // and clear this pointer.
    g_global.store(set);
}
