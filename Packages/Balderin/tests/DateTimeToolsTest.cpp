/*
 * Checks date and time helpers that store a moment as a double: days since 1899-12-30 in the whole
 * part and the time of day in the fraction. The tests cover encoding and decoding against known
 * serials, conversion to Qt, millisecond and SQL values, pattern formatting, parsing with German
 * format settings, and calendar queries. De() gives all tests one shared settings object. Most
 * checks are driven by tables, and SCOPED_TRACE names the failing row.
 */
#include "DateTimeTools.h"

#include <gtest/gtest.h>

namespace {
const TFormatSettings& De()
{
  // A function-local static is built on the first call and reused, so every test sees the same
  // German settings.
  static const TFormatSettings fs = TFormatSettings::German();
  return fs;
}
} // namespace

// Serial numbers checked against Python's datetime (days since 1899-12-30)
// and the well-known spreadsheet serials.
TEST(DateTimeTools, SerialsAgainstKnownValues)
{
  struct {
    int y, m, d;
    double serial;
    int dayOfWeek; // 1 = Sunday
  } cases[] = {
    {1899, 12, 30, 0, 7}, {1900, 1, 1, 2, 2},     {2000, 1, 1, 36526, 7},   {2025, 1, 1, 45658, 4},
    {2026, 12, 13, 46369, 1}, {2024, 2, 29, 45351, 5}, {1899, 12, 29, -1, 6}, {1, 1, 1, -693593, 2},
    {9999, 12, 31, 2958465, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    // EncodeDate must give the serial exactly. DecodeDate must then return the same date, compared
    // as one yyyymmdd number so a failure shows all three parts.
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d).Value(), c.serial);
    int y, m, d;
    DecodeDate(TDateTime(c.serial), y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    // for days before the zero day the time of day is subtracted
    EXPECT_EQ(DayOfWeek(TDateTime(c.serial < 0 ? c.serial - 0.75 : c.serial + 0.75)), c.dayOfWeek);
  }
  // 2026 is not a leap year, and month 13 and year 0 are out of range.
  EXPECT_THROW(EncodeDate(2026, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2026, 13, 1), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
}

TEST(DateTimeTools, TimeOfDayAndNegativeValues)
{
  const TDateTime t = EncodeDateTime(2026, 12, 13, 10, 30, 15, 250);
  // 10:30:15.250 is 37815.25 seconds, divided by 86400 to give the fraction of a day added to
  // 46369.
  EXPECT_DOUBLE_EQ(t.Value(), 46369 + (10 * 3600 + 30 * 60 + 15.25) / 86400.0);
  int h, n, s, z;
  DecodeTime(t, h, n, s, z);
  // Comparing as QTime prints all four parts when there is a mismatch.
  EXPECT_EQ(QTime(h, n, s, z), QTime(10, 30, 15, 250));
  // DateOf drops the fraction, leaving the whole-day serial.
  EXPECT_EQ(DateOf(t).Value(), 46369);

  // -1.25 is 1899-12-29 06:00: the whole part is the day, the fraction the time.
  EXPECT_EQ(DateTimeToQDateTime(TDateTime(-1.25)), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
  // EncodeDateTime goes the other way: day -1 with a quarter day becomes -1.25, not -0.75.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0).Value(), -1.25);

  // A value a hair below midnight rounds to the next day, not to 24:00.
  EXPECT_EQ(DateTimeToQDateTime(TDateTime(46369.9999999999)), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
  // Hour 24 is accepted only as exactly midnight at the end of the day, which gives 1.0.
  EXPECT_THROW(EncodeTime(24, 0, 0, 1), EConvertError);
  EXPECT_DOUBLE_EQ(EncodeTime(24, 0, 0, 0).Value(), 1.0);
}

TEST(DateTimeTools, QtAndSqlConversionsRoundTrip)
{
  const QDateTime qdt(QDate(2026, 6, 7), QTime(8, 9, 10, 11));
  const TDateTime d = QDateTimeToDateTime(qdt);
  // The value makes round trips through QDateTime, milliseconds and a SQL QVariant, and each must
  // give back the same value.
  EXPECT_EQ(DateTimeToQDateTime(d), qdt);
  EXPECT_EQ(MSecsToDateTime(DateTimeToMSecs(d)), d);
  const QVariant v = DateTimeToSqlValue(d);
  EXPECT_EQ(v.metaType().id(), QMetaType::QDateTime);
  EXPECT_EQ(SqlValueToDateTime(v), d);
  // A null variant and a null QDateTime both map to serial 0, the zero day.
  EXPECT_EQ(SqlValueToDateTime(QVariant()).Value(), 0);
  // A date-only variant is read as that day at midnight.
  EXPECT_EQ(SqlValueToDateTime(QVariant(QDate(2000, 1, 1))).Value(), 36526);
  EXPECT_EQ(QDateTimeToDateTime(QDateTime()).Value(), 0);
  // The millisecond conversion must keep the day-plus-fraction meaning of a negative serial in
  // both directions.
  EXPECT_EQ(MSecsToDateTime(DateTimeToMSecs(TDateTime(-1.25))), TDateTime(-1.25));
}

TEST(DateTimeTools, FormatDateTimePatterns)
{
  // A Thursday at 14:07:09.045, so every field needs zero padding somewhere in the table.
  const TDateTime d = EncodeDateTime(2026, 3, 5, 14, 7, 9, 45);
  struct {
    const char* format;
    const char* text;
  } cases[] = {
    {"yyyy-mm-dd", "2026-03-05"},
    {"d.m.yy", "5.3.26"},
    {"dd/mm/yyyy", "05.03.2026"},
    {"hh:mm:ss", "14:07:09"}, // m right after h is minutes
    {"hh:nn:ss.zzz", "14:07:09.045"},
    {"h:n:s z", "14:7:9 45"},
    {"dddd, d. mmmm yyyy", "Donnerstag, 5. März 2026"},
    {"ddd", "Do"},
    {"d. mmm yyyy", "5. Mrz 2026"},
    {"c", "05.03.2026 14:07:09"},
    {"ddddd", "05.03.2026"},
    {"t", "14:07"},
    {"tt", "14:07:09"},
    {"hh:nn am/pm", "02:07 pm"},
    {"h a/p", "2 p"},
    {"HH 'Uhr' \"am\" DD.MM.", "14 Uhr am 05.03."},
    {"yyyymmdd_hhnnss", "20260305_140709"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // From the table: "/" prints the settings' date separator, so dd/mm/yyyy gives 05.03.2026.
    // "am/pm" and "a/p" switch to the 12-hour clock, turning 14 into 02. Quoted text is copied as
    // is, and capital letters act like small ones.
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), d, De()), QString::fromUtf8(c.text));
  }
  // "c" leaves out a midnight time.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 5), De()), "05.03.2026");
}

TEST(DateTimeTools, FormatDateTimeExCentury)
{
  // Unlike GetCentury, which gives 20 for 1999, "cc" prints the first two digits of the year, 19.
  EXPECT_EQ(FormatDateTimeEx("cc", EncodeDate(1999, 5, 1), De()), "19");
  EXPECT_EQ(FormatDateTimeEx("ccyy-mm-dd", EncodeDate(2026, 12, 13), De()), "2026-12-13");
  const TDateTime d = EncodeDateTime(2026, 12, 13, 9, 5, 0, 0);
  for (const char* f : {"dd.mm.yyyy hh:nn", "yyyy", "dddd"})
    EXPECT_EQ(FormatDateTimeEx(f, d, De()), FormatDateTime(f, d, De())) << f;
}

TEST(DateTimeTools, ReadingDatesAndTimes)
{
  // Rows without a year, and two-digit years, depend on the current year, so it is read once here.
  const int year = QDate::currentDate().year();
  struct {
    const char* text;
    int what; // 0 date-time, 1 date, 2 time
    bool ok;
    QDateTime expected;
  } cases[] = {
    {"13.12.2026", 1, true, QDateTime(QDate(2026, 12, 13), QTime(0, 0))},
    {" 1.2.2026 ", 1, true, QDateTime(QDate(2026, 2, 1), QTime(0, 0))},
    {"13.12.", 1, true, QDateTime(QDate(year, 12, 13), QTime(0, 0))},
    {"29.2.2026", 1, false, {}},
    {"13-12-2026", 1, false, {}},
    {"13.12.2026 10:30", 0, true, QDateTime(QDate(2026, 12, 13), QTime(10, 30))},
    {"13.12.2026 10:30:15,25", 0, true, QDateTime(QDate(2026, 12, 13), QTime(10, 30, 15, 250))},
    {"13.12.2026 10:30:15.25", 0, false, {}}, // "." is not the decimal separator here
    {"10:30", 0, true, QDateTime(QDate(1899, 12, 30), QTime(10, 30))},
    {"10:30:15", 2, true, QDateTime(QDate(1899, 12, 30), QTime(10, 30, 15))},
    {"25:00", 2, false, {}},
    {"10:60", 2, false, {}},
    {"", 0, false, {}},
    {"abc", 2, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TDateTime r;
    // The what column picks the reader: 0 for date-time, 1 for date only, 2 for time only.
    const bool ok = c.what == 0 ? TryStrToDateTime(c.text, r, De())
                    : c.what == 1 ? TryStrToDate(c.text, r, De())
                                  : TryStrToTime(c.text, r, De());
    EXPECT_EQ(ok, c.ok);
    // The parsed value is compared only when both sides expect success, so a wrong ok is reported
    // just once.
    if (ok && c.ok) {
      EXPECT_EQ(DateTimeToQDateTime(r), c.expected);
    }
  }
  // The throwing forms refuse what the Try forms refuse; April has no 31st day.
  EXPECT_THROW(StrToDate("31.4.2026", De()), EConvertError);
  EXPECT_THROW(StrToTime("x", De()), EConvertError);

  // Two-digit years fall into the hundred years from 50 years ago on.
  const int base = year - 50;
  TDateTime r;
  // If the current year is 2026, base is 1976 and the window runs to 2075: 75 becomes 2075 and 76
  // becomes 1976.
  for (int yy : {0, 5, 49, 50, 75, 76, 99}) {
    // arg pads to two digits, giving for example "1.1.05".
    ASSERT_TRUE(TryStrToDate(QStringLiteral("1.1.%1").arg(yy, 2, 10, QLatin1Char('0')), r, De()));
    const int got = GetYear(r);
    EXPECT_EQ(got % 100, yy);
    EXPECT_GE(got, base) << yy;
    EXPECT_LT(got, base + 100) << yy;
  }
}

TEST(DateTimeTools, SafeReadingTakesPointOrCommaBeforeTheFraction)
{
  // The date's own points stay date separators.
  EXPECT_EQ(DateTimeToQDateTime(SafeStrToDateTime("13.12.2026 10:30:15.5", De())),
            QDateTime(QDate(2026, 12, 13), QTime(10, 30, 15, 500)));
  // Both give 500 ms, because ".5" and ",5" are each read as a fraction of a second;
  // TryStrToDateTime refused the point.
  EXPECT_EQ(DateTimeToQDateTime(SafeStrToDateTime("13.12.2026 10:30:15,5", De())),
            QDateTime(QDate(2026, 12, 13), QTime(10, 30, 15, 500)));
  EXPECT_EQ(SafeStrToDate("13.12.2026", De()), EncodeDate(2026, 12, 13));
  // ".003" is three milliseconds.
  EXPECT_EQ(SafeStrToTime("00:01:02.003", De()), EncodeTime(0, 1, 2, 3));
  // Month 14 still fails; only the choice of decimal separator is relaxed.
  EXPECT_THROW(SafeStrToDate("13.14.2026", De()), EConvertError);
}

TEST(DateTimeTools, CalendarHelpers)
{
  EXPECT_EQ(DayOfYear(EncodeDate(2024, 12, 31)), 366);
  // The time of day does not shift the day number.
  EXPECT_EQ(DayOfYear(EncodeDateTime(2025, 1, 1, 10, 30, 0, 0)), 1);
  // 31 + 28 + 1 = 60 in the non-leap year 2025.
  EXPECT_EQ(DayOfYear(EncodeDate(2025, 3, 1)), 60);
  EXPECT_EQ(GetFirstDayOfYear(2026), EncodeDate(2026, 1, 1));
  EXPECT_EQ(GetLastDayOfYear(EncodeDateTime(2026, 5, 5, 12, 0, 0, 0)), EncodeDate(2026, 12, 31));
  // Without an argument the current year is used.
  EXPECT_EQ(GetFirstDayOfYear(), EncodeDate(GetCurrentYear(), 1, 1));
  EXPECT_EQ(GetCentury(2026), 21);
  // Centuries are counted so that 2000 already belongs to the 21st. GetCentury takes either a year
  // or a date.
  EXPECT_EQ(GetCentury(2000), 21);
  EXPECT_EQ(GetCentury(1999), 20);
  EXPECT_EQ(GetCentury(EncodeDate(1850, 1, 1)), 19);

  EXPECT_EQ(GetWeekDayStr(1, De()), "Sonntag");
  EXPECT_EQ(GetWeekDayStr(EncodeDate(2026, 12, 13), De()), "Sonntag");
  EXPECT_EQ(GetWeekDayStr(8, De()), "Unbekannt");
  EXPECT_EQ(GetShortWeekDayStr(2, De()), "Mo");
  EXPECT_EQ(GetShortWeekDayStr(0, De()), "??");
  EXPECT_EQ(GetShortWeekDayStr(8, De()), "??");

  const TDateTime leap = EncodeDateTime(2024, 2, 29, 18, 0, 0, 0);
  // SetYear keeps month, day and time. 29 February survives into the leap year 2028 but has no
  // place in 2026, which throws.
  EXPECT_EQ(SetYear(leap, 2028), EncodeDateTime(2028, 2, 29, 18, 0, 0, 0));
  EXPECT_THROW(SetYear(leap, 2026), EConvertError);
  EXPECT_EQ(SetYear(EncodeDateTime(2026, 7, 1, 6, 0, 0, 0), 1999), EncodeDateTime(1999, 7, 1, 6, 0, 0, 0));
}
