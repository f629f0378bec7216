// message_date.h: the date a message is listed and saved under.
//
// A message is dated by its first (newest) "Received:" header, which is when
// it reached the receiving server; without a usable one by "X-Apparently-To:",
// and only then by its "Date:" header. Dates read as RFC 5322 writes them:
// [weekday ","] day month year hh:mm:ss zone. A date without a usable zone is
// taken as local time as it is; with one it is converted to local time.
#pragma once
#include "common/date_time.h"

#include <cstdint>

// Skips white space, reads a decimal number (kept in 16 bits) and the white
// space after it; returns the position after that, or null when no digit
// follows the leading white space.
const char* ParseNumber(const char* text, uint16_t* value);

// The platform-free parts. *utc tells whether a zone was recognised, so that
// the fields are UTC and still to be converted to local time; the fields are
// normalised (an hour of 24 moves to the next day and so on) with the day of
// the week filled in. Return 1 on success, 0 on failure (year 65535).
// A two-digit year is 2000-2049 for 00-49 and 1950-1999 for 50-99.
int ParseMailDateUtc(const char* text, DateTime* date, bool* utc);
void ExtractMessageDateUtc(const char* messageText, DateTime* date, bool* utc);

// The same, converted to local time with the system's time zone rules
// (Windows build only). When the conversion fails the UTC fields stay.
int ParseMailDate(const char* text, DateTime* date);
void ExtractMessageDate(const char* messageText, DateTime* date);
