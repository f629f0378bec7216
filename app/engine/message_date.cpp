// message_date.cpp: reading mail dates (RFC 5322 and the zone names older
// mail still carries). Everything here is platform-free; the conversion to
// local time is in message_date_local.cpp.
#include "app/engine/message_date.h"

#include "common/header_field.h"
#include "common/text_search.h"

#include <cstring>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct ZoneName {
    const char* name;
    unsigned length;
    int hours;  // added to reach UTC
};

constexpr ZoneName kZones[] = {
    {"UT", 2, 0},  {"GMT", 3, 0}, {"EST", 3, 5}, {"EDT", 3, 4}, {"CST", 3, 6},
    {"CDT", 3, 5}, {"MST", 3, 7}, {"MDT", 3, 6}, {"PST", 3, 8}, {"PDT", 3, 7},
};

void NoDate(DateTime* date)
{
    *date = DateTime{};
    date->year = kNoDateYear;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month may be any
// value from 1 to 12, day any value: it is simply added).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // January and February count as the last two months of the year before, so a leap day falls at
    // the end of the shifted year; traced, 1970-01-01 gives era 4, yoe 369, doy 306, doe 135080
    // and the result 0.
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yoe = year - era * 400;
    int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (day - 1);
}

// Inverse of DaysFromCivil: day 0 comes back as 1970-01-01, and negative counts reach earlier
// dates through the era rounded downward.
void CivilFromDays(int64_t z, int64_t* year, int64_t* month, int64_t* day)
{
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp + (mp < 10 ? 3 : -9);
    *year = y + (*month <= 2);
}

// A year as written: two digits per RFC 5322 (00-49 are 2000-2049, 50-99 are
// 1950-1999), three digits as 1900 + year; a full year as it is.
int64_t FullYear(uint16_t year)
{
    // Examples: 24 gives 2024, 75 gives 1975, 124 gives 2024, and 2024 stays as it is.
    if (year >= 1900)
        return year;
    if (year >= 100 && year < 1000)
        return 1900 + int64_t(year);
    int64_t two = year % 100;
    return two < 50 ? 2000 + two : 1900 + two;
}

// Reads a zone at text; adds to *minutes what reaches UTC. False: no zone.
bool ReadZone(const char* text, int64_t* minutes)
{
    for (const ZoneName& zone : kZones) {
        if (EqualNoCase(text, zone.name, zone.length)) {
            *minutes += int64_t(zone.hours) * 60;
            return true;
        }
    }
    char c = text[0];
    // A numeric offset needs three or four digits: "+0200" reads as 2 h 0 min and subtracts 120,
    // so 10:00 +0200 becomes 08:00 UTC; "+530" reads as 5 h 30 min; "+12" is no zone.
    if (c == '+' || c == '-') {
        int digits = 0;
        while (digits < 4 && IsDigit(text[1 + digits]))
            ++digits;
        if (digits < 3)
            return false;
        const char* d = text + 1;
        int hours = digits == 4 ? (d[0] - '0') * 10 + (d[1] - '0') : d[0] - '0';
        const char* m = d + (digits == 4 ? 2 : 1);
        int mins = (m[0] - '0') * 10 + (m[1] - '0');
        int64_t offset = int64_t(hours) * 60 + mins;
        *minutes += c == '-' ? offset : -offset;
        return true;
    }
    // A military letter stands alone: a longer word that is not in the table
    // ("CET") is no zone at all.
    if (c >= 'A' && c <= 'Z' && c != 'J' && !IsLetter(text[1])) {
        int hours = 0;
        if (c == 'Z')
            hours = 0;
        else if (c <= 'I')
            hours = c - 'A' + 1;
        else if (c <= 'M')
            hours = c - 'K' + 10;
        else
            hours = -(c - 'N' + 1);
        *minutes += int64_t(hours) * 60;
        return true;
    }
    return false;
}

// Parses the date in a copy of a header value (folding turned into blanks).
int ParseValue(const char* value, size_t length, DateTime* date, bool* utc)
{
    // At most 255 characters are kept. Line ends and NUL bytes become spaces, so a folded value
    // parses as one line and the parse runs over the whole length.
    char buffer[256];
    if (length > sizeof buffer - 1)
        length = sizeof buffer - 1;
    for (size_t i = 0; i < length; ++i)
        buffer[i] = (value[i] == '\r' || value[i] == '\n' || value[i] == '\0') ? ' ' : value[i];
    buffer[length] = '\0';
    return ParseMailDateUtc(buffer, date, utc);
}

} // namespace

const char* ParseNumber(const char* text, uint16_t* value)
{
    if (text == nullptr)
        return nullptr;
    while (IsSpace(*text))
        ++text;
    if (!IsDigit(*text))
        return nullptr;
    // The value wraps at 16 bits: "70000" gives 4464.
    uint16_t number = 0;
    while (IsDigit(*text)) {
        number = uint16_t(number * 10u + unsigned(*text - '0'));
        ++text;
    }
    while (IsSpace(*text))
        ++text;
    if (value != nullptr)
        *value = number;
    return text;
}

