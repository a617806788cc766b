/*
 * Tests how a show decides whether it plays on a date, and how a moment becomes a local date. Each
 * case fills a fresh CAssetBucketDB from a compact Schedule through apply, then compares
 * schedule::PlaysOn for a Date with the expected answer. A show plays on its weekday flags, or
 * inside its month/day window only when the timespan flag is set.
 */
#include <gtest/gtest.h>

#include "collection/CAssetBucketDB.h"
#include "standalone/ShowSchedule.h"

namespace {

using schedule::Date;

struct Schedule {
    int timespan;
    int beginMonth, beginDay, endMonth, endDay;
    std::vector<int> weekdays;  // 0 Monday .. 6 Sunday, as the show stores its flags
};

// Clears all seven weekday flags before setting the listed ones, so only the Schedule's days are
// on, whatever the show held before.
void apply(CAssetBucketDB& show, const Schedule& s)
{
    show.timespanFlag = s.timespan;
    show.settings[CAssetBucketDB::kBeginMonth] = s.beginMonth;
    show.settings[CAssetBucketDB::kBeginDay] = s.beginDay;
    show.settings[CAssetBucketDB::kEndMonth] = s.endMonth;
    show.settings[CAssetBucketDB::kEndDay] = s.endDay;
    for (int i = 0; i < 7; ++i)
        show.settings[CAssetBucketDB::kPlayMonday + i] = 0;
    for (int day : s.weekdays)
        show.settings[CAssetBucketDB::kPlayMonday + day] = 1;
}

}  // namespace

TEST(ShowSchedule, AShowPlaysOnItsWeekdaysOrInsideItsTimespan)
{
    // The window begins in month 11 and ends in month 2, so it wraps across the year's end:
    // December 5 and January 5 fall inside, March 1 does not, and both end days count.
    const Schedule overNewYear{1, 11, 20, 2, 10, {}};
    const Schedule summer{1, 6, 1, 8, 31, {}};
    const Schedule allOff{0, 11, 20, 2, 10, {}};
    // The flags count from Monday (5 Saturday, 6 Sunday) while a Date counts from Sunday (0). So
    // the Saturday case {4, 6, 6} and the Sunday case {4, 7, 0} both play.
    const Schedule weekends{0, -1, -1, -1, -1, {5, 6}};
    const Schedule noTimespanFlag{0, 1, 1, 12, 31, {}};
    const Schedule unsetDate{1, 0, 20, 2, 10, {}};
    const Schedule pastTheCalendar{1, 13, 1, 14, 1, {}};
    const Schedule oneDay{1, 3, 1, 3, 1, {}};
    struct Case {
        const char* name;
        Schedule schedule;
        Date date;  // month, day, weekday (0 Sunday)
        bool plays;
    } const cases[] = {
        {"Nov 20 - Feb 10 on December 5", overNewYear, {12, 5, 4}, true},
        {"Nov 20 - Feb 10 on January 5", overNewYear, {1, 5, 3}, true},
        {"Nov 20 - Feb 10 on March 1", overNewYear, {3, 1, 1}, false},
        {"Nov 20 - Feb 10 on its first day", overNewYear, {11, 20, 1}, true},
        {"Nov 20 - Feb 10 on its last day", overNewYear, {2, 10, 1}, true},
        {"Nov 20 - Feb 10 the day after", overNewYear, {2, 11, 1}, false},
        {"Nov 20 - Feb 10 the day before", overNewYear, {11, 19, 1}, false},
        {"June to August in July", summer, {7, 14, 2}, true},
        {"June to August in May", summer, {5, 31, 2}, false},
        {"all flags off never plays", allOff, {12, 5, 4}, false},
        {"weekends on a Saturday", weekends, {4, 6, 6}, true},
        {"weekends on a Sunday", weekends, {4, 7, 0}, true},
        {"weekends on a Monday", weekends, {4, 8, 1}, false},
        {"dates without the timespan flag", noTimespanFlag, {6, 6, 2}, false},
        {"a date not set (0)", unsetDate, {12, 5, 4}, false},
        {"months past December", pastTheCalendar, {1, 1, 4}, false},
        {"a window of one day", oneDay, {3, 1, 3}, true},
    };
    for (const Case& c : cases) {
        CAssetBucketDB show;
        apply(show, c.schedule);
        EXPECT_EQ(schedule::PlaysOn(show, c.date), c.plays) << c.name;
    }
}

TEST(ShowSchedule, TheLocalDateOfAMoment)
{
    // The tests run in UTC: 2004-01-05 12:00 was a Monday.
    const Date date = schedule::LocalDate(1073304000);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 5);
    EXPECT_EQ(date.weekday, 1);
}
