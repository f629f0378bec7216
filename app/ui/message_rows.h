// message_rows.h: what the windows that list messages share: the image
// strip of the tree and the lists, tree items, the entries rows carry, and
// the dates rows show.
#pragma once
#include "app/engine/mail_records.h"
#include "common/date_time.h"

#include <windows.h>
#include <commctrl.h>

#include <cstddef>

// The 16 x 15 image strip (result_rules.h names its pictures), made once per
// process and shared by every tree and list that shows it (lists that take it
// are made with LVS_SHAREIMAGELISTS, so that none destroys it). Null when it
// could not be made.
HIMAGELIST ResultImages();

// A row's date: the short date in the user's locale, a blank and the time in
// the user's format; "<invalid date>" for a message without a usable date
// (year 65535) and for a date the system cannot show.
void RowDateText(const DateTime& date, char* out, size_t capacity);

// The long date in the user's locale, a blank and the time; false (out
// empty) when the date is not usable.
bool LongDateText(const DateTime& date, char* out, size_t capacity);

// Inserts a tree item with its text, one picture selected or not, its data,
// and (children) a mark that it has children. The new item, or null.
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text, int image, LPARAM data,
                         bool children);

// Makes a report list view one column wide (width pixels; 0: the list's
// width less a vertical scroll bar) with the extended styles given, for a
// list whose rows are single texts (attachments, addresses).
void SetUpSingleColumnList(HWND list, DWORD extendedStyle, int width);

// The entry a list row carries as its data; null when there is no such row.
MessageEntry* RowEntry(HWND list, int row);
