#pragma once

#include <cstdint>

class CAssetBucketDB;

// When a show plays in the screen saver: on the days its weekday flags name, or, with its
// timespan flag set, between its begin and end dates (both inclusive, a window whose begin lies
// after its end in the calendar running over the year's end).
namespace schedule {

struct Date {
    int month = 1;    // 1-12
    int day = 1;      // 1-31
    int weekday = 0;  // 0 Sunday .. 6 Saturday
};

// The show's schedule fields (its settings and timespan flag) on that date.
bool PlaysOn(const CAssetBucketDB& show, const Date& date);

// The local date of a time in seconds since 1970.
Date LocalDate(int64_t secondsSince1970);

}  // namespace schedule
