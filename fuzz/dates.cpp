// dates.cpp: mail dates as written in Received:, X-Apparently-To: and Date:
// headers.
//
// Checks: a date read from any text is a real calendar date with the right
// day of the week, or none at all; and a date formatted here from values the
// input picks (weekday or not, two-, three- or four-digit year, fields out of
// range, every zone form) reads back as the C library's own calendar
// arithmetic (timegm, gmtime_r) says it must.
#include "app/engine/message_date.h"
#include "fuzz/fuzz_check.h"

#include <cstring>
#include <ctime>

namespace {

void CheckDate(int ok, const DateTime& d)
{
    if (!ok) {
        FUZZ_CHECK(d.year == kNoDateYear);
        return;
    }
    FUZZ_CHECK(d.year >= 1601 && d.year <= 30827);
    FUZZ_CHECK(d.month >= 1 && d.month <= 12);
    FUZZ_CHECK(d.hour < 24 && d.minute < 60 && d.second < 60 && d.millisecond == 0);
    struct tm t = {};
    t.tm_year = d.year - 1900;
    t.tm_mon = d.month - 1;
    t.tm_mday = d.day;
    t.tm_hour = 12;
    time_t at = timegm(&t);
    struct tm back = {};
    gmtime_r(&at, &back);
    FUZZ_CHECK(d.day >= 1 && back.tm_mday == d.day && back.tm_mon == d.month - 1);  // a day the month has
    FUZZ_CHECK(back.tm_wday == d.dayOfWeek);
}

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Zone {
    const char* text;
    int minutes;  // added to reach UTC
};
const Zone kNamedZones[] = {
    {"UT", 0},         {"GMT", 0},        {"EST", 5 * 60},  {"EDT", 4 * 60},   {"CST", 6 * 60},
    {"CDT", 5 * 60},   {"MST", 7 * 60},   {"MDT", 6 * 60},  {"PST", 8 * 60},   {"PDT", 7 * 60},
    {"gmt", 0},        {"Z", 0},          {"A", 60},        {"I", 9 * 60},     {"K", 10 * 60},
    {"M", 12 * 60},    {"N", -60},        {"Y", -12 * 60},  {"Q (comment)", -4 * 60},
};

void CheckFormatted(InputChoices& choice)
{
    int year = 0;
    int shownYear = 0;
    switch (choice.Below(3)) {
    case 0:
        shownYear = int(choice.Below(100));
        year = shownYear < 50 ? 2000 + shownYear : 1900 + shownYear;
        break;
    case 1:
        shownYear = 100 + int(choice.Below(900));
        year = 1900 + shownYear;
        break;
    default:
        shownYear = 1900 + int(choice.Below(8100));
        year = shownYear;
        break;
    }
    int month = 1 + int(choice.Below(12));
    int day = 1 + int(choice.Below(31));
    int hour = int(choice.Below(30)), minute = int(choice.Below(70)), second = int(choice.Below(70));

    char zone[32] = "";
    bool zoned = true;
    int zoneMinutes = 0;
    switch (choice.Below(4)) {
    case 0: {
        const Zone& z = kNamedZones[choice.Below(sizeof kNamedZones / sizeof kNamedZones[0])];
        snprintf(zone, sizeof zone, "%s", z.text);
        zoneMinutes = z.minutes;
        break;
    }
    case 1: {
        int hh = int(choice.Below(24)), mm = int(choice.Below(60));
        bool minus = choice.Below(2) == 0;
        bool threeDigits = hh < 10 && choice.Below(2) == 0;
        snprintf(zone, sizeof zone, threeDigits ? "%c%d%02d" : "%c%02d%02d", minus ? '-' : '+', hh, mm);
        zoneMinutes = (minus ? 1 : -1) * (hh * 60 + mm);
        break;
    }
    case 2: {
        // No zone: "+05", "CET"-like words and lower-case letters are none.
        static const char* const kNoZones[] = {"", "+05", "-1", "CET", "z", "J", "(UTC)"};
        snprintf(zone, sizeof zone, "%s", kNoZones[choice.Below(7)]);
        zoned = false;
        break;
    }
    default:
        snprintf(zone, sizeof zone, "+%04d", int(choice.Below(10000)));
        zoneMinutes = -((zone[1] - '0') * 600 + (zone[2] - '0') * 60 + (zone[3] - '0') * 10 + (zone[4] - '0'));
        break;
    }

    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    time_t at = timegm(&t) + time_t(zoneMinutes) * 60;
    struct tm want = {};
    gmtime_r(&at, &want);

    char text[128];
    const char* weekday = choice.Below(2) == 0 ? kWeekdays[choice.Below(7)] : nullptr;
    snprintf(text, sizeof text, "%s%s%d %s %0*d %02d:%02d:%02d %s", weekday != nullptr ? weekday : "",
             weekday != nullptr ? ", " : "", day, kMonths[month - 1], shownYear < 100 ? 2 : 1, shownYear, hour,
             minute, second, zone);

    DateTime d = {};
    bool utc = false;
    int ok = ParseMailDateUtc(text, &d, &utc);
    int wantYear = want.tm_year + 1900;
    if (wantYear < 1601 || wantYear > 30827) {
        FUZZ_CHECK(!ok);
        return;
    }
    if (!ok || utc != zoned || d.year != wantYear || d.month != want.tm_mon + 1 || d.day != want.tm_mday ||
        d.hour != want.tm_hour || d.minute != want.tm_min || d.second != want.tm_sec ||
        d.dayOfWeek != want.tm_wday) {
        fprintf(stderr, "\"%s\" read as %d %04u-%02u-%02u %02u:%02u:%02u (%u) utc %d\n", text, ok, d.year, d.month,
                d.day, d.hour, d.minute, d.second, d.dayOfWeek, utc);
        FUZZ_CHECK(!"a formatted date reads back");
    }

    // The same date as a message's header, and after a Received: line whose
    // date does not parse.
    char message[256];
    snprintf(message, sizeof message, "+OK\r\nReceived: by x; no date\r\nDATE: %s\r\n\r\nbody", text);
    DateTime fromMessage = {};
    bool messageUtc = false;
    ExtractMessageDateUtc(message, &fromMessage, &messageUtc);
    FUZZ_CHECK(memcmp(&fromMessage, &d, sizeof d) == 0 && messageUtc == utc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input = InputText(data, size);
    DateTime d = {};
    bool utc = false;
    CheckDate(ParseMailDateUtc(input.c_str(), &d, &utc), d);
    ExtractMessageDateUtc(input.c_str(), &d, &utc);
    CheckDate(d.year != kNoDateYear, d);
    uint16_t number = 0;
    const char* after = ParseNumber(input.c_str(), &number);
    FUZZ_CHECK(after == nullptr || (after > input.c_str() && after <= input.c_str() + strlen(input.c_str())));

    InputChoices choice(data, size);
    CheckFormatted(choice);
    return 0;
}
