// result_rules.h: what the result window shows for accounts and messages and
// in which order: the pictures of the image strip, the order of the list by
// a column, the sort word and the marks on the column headers. No Windows API
// here, so the rules are also tested natively.
#pragma once
#include "app/engine/mail_records.h"

#include <cstddef>
#include <cstdint>

// The pictures of the 16 x 15 image strip the tree and the lists share.
enum ResultImage : int {
    IMAGE_NOTHING = 0,      // a dotted line: nothing to show
    IMAGE_NEW_MAIL = 1,     // a green check mark: the account has new mail
    IMAGE_OLD = 2,          // an open envelope: an old message
    IMAGE_UNCONFIRMED = 3,  // a grey question mark: not confirmed, not checked
    IMAGE_ERROR = 4,        // a red cross: a failed check, a message marked for deletion
    IMAGE_NEW_MESSAGE = 5,  // a closed yellow envelope: a new or unread message
    IMAGE_MAILBOX = 6,      // a mailbox: the tree's root
    IMAGE_COUNT = 7,
};

// The list's columns, in their order.
enum ResultColumn : int {
    COLUMN_FROM = 0,
    COLUMN_TO = 1,
    COLUMN_SUBJECT = 2,
    COLUMN_SIZE = 3,
    COLUMN_DATE = 4,
    COLUMN_COUNT = 5,
};

// The sort word: the low 16 bits are the sort column, bit 31 set sorts
// descending.
constexpr uint32_t kSortDescending = 0x80000000u;
constexpr uint32_t kSortColumnMask = 0xFFFFu;

// The picture of a message row by its entry's state.
int EntryImage(uint32_t state);

// The picture of an account's tree item by its last check and its mailbox
// (null account: IMAGE_NOTHING).
int AccountImage(const Account* account);

// The order of two entries by the sort word's column: <0, 0 or >0. A null
// entry compares equal to anything. From, To and Subject compare byte-wise;
// size texts shorter first, then byte-wise (9.5KB before 10.2KB); dates by
// year, month, day, hour, minute and second. Descending negates.
int CompareEntries(const MessageEntry* a, const MessageEntry* b, uint32_t sortWord);

// The sort word after a click on column's header: the same column flips the
// direction, another keeps it.
uint32_t SortWordAfterClick(uint32_t sortWord, int column);

// A column header's text (capacity bytes, always terminated) from its text
// without mark: with mark, ">" for a descending sort and "<" for an
// ascending one is appended. Without mark, a trailing "<" or ">" of text is
// removed.
void SortHeaderText(const char* text, bool mark, bool descending, char* out, size_t capacity);
