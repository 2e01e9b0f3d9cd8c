// SPDX-License-Identifier: Apache-2.0
// Day of year, day index, month lengths and ISO dates.
#include "series/calendar.h"

#include <gtest/gtest.h>

#include <string>

namespace ozone {
namespace {

TEST(Calendar, DayOfYearAndDayIndex) {
    struct Case {
        int year, month, day;
        int jul;
        int index;
    } cases[] = {
        {1950, 1, 1, 1, 1},       {1950, 12, 31, 365, 365},  {1951, 1, 1, 1, 366},      {1952, 3, 1, 61, 791},      {1952, 12, 31, 366, 1096},
        {1953, 1, 1, 1, 1097},    {1953, 3, 1, 60, 1156},    {2000, 2, 29, 60, 18322},  {2000, 12, 31, 366, 18628}, {2004, 12, 31, 366, 20089},
        {2009, 3, 20, 79, 21629}, {2018, 6, 12, 163, 25000}, {1987, 4, 31, 121, 13635}, {1987, 3, 0, 59, 13573},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(julianday(c.year, c.month, c.day), c.jul) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(day_index(c.year, c.jul), c.index) << c.year << "-" << c.month << "-" << c.day;
    }
    EXPECT_EQ(day_index(1987, 121), day_index(1987, julianday(1987, 5, 1))) << "April 31 lands on May 1";
}

TEST(Calendar, IsoDatesDigitByDigitAsFormatted) {
    // Every date a dated output holds, and the years' ends of the four-digit span.
    std::int32_t dates = 0;
    walk_calendar([&](std::int32_t year, std::int32_t month, std::int32_t day) {
        char text[10];
        write_iso_date(text, year, month, day);
        EXPECT_EQ(std::string(text, sizeof text), iso_date(year, month, day));
        return ++dates < day_index(2099, julianday(2099, 12, 31));
    });
    for (const std::int32_t year : {1000, 1999, 9999}) {
        char text[10];
        write_iso_date(text, year, 12, 31);
        EXPECT_EQ(std::string(text, sizeof text), iso_date(year, 12, 31));
    }
}

TEST(Calendar, MonthLengthsWithoutCenturyRule) {
    EXPECT_EQ(month_length(2000, 2), 29);
    EXPECT_EQ(month_length(1900, 2), 29);
    EXPECT_EQ(month_length(2001, 2), 28);
    EXPECT_EQ(month_length(2001, 12), 31);
    EXPECT_EQ(month_length(2001, 4), 30);
}

// A day index's date is the one the calendar's walk reaches at that index, every day
// from 1950 to 2099; the one calendar check says which dates are real.
TEST(Calendar, DateOfEveryDayIndexAndRealDates) {
    std::int32_t index = 0;
    walk_calendar([&](std::int32_t year, std::int32_t month, std::int32_t day) {
        ++index;
        EXPECT_EQ(iso_date_of_index(index), iso_date(year, month, day));
        EXPECT_TRUE(is_real_date(year, month, day));
        return year < 2100;
    });
    const struct {
        std::int32_t year, month, day;
        const char* problem;
    } dates[] = {
        {2004, 2, 29, ""},
        {2003, 2, 29, "no day 29 in February 2003"},
        {2000, 2, 29, ""},
        {2004, 4, 31, "no day 31 in April 2004"},
        {2004, 4, 0, "no day 0 in April 2004"},
        {2004, 13, 1, "no month 13"},
        {2004, 0, 1, "no month 0"},
    };
    for (const auto& d : dates) {
        EXPECT_EQ(date_problem(d.year, d.month, d.day), d.problem);
        EXPECT_EQ(is_real_date(d.year, d.month, d.day), std::string(d.problem).empty());
    }
}

}  // namespace
}  // namespace ozone