int ParseMailDateUtc(const char* text, DateTime* date, bool* utc)
{
    bool zoned = false;
    if (utc != nullptr)
        *utc = false;
    NoDate(date);
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    // The first word is a weekday only when a comma follows it, after optional blanks. Its name is
    // not checked. Without a comma the parse restarts at that word, so "2 Jan 2024 ..." is read
    // from the day.
    const char* word = p;
    while (*p != '\0' && *p != ',' && !IsBlank(*p))
        ++p;
    while (IsBlank(*p))
        ++p;
    p = (*p == ',') ? p + 1 : word;

    uint16_t day = 0, year = 0, hour = 0, minute = 0, second = 0;
    p = ParseNumber(p, &day);
    if (p == nullptr)
        return 0;
    int month = 0;
    // Only three letters are compared here. Everything up to the next digit is then skipped, so
    // "January" is accepted as well.
    for (int i = 0; i < 12; ++i) {
        if (EqualNoCase(p, kMonths[i], 3)) {
            month = i + 1;
            break;
        }
    }
    if (month == 0)
        return 0;
    while (*p != '\0' && !IsDigit(*p))
        ++p;
    p = ParseNumber(p, &year);
    if (p == nullptr)
        return 0;
    // Hour, minute and second are all required and must be joined by colons, so "10:30" without
    // seconds fails.
    p = ParseNumber(p, &hour);
    if (p == nullptr || *p != ':')
        return 0;
    p = ParseNumber(p + 1, &minute);
    if (p == nullptr || *p != ':')
        return 0;
    p = ParseNumber(p + 1, &second);
    if (p == nullptr)
        return 0;
    int64_t zoneMinutes = 0;
    // Without a zone, zoneMinutes stays 0 and the fields keep the time as written, with *utc
    // false.
    zoned = ReadZone(p, &zoneMinutes);

    // The day is simply added, so values past the month's end carry over: 32 Jan becomes 1 Feb,
    // and hour 24 moves to the next day.
    int64_t days = DaysFromCivil(FullYear(year), month, day);
    int64_t seconds = days * 86400 + int64_t(hour) * 3600 + (int64_t(minute) + zoneMinutes) * 60 + second;
    // Floor division keeps the rest between 0 and 86399 for times before 1970: seconds -1 gives
    // day -1 and rest 86399, that is 23:59:59 on 1969-12-31.
    int64_t totalDays = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t rest = seconds - totalDays * 86400;
    int64_t y = 0, m = 0, d = 0;
    CivilFromDays(totalDays, &y, &m, &d);
    // Returning here leaves the no-date value set at the start, as every earlier failure does.
    if (y < 1601 || y > 30827)
        return 0;
    date->year = uint16_t(y);
    date->month = uint16_t(m);
    date->day = uint16_t(d);
    date->hour = uint16_t(rest / 3600);
    date->minute = uint16_t(rest / 60 % 60);
    date->second = uint16_t(rest % 60);
    date->millisecond = 0;
    int64_t weekday = (totalDays + 4) % 7;  // 1970-01-01 was a Thursday
    // The C++ remainder keeps the sign: day -5 gives -1, which is corrected to 6; 0 is Sunday.
    date->dayOfWeek = uint16_t(weekday < 0 ? weekday + 7 : weekday);
    if (utc != nullptr)
        *utc = zoned;
    return 1;
}

void ExtractMessageDateUtc(const char* messageText, DateTime* date, bool* utc)
{
    if (utc != nullptr)
        *utc = false;
    NoDate(date);
    if (messageText == nullptr)
        return;
    // "Received:" is tried first, then "X-Apparently-To:". The date is whatever follows the first
    // semicolon in the value.
    static const char* const kKeys[] = {"Received:", "X-Apparently-To:"};
    for (const char* key : kKeys) {
        // Each try starts from the no-date value, so a key that is skipped or fails leaves nothing
        // behind.
        NoDate(date);
        HeaderField field = FindHeaderField(messageText, nullptr, key, nullptr);
        if (!field.found)
            continue;
        const char* value = messageText + field.valueOffset;
        const char* semicolon = static_cast<const char*>(memchr(value, ';', field.valueLength));
        if (semicolon == nullptr)
            continue;
        size_t rest = field.valueLength - size_t(semicolon + 1 - value);
        if (ParseValue(semicolon + 1, rest, date, utc))
            return;
    }
    // The Date field is the last resort. When it is missing or unreadable, the no-date value
    // remains.
    HeaderField field = FindHeaderField(messageText, "\r\n\r\n", "\nDATE:", nullptr);
    if (!field.found) {
        NoDate(date);
        return;
    }
    ParseValue(messageText + field.valueOffset, field.valueLength, date, utc);
}
