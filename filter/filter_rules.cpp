// filter_rules.cpp: changes to a rule list, each under the list's lock.
#include "filter/filter_rules.h"

#include <mutex>
#include <new>

namespace {

using Exclusive = std::unique_lock<std::mutex>;

// Compares addresses only, by a linear scan; gives end() when the rule is not in the list, and
// null is never found because every entry holds a rule.
auto Find(RuleList* list, const FilterRule* rule)
{
    auto it = list->rules.begin();
    while (it != list->rules.end() && it->get() != rule)
        ++it;
    return it;
}

}  // namespace

StatusCode RuleListAppend(RuleList* list, const FilterRule& rule, FilterRule** added)
{
    if (added != nullptr)
        *added = nullptr;
    if (list == nullptr)
        return ST_BAD_ARGUMENT;
    try {
        // Everything that can fail happens before the list is touched.
        auto copy = std::make_unique<FilterRule>(rule);
        FilterRule* address = copy.get();
        Exclusive hold(list->lock);
        // Reserving first makes the following push_back unable to reallocate; if reserve throws,
        // the lock is released and the list is as it was.
        list->rules.reserve(list->rules.size() + 1);
        list->rules.push_back(std::move(copy));
        list->dirty = true;
        if (added != nullptr)
            *added = address;
        return ST_OK;
    } catch (const std::bad_alloc&) {
        return ST_NO_MEMORY;
    }
}

bool RuleListUpdate(RuleList* list, FilterRule* rule, const FilterRule& values)
{
    if (list == nullptr || rule == nullptr)
        return false;
    // The new text is made before the lock is taken; swapping it in cannot fail.
    std::string text = values.text;
    // Looking the rule up under the lock ensures it has not been removed since the caller took its
    // address.
    Exclusive hold(list->lock);
    if (Find(list, rule) == list->rules.end())
        return false;
    rule->field = values.field;
    rule->condition = values.condition;
    rule->action = values.action;
    rule->text.swap(text);
    list->dirty = true;
    return true;
}

bool RuleListRemove(RuleList* list, const FilterRule* rule)
{
    if (list == nullptr)
        return false;
    // Declared before the lock, so it is destroyed after the lock, and the rule is freed outside
    // it.
    std::unique_ptr<FilterRule> removed;  // freed after the lock is given back
    Exclusive hold(list->lock);
    auto it = Find(list, rule);
    if (it == list->rules.end())
        return false;
    removed = std::move(*it);
    list->rules.erase(it);
    list->dirty = true;
    return true;
}

void RuleListClear(RuleList* list)
{
    if (list == nullptr)
        return;
    // The same ordering as in RuleListRemove: the old rules are freed once the lock is released,
    // and the list is marked changed even when it was already empty.
    std::vector<std::unique_ptr<FilterRule>> removed;
    Exclusive hold(list->lock);
    removed.swap(list->rules);
    list->dirty = true;
}

void RuleListSetDefault(RuleList* list, uint32_t action)
{
    if (list == nullptr)
        return;
    Exclusive hold(list->lock);
    if (list->defaultAction == action)
        return;
    list->defaultAction = action;
    list->dirty = true;
}

size_t RuleCount(const RuleList* list)
{
    // Reads without the lock, which is sound only on the one thread that changes the list.
    return list != nullptr ? list->rules.size() : 0;
}

FilterRule* RuleAt(const RuleList* list, size_t position)
{
    if (list == nullptr || position >= list->rules.size())
        return nullptr;
    return list->rules[position].get();
}
