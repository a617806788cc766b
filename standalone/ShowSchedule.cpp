#include "standalone/ShowSchedule.h"

#include <ctime>

#include "collection/CAssetBucketDB.h"

namespace schedule {

namespace {

// Month and day as one ordered number within a year.
int dayKey(int month, int day) { return month * 100 + day; }

bool validMonthDay(int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }

bool inTimespan(const CAssetBucketDB& show, const Date& date)
{
    const int32_t* s = show.settings;
    const int beginMonth = s[CAssetBucketDB::kBeginMonth];
    const int beginDay = s[CAssetBucketDB::kBeginDay];
    const int endMonth = s[CAssetBucketDB::kEndMonth];
    const int endDay = s[CAssetBucketDB::kEndDay];
    // The values come from a show file: anything past the calendar names no window.
    if (show.timespanFlag == 0 || !validMonthDay(beginMonth, beginDay) || !validMonthDay(endMonth, endDay))
        return false;
    const int begin = dayKey(beginMonth, beginDay);
    const int end = dayKey(endMonth, endDay);
    const int today = dayKey(date.month, date.day);
    if (begin <= end)
        return today >= begin && today <= end;
    return today >= begin || today <= end;
}

}  // namespace

bool PlaysOn(const CAssetBucketDB& show, const Date& date)
{
    // The flags run Monday to Sunday; the calendar's week starts on Sunday.
    const int flag = (date.weekday + 6) % 7;
    if (date.weekday >= 0 && date.weekday <= 6 && show.settings[CAssetBucketDB::kPlayMonday + flag] != 0)
        return true;
    return inTimespan(show, date);
}

Date LocalDate(int64_t secondsSince1970)
{
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    localtime_r(&t, &local);
    return Date{local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

}  // namespace schedule
