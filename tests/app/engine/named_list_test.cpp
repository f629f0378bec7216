/*
 * Exercises a list of heap records with optional names. In unique mode it refuses empty, null and
 * case-insensitive duplicate names on add and rename, finds names regardless of case, and shifts
 * later entries down on removal. In unnamed mode it keeps insertion order, and RemoveIf compacts
 * out the matching records. Records are malloc'd ints, and the test frees one itself only when the
 * add refused it.
 */
#include "app/engine/named_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

void* Record(int value)
{
    int* record = static_cast<int*>(malloc(sizeof(int)));
    *record = value;
    return record;
}

int ValueAt(const NamedList* list, uint32_t index)
{
    return *static_cast<int*>(NamedListAt(list, index));
}

TEST(NamedList, UniqueNamesRefuseEmptyAndCaseInsensitiveDuplicates)
{
    NamedList* list = nullptr;
    ASSERT_EQ(NamedListCreate(&list, 2, true, nullptr), ST_OK);
    const struct {
        const char* name;
        StatusCode expected;
    } cases[] = {
        {"Home", ST_OK}, {"home", ST_EXISTS}, {"HOME", ST_EXISTS}, {"", ST_EMPTY_NAME},
        {nullptr, ST_EMPTY_NAME}, {"Work", ST_OK}, {"Homer", ST_OK}, {"Office", ST_OK},
    };
    // Each case's record holds its index, so "Work" holds 5 and "Office" holds 7.
    int value = 0;
    for (const auto& c : cases) {
        void* record = Record(value++);
        StatusCode result = NamedListAdd(list, c.name, record);
        EXPECT_EQ(result, c.expected) << (c.name ? c.name : "(null)");
        // Only a refused record is freed here; an accepted one stays in the list.
        if (result != ST_OK)
            free(record);
    }
    ASSERT_EQ(list->count, 4u);
    EXPECT_GE(list->capacity, 4u);

    // The -2 start shows that Find overwrites the index: 1 on a hit, -1 on a miss.
    int32_t index = -2;
    EXPECT_EQ(*static_cast<int*>(NamedListFind(list, "wORK", &index)), 5);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(NamedListFind(list, "nobody", &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(NamedListAt(list, 4), nullptr);

    // Renaming entry 1 to a case variant of its own name is refused as well.
    EXPECT_EQ(NamedListRename(list, 1, "work"), ST_EXISTS) << "its own name in another case clashes";
    EXPECT_EQ(NamedListRename(list, 1, "homer"), ST_EXISTS);
    EXPECT_EQ(NamedListRename(list, 1, "Job"), ST_OK);
    EXPECT_STREQ(NamedListNameAt(list, 1), "Job");

    EXPECT_EQ(NamedListRemoveAt(list, 0), ST_OK);
    EXPECT_STREQ(NamedListNameAt(list, 0), "Job");
    // The removal shifted Office from index 3 to 2; with three entries left, index 3 is out of
    // range.
    EXPECT_EQ(ValueAt(list, 2), 7);
    EXPECT_EQ(NamedListRemoveAt(list, 3), ST_BAD_ARGUMENT);
    NamedListDestroy(&list);
    // Destroy also sets the caller's pointer to null.
    EXPECT_EQ(list, nullptr);
}

TEST(NamedList, UnnamedPairsKeepOrderAndRemoveIfCompacts)
{
    NamedList* list = nullptr;
    ASSERT_EQ(NamedListCreate(&list, 0, false, nullptr), ST_OK);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(NamedListAdd(list, nullptr, Record(i)), ST_OK);
    EXPECT_EQ(list->count, 12u);
    // Removes the records holding 0, 3, 6 and 9, so eight remain in their original order.
    NamedListRemoveIf(list, [](void* record, void*) { return *static_cast<int*>(record) % 3 == 0; }, nullptr);
    ASSERT_EQ(list->count, 8u);
    const int expected[] = {1, 2, 4, 5, 7, 8, 10, 11};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(ValueAt(list, i), expected[i]);
    NamedListDestroy(&list);
}

} // namespace
