// named_list.h: an ordered list of {name, record} pairs.
//
// A pair owns a copy of its name (which may be null) and its record, which is
// released with the list's release function. With unique names, adding refuses
// a null or empty name (ST_EMPTY_NAME) and a name already present, compared
// without regard to letter case (ST_EXISTS).
#pragma once
#include "common/status_code.h"

#include <cstdint>

using RecordReleaseFn = void (*)(void* record);

struct NamedPair {
    char* name;
    void* record;
};

struct NamedList {
    NamedPair** pairs;
    uint32_t count;
    uint32_t capacity;
    bool uniqueNames;
    RecordReleaseFn releaseRecord;  // null: records are released with free()
};

// A new empty list with room for capacity pairs (5 when capacity is 0).
StatusCode NamedListCreate(NamedList** list, uint32_t capacity, bool uniqueNames,
                           RecordReleaseFn releaseRecord);
// Releases every pair and the list, and sets *list to null.
void NamedListDestroy(NamedList** list);

// Appends a pair; on success the list owns record. A full array is replaced by
// one of (count + 5) slots. On failure the caller keeps record.
StatusCode NamedListAdd(NamedList* list, const char* name, void* record);

void* NamedListAt(const NamedList* list, uint32_t index);           // null past the end
const char* NamedListNameAt(const NamedList* list, uint32_t index);  // null past the end

// The first record whose name equals name without regard to letter case;
// *index (when given) is its position, or -1 when none matches.
void* NamedListFind(const NamedList* list, const char* name, int32_t* index);

// Removes the pair at index, releasing its name and record; later pairs move down.
StatusCode NamedListRemoveAt(NamedList* list, uint32_t index);

// Gives the pair at index a new name. Unique-name rules apply, and the pair's
// own current name counts as a clash (a change of letter case alone is refused).
StatusCode NamedListRename(NamedList* list, uint32_t index, const char* name);

// Exchanges the pairs at two positions.
void NamedListSwap(NamedList* list, uint32_t a, uint32_t b);

// Removes, in one pass and keeping the order of the rest, every pair for which
// drop(record, context) is true.
void NamedListRemoveIf(NamedList* list, bool (*drop)(void* record, void* context), void* context);
