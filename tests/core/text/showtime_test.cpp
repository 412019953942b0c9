/*
 * Tests that SaveLastDocDate stores the document date together with today's date in showtime.ini,
 * and that LoadLastDocDate sets the date box from it only when the stored today matches the clock.
 * ScopedClock fixes the current time for each test.
 */
#include "core/Settings.h"

#include "support/TextTestSupport.h"

#include <QDateEdit>

#include <gtest/gtest.h>

namespace {
QDateTime day(int d)
{
    // Always 10:00 on the given day of March 2024.
    return QDateTime(QDate(2024, 3, d), QTime(10, 0));
}
}

TEST(LastDocDate, RememberedOnlyForTheDayItWasSaved)
{
    ScopedProgramHome home;
    ScopedClock clock(day(5));
    SaveLastDocDate(day(1));
    // Default holds the document date, Today the clock's date, written with CRLF line ends.
    EXPECT_EQ(home.read("showtime.ini"), QByteArray("[time]\r\nDefault=2024-03-01\r\nToday=2024-03-05\r\n"));

    QDateEdit sameDay(QDate(2024, 3, 5));
    LoadLastDocDate(&sameDay);
    EXPECT_EQ(sameDay.date(), QDate(2024, 3, 1));

    // The stored Today is now a day old, so the box keeps its own date.
    clock.set(day(6));
    QDateEdit nextDay(QDate(2024, 3, 6));
    LoadLastDocDate(&nextDay);
    EXPECT_EQ(nextDay.date(), QDate(2024, 3, 6));
}

TEST(LastDocDate, NoFileLeavesTheBoxAlone)
{
    ScopedProgramHome home;
    ScopedClock clock(day(5));
    QDateEdit box(QDate(2024, 3, 5));
    LoadLastDocDate(&box);
    EXPECT_EQ(box.date(), QDate(2024, 3, 5));
}

TEST(LastDocDate, SavingAgainReplacesBothKeys)
{
    ScopedProgramHome home;
    ScopedClock clock(day(5));
    SaveLastDocDate(day(1));
    clock.set(day(7));
    SaveLastDocDate(day(2));
    EXPECT_EQ(home.read("showtime.ini"), QByteArray("[time]\r\nDefault=2024-03-02\r\nToday=2024-03-07\r\n"));
    QDateEdit box(QDate(2024, 3, 7));
    LoadLastDocDate(&box);
    EXPECT_EQ(box.date(), QDate(2024, 3, 2));
}

TEST(LastDocDate, AFileWrittenByHandIsRead)
{
    ScopedProgramHome home;
    ScopedClock clock(day(5));
    // A section written [TIME], keys in other cases, spaces around a value and a quoted date are
    // all accepted.
    home.write("showtime.ini", "; last document date\n[Other]\nToday=2024-03-05\n\n[TIME]\n default = 2024-02-29 \ntoday=\"2024-03-05\"\n");
    QDateEdit box(QDate(2024, 3, 5));
    LoadLastDocDate(&box);
    EXPECT_EQ(box.date(), QDate(2024, 2, 29));
}

TEST(LastDocDate, ATextThatIsNoDateLeavesTheBoxAlone)
{
    ScopedProgramHome home;
    ScopedClock clock(day(5));
    // A Default that is no date leaves the box alone even though Today matches.
    home.write("showtime.ini", "[time]\r\nDefault=soon\r\nToday=2024-03-05\r\n");
    QDateEdit box(QDate(2024, 3, 5));
    LoadLastDocDate(&box);
    EXPECT_EQ(box.date(), QDate(2024, 3, 5));
}
