// named_list.cpp: the ordered pair list behind the account list and mailboxes.
#include "app/engine/named_list.h"

#include "common/fixed_text.h"
#include "common/text_search.h"

#include <cstdlib>
#include <cstring>

namespace {

// Frees the name, the record (through the list's release function or free) and the pair. The slot
// in pairs is left as is, so callers must overwrite or drop it.
void ReleasePair(const NamedList* list, NamedPair* pair)
{
    free(pair->name);
    if (list->releaseRecord != nullptr)
        list->releaseRecord(pair->record);
    else
        free(pair->record);
    free(pair);
}

// Two nulls match; null against a name does not. Lengths are compared first because EqualNoCase
// looks at only length characters, so "Box" would otherwise match "Boxes".
bool SameName(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    size_t length = strlen(a);
    return strlen(b) == length && EqualNoCase(a, b, length);
}

// self is the index to skip, and -1 skips none. Without unique names, anything passes, including
// null. The scan is linear in count.
StatusCode CheckUniqueName(const NamedList* list, const char* name, int32_t self)
{
    if (!list->uniqueNames)
        return ST_OK;
    if (name == nullptr || name[0] == '\0')
        return ST_EMPTY_NAME;
    for (uint32_t i = 0; i < list->count; ++i)
        if (int32_t(i) != self && SameName(list->pairs[i]->name, name))
            return ST_EXISTS;
    return ST_OK;
}

} // namespace

StatusCode NamedListCreate(NamedList** list, uint32_t capacity, bool uniqueNames,
                           RecordReleaseFn releaseRecord)
{
    if (list == nullptr)
        return ST_BAD_ARGUMENT;
    *list = nullptr;
    if (capacity == 0)
        capacity = 5;
    // calloc leaves count at zero.
    NamedList* created = static_cast<NamedList*>(calloc(1, sizeof(NamedList)));
    if (created == nullptr)
        return ST_NO_MEMORY;
    created->pairs = static_cast<NamedPair**>(calloc(capacity, sizeof(NamedPair*)));
    if (created->pairs == nullptr) {
        free(created);
        return ST_NO_MEMORY;
    }
    created->capacity = capacity;
    created->uniqueNames = uniqueNames;
    created->releaseRecord = releaseRecord;
    *list = created;
    return ST_OK;
}

void NamedListDestroy(NamedList** list)
{
    if (list == nullptr || *list == nullptr)
        return;
    NamedList* l = *list;
    for (uint32_t i = 0; i < l->count; ++i)
        ReleasePair(l, l->pairs[i]);
    free(l->pairs);
    free(l);
    *list = nullptr;
}

StatusCode NamedListAdd(NamedList* list, const char* name, void* record)
{
    if (list == nullptr)
        return ST_BAD_ARGUMENT;
    // The check comes before any allocation, so a refusal leaves the list unchanged.
    StatusCode result = CheckUniqueName(list, name, -1);
    if (result != ST_OK)
        return result;

    if (list->count >= list->capacity) {
        // Grows by five slots. For example, capacity 5 with count 5 becomes 10. The old array is
        // kept if realloc fails.
        uint32_t capacity = list->count + 5;
        void* grown = realloc(list->pairs, capacity * sizeof(NamedPair*));
        if (grown == nullptr)
            return ST_NO_MEMORY;
        list->pairs = static_cast<NamedPair**>(grown);
        list->capacity = capacity;
    }
    NamedPair* pair = static_cast<NamedPair*>(malloc(sizeof(NamedPair)));
    if (pair == nullptr)
        return ST_NO_MEMORY;
    // A null name stays null, which only a list without unique names accepts.
    pair->name = nullptr;
    if (name != nullptr) {
        pair->name = DuplicateText(name);
        if (pair->name == nullptr) {
            free(pair);
            return ST_NO_MEMORY;
        }
    }
    pair->record = record;
    // Only here does the list take ownership. Every earlier return leaves record with the caller.
    list->pairs[list->count++] = pair;
    return ST_OK;
}

void* NamedListAt(const NamedList* list, uint32_t index)
{
    if (list == nullptr || index >= list->count)
        return nullptr;
    return list->pairs[index]->record;
}

const char* NamedListNameAt(const NamedList* list, uint32_t index)
{
    if (list == nullptr || index >= list->count)
        return nullptr;
    return list->pairs[index]->name;
}

void* NamedListFind(const NamedList* list, const char* name, int32_t* index)
{
    // Set before the null check, so a null list also reports -1. A null name finds the first pair
    // whose name is null.
    if (index != nullptr)
        *index = -1;
    if (list == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < list->count; ++i) {
        if (SameName(list->pairs[i]->name, name)) {
            if (index != nullptr)
                *index = int32_t(i);
            return list->pairs[i]->record;
        }
    }
    return nullptr;
}

StatusCode NamedListRemoveAt(NamedList* list, uint32_t index)
{
    if (list == nullptr || index >= list->count)
        return ST_BAD_ARGUMENT;
    ReleasePair(list, list->pairs[index]);
    // For example, with count 4 and index 1, two pointers move down one slot. Capacity is
    // unchanged.
    memmove(list->pairs + index, list->pairs + index + 1,
            (list->count - index - 1) * sizeof(NamedPair*));
    --list->count;
    return ST_OK;
}

StatusCode NamedListRename(NamedList* list, uint32_t index, const char* name)
{
    if (list == nullptr || index >= list->count)
        return ST_BAD_ARGUMENT;
    // The pair's own name counts as a clash too, so a change of letter case alone
    // is refused; callers treat the identical name before coming here.
    StatusCode result = CheckUniqueName(list, name, -1);
    if (result != ST_OK)
        return result;
    char* copy = nullptr;
    // The copy is made before the old name is freed, so running out of memory keeps the old name.
    // A null name leaves the pair nameless.
    if (name != nullptr && (copy = DuplicateText(name)) == nullptr)
        return ST_NO_MEMORY;
    free(list->pairs[index]->name);
    list->pairs[index]->name = copy;
    return ST_OK;
}

void NamedListSwap(NamedList* list, uint32_t a, uint32_t b)
{
    // Out-of-range positions are ignored without a result; a equal to b changes nothing.
    if (list == nullptr || a >= list->count || b >= list->count)
        return;
    NamedPair* held = list->pairs[a];
    list->pairs[a] = list->pairs[b];
    list->pairs[b] = held;
}

void NamedListRemoveIf(NamedList* list, bool (*drop)(void* record, void* context), void* context)
{
    if (list == nullptr || drop == nullptr)
        return;
    // kept never exceeds i, so the compaction overwrites released slots in place. Capacity is not
    // reduced.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        if (drop(list->pairs[i]->record, context))
            ReleasePair(list, list->pairs[i]);
        else
            list->pairs[kept++] = list->pairs[i];
    }
    list->count = kept;
}
