// result_rules.cpp: pictures, order and header marks of the result window.
#include "app/ui/result_rules.h"

#include "common/fixed_text.h"

#include <cstring>

// New and unread messages share the closed-envelope picture, and any state other than the four
// listed shows the grey question mark.
int EntryImage(uint32_t state)
{
    switch (state) {
    case MSG_NEW:
    case MSG_UNREAD:
        return IMAGE_NEW_MESSAGE;
    case MSG_READ:
        return IMAGE_OLD;
    case MSG_DELETE:
        return IMAGE_ERROR;
    default:
        return IMAGE_UNCONFIRMED;
    }
}

int AccountImage(const Account* account)
{
    if (account == nullptr)
        return IMAGE_NOTHING;
    // Only a successful or restored check looks at the mailbox counters. New or unread mail
    // outranks old mail, so 0 new, 2 unread and 5 old gives IMAGE_NEW_MAIL. A check that has not
    // run yet shows the question mark.
    switch (account->CheckResult) {
    case RESULT_OK:
    case RESULT_RESTORED: {
        const Mailbox* mailbox = account->Mailbox;
        if (mailbox == nullptr)
            return IMAGE_NOTHING;
        if (mailbox->counters.NewCount != 0 || mailbox->counters.UnreadCount != 0)
            return IMAGE_NEW_MAIL;
        return mailbox->counters.OldCount != 0 ? IMAGE_OLD : IMAGE_NOTHING;
    }
    case RESULT_NONE:
        return IMAGE_UNCONFIRMED;
    case RESULT_ERROR:
        return IMAGE_ERROR;
    default:
        return IMAGE_NOTHING;
    }
}

namespace {

int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Sign reduces strcmp's result to -1, 0 or 1, so CompareEntries can negate it for descending order
// without any risk of overflow.
int CompareBytes(const char* a, const char* b)
{
    return Sign(strcmp(a, b));
}

// The six fields are compared from year down to second, and the first field that differs decides
// the order. A smaller year therefore sorts first whatever its later fields hold.
int CompareDates(const DateTime& a, const DateTime& b)
{
    const uint16_t left[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const uint16_t right[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (size_t i = 0; i < sizeof left / sizeof left[0]; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace

int CompareEntries(const MessageEntry* a, const MessageEntry* b, uint32_t sortWord)
{
    if (a == nullptr || b == nullptr)
        return 0;
    int order = 0;
    switch (sortWord & kSortColumnMask) {
    case COLUMN_FROM:
        order = CompareBytes(a->From, b->From);
        break;
    case COLUMN_TO:
        order = CompareBytes(a->To, b->To);
        break;
    case COLUMN_SUBJECT:
        order = CompareBytes(a->Subject, b->Subject);
        break;
    case COLUMN_SIZE: {
        const size_t la = strlen(a->SizeText), lb = strlen(b->SizeText);
        // When the lengths are equal the bytes decide, so "12KB" sorts before "15KB".
        order = la != lb ? (la < lb ? -1 : 1) : CompareBytes(a->SizeText, b->SizeText);
        break;
    }
    case COLUMN_DATE:
        order = CompareDates(a->Date, b->Date);
        break;
    default:
        break;
    }
    // Ties stay 0 in both directions. This is why FillList's stable_sort keeps tied entries in the
    // order it was given them.
    return (sortWord & kSortDescending) != 0 ? -order : order;
}

uint32_t SortWordAfterClick(uint32_t sortWord, int column)
{
    // Example: sort word 4 (Date, ascending) clicked on column 4 gives 0x80000004. Clicked on
    // column 0 instead, it gives 0 with the direction kept.
    uint32_t direction = sortWord & kSortDescending;
    if ((sortWord & kSortColumnMask) == uint32_t(column))
        direction ^= kSortDescending;
    return direction | (uint32_t(column) & kSortColumnMask);
}

void SortHeaderText(const char* text, bool mark, bool descending, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    size_t length = CopyText(out, capacity, text);
    // Exactly one trailing mark is stripped first, so marking a header that already has a mark
    // yields "From<" rather than "From<<".
    if (length > 0 && (out[length - 1] == '<' || out[length - 1] == '>'))
        out[--length] = '\0';
    // The mark needs room for itself and the terminator. With capacity 6, "Date" (length 4)
    // becomes "Date<" because 5 < 6, while a 5-byte text stays unmarked.
    if (mark && length + 1 < capacity) {
        out[length] = descending ? '>' : '<';
        out[length + 1] = '\0';
    }
}
