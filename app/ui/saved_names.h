// saved_names.h: what the saved messages browser reads from the name of a
// saved message file, and the name it rebuilds from what it read.
//
// A saved file is named [p]yymmdd-hhmmss-subject-id.eml (message_file.h).
// The browser works from the names alone: the date, the subject up to its
// first "-" and the rest as the id. Since the name is split at that "-",
// joining the two parts again gives back the name that was read, even when
// the subject itself held a "-". No Windows API here.
#pragma once
#include "app/engine/mail_records.h"

#include <cstddef>

// The state that marks a partial copy (only the first lines were saved).
constexpr uint32_t kSavedPartialState = 5;

// Fills entry from a file name (without folder): Date (day of week and
// milliseconds 0), Subject, Uidl and State (kSavedPartialState for a name
// that starts with "p" or "P", else 0); From, ReplyTo, To, Size and SizeText
// are emptied. A year field below 99 is 2000 plus it, 99 is 1999. Subject
// and id longer than their fields are cut.
void ReadSavedFileName(const char* name, MessageEntry* entry);

// The file name (without folder) of an entry read by ReadSavedFileName, into
// out (capacity bytes, always terminated). False when it did not fit.
bool SavedFileName(const MessageEntry* entry, char* out, size_t capacity);

// The size text of a saved file: "%.1fKB" of size / 1024.
void SavedSizeText(uint32_t size, char* out, size_t capacity);
