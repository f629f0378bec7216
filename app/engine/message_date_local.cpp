// message_date_local.cpp: message dates converted from UTC to local time with
// the system's time zone rules.
#include "app/engine/message_date.h"

#include <windows.h>

#include <cstring>

namespace {

void ToLocal(DateTime* date)
{
    // DateTime is copied byte for byte to and from SYSTEMTIME, which needs the two layouts to
    // match; the assertion stops the build otherwise.
    static_assert(sizeof(SYSTEMTIME) == sizeof(DateTime), "DateTime mirrors SYSTEMTIME");
    SYSTEMTIME utc;
    memcpy(&utc, date, sizeof utc);
    FILETIME utcFile, localFile;
    SYSTEMTIME local;
    if (!SystemTimeToFileTime(&utc, &utcFile) || !FileTimeToLocalFileTime(&utcFile, &localFile) ||
        !FileTimeToSystemTime(&localFile, &local))
        return;
    memcpy(date, &local, sizeof local);
}

} // namespace

int ParseMailDate(const char* text, DateTime* date)
{
    bool utc = false;
    int ok = ParseMailDateUtc(text, date, &utc);
    // Without a recognised zone the fields already hold local time as written and are left alone.
    if (ok && utc)
        ToLocal(date);
    return ok;
}

void ExtractMessageDate(const char* messageText, DateTime* date)
{
    bool utc = false;
    ExtractMessageDateUtc(messageText, date, &utc);
    // The year test skips conversion when no header gave a date.
    if (date->year != kNoDateYear && utc)
        ToLocal(date);
}
