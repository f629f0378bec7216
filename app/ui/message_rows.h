// message_rows.h: what the windows that list messages share: the image
// strip of the tree and the lists, and the dates their rows show.
#pragma once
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
