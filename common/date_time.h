// date_time.h: a calendar date and time of day, field for field as the
// system's SYSTEMTIME lays it out, so that it converts by a plain copy.
#pragma once
#include <cstdint>

struct DateTime {
    uint16_t year;       // 65535: no usable date; the other fields are then not meaningful
    uint16_t month;      // 1..12
    uint16_t dayOfWeek;  // 0 Sunday
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t millisecond;
};

constexpr uint16_t kNoDateYear = 65535;
