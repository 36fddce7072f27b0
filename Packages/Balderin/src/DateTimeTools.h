#pragma once
// The date-time value of the system and the calendar helpers around it.
//
// TDateTime counts days since 30 December 1899 (0.0 is 1899-12-30 00:00); the
// fraction is the time of day (0.5 is noon). For values below 0 the whole
// part is the day and the absolute fraction the time of day, so -1.25 is
// 1899-12-29 06:00. Conversions to QDateTime and to SQL parameters live here
// and nowhere else; both take the value as local time without time zone.
#include "Classes.h"
#include "FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <compare>

class TDateTime {
public:
  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double days) : FValue(days) {}
  constexpr double Value() const { return FValue; }
  constexpr explicit operator double() const { return FValue; }

  constexpr TDateTime& operator+=(double days)
  {
    FValue += days;
    return *this;
  }
  constexpr TDateTime& operator-=(double days)
  {
    FValue -= days;
    return *this;
  }
  friend constexpr TDateTime operator+(TDateTime a, double days) { return TDateTime(a.FValue + days); }
  friend constexpr TDateTime operator-(TDateTime a, double days) { return TDateTime(a.FValue - days); }
  // The distance in days.
  friend constexpr double operator-(TDateTime a, TDateTime b) { return a.FValue - b.FValue; }
  friend constexpr auto operator<=>(TDateTime a, TDateTime b) = default;
  friend constexpr bool operator==(TDateTime a, TDateTime b) = default;

private:
  double FValue = 0.0;
};

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = 24 * 60 * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;
// Days from 0001-01-01 to 1899-12-30.
constexpr int DateDelta = 693594;

// --- composing and decomposing -------------------------------------------

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Years 1 to 9999; EConvertError for a day that does not exist.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// Hours 0-23 (24:00:00.000 is accepted as the end of the day), minutes and
// seconds 0-59, milliseconds 0-999; EConvertError otherwise.
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDate(TDateTime d, int& year, int& month, int& day);
void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime d, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec);
// The day of the week, 1 = Sunday to 7 = Saturday.
int DayOfWeek(TDateTime d);
// The date alone (midnight) and the time of day alone.
TDateTime DateOf(TDateTime d);
TDateTime TimeOf(TDateTime d);
// The whole value in milliseconds and back (rounded to the millisecond).
qint64 DateTimeToMSecs(TDateTime d);
TDateTime MSecsToDateTime(qint64 msecs);

TDateTime Now();
TDateTime Today();

// --- Qt and SQL -------------------------------------------------------------

QDateTime DateTimeToQDateTime(TDateTime d);
// An invalid QDateTime gives 0.
TDateTime QDateTimeToDateTime(const QDateTime& dt);
QDate DateTimeToQDate(TDateTime d);
TDateTime QDateToDateTime(const QDate& date);
TDateTime QTimeToDateTime(const QTime& time);
// The value as a bound SQL parameter (a timestamp without time zone) and back
// from a column; a NULL column gives 0.
QVariant DateTimeToSqlValue(TDateTime d);
TDateTime SqlValueToDateTime(const QVariant& value);

// --- formatting and reading ------------------------------------------------

// Formats with the date-time pattern letters of the house (case ignored):
// d dd (day), ddd dddd (short, long week-day name), ddddd dddddd (short, long
// date format), m mm (month; minutes right after an h), mmm mmmm (month
// names), yy yyyy, h hh, n nn (minutes), s ss, z zzz (milliseconds), t tt
// (short, long time format), c (short date and, unless midnight, long time),
// am/pm a/p ampm (12-hour clock), "/" the date and ":" the time separator,
// text in "..." or '...' as it stands.
QString FormatDateTime(const QString& format, TDateTime d, const TFormatSettings& fs = DefaultFormatSettings());
// "c": the short date and, unless midnight, the long time.
QString DateTimeToStr(TDateTime d, const TFormatSettings& fs = DefaultFormatSettings());
QString DateToStr(TDateTime d, const TFormatSettings& fs = DefaultFormatSettings());
QString TimeToStr(TDateTime d, const TFormatSettings& fs = DefaultFormatSettings());

// Reads a date in the order of the short date format with the date separator
// ("13.12.2026", "13.12.26", "13.12." for this year), a time ("10:30",
// "10:30:15", "10:30:15,250" with the decimal separator before the fraction
// of the second, AM/PM texts when the locale has them) or a date followed by a
// time. Surrounding blanks are ignored. EConvertError for anything else.
TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs = DefaultFormatSettings());
TDateTime StrToDate(const QString& s, const TFormatSettings& fs = DefaultFormatSettings());
TDateTime StrToTime(const QString& s, const TFormatSettings& fs = DefaultFormatSettings());
bool TryStrToDateTime(const QString& s, TDateTime& result, const TFormatSettings& fs = DefaultFormatSettings());
bool TryStrToDate(const QString& s, TDateTime& result, const TFormatSettings& fs = DefaultFormatSettings());
bool TryStrToTime(const QString& s, TDateTime& result, const TFormatSettings& fs = DefaultFormatSettings());

// --- calendar helpers ----------------------------------------------------------

int GetYear(TDateTime d);
int GetCurrentYear();
// 1 January of the year, at midnight.
TDateTime GetFirstDayOfYear(int year);
TDateTime GetFirstDayOfYear(TDateTime d);
TDateTime GetFirstDayOfYear();
// 31 December of the year, at midnight.
TDateTime GetLastDayOfYear(int year);
TDateTime GetLastDayOfYear(TDateTime d);
TDateTime GetLastDayOfYear();
// 1 for 1 January; the time of day does not count.
int DayOfYear(TDateTime d);
// The long week-day name; day numbers 1 (Sunday) to 7, any other gives "Unbekannt".
QString GetWeekDayStr(TDateTime d, const TFormatSettings& fs = DefaultFormatSettings());
QString GetWeekDayStr(int dayNumber, const TFormatSettings& fs = DefaultFormatSettings());
// The short week-day name; any other day number gives "??".
QString GetShortWeekDayStr(TDateTime d, const TFormatSettings& fs = DefaultFormatSettings());
QString GetShortWeekDayStr(int dayNumber, const TFormatSettings& fs = DefaultFormatSettings());
// The ordinal century: Year div 100 + 1 (2026 gives 21).
int GetCentury(int year);
int GetCentury(TDateTime d);
int GetCentury();
// FormatDateTime with every "cc" first replaced by the two leading digits of
// the four-digit year: "ccyy-mm-dd" gives 2026-12-13.
QString FormatDateTimeEx(const QString& pattern, TDateTime d, const TFormatSettings& fs = DefaultFormatSettings());
// Reading that also takes "." or "," before the fraction of the second,
// whatever the locale's decimal separator is ("10:30:15.5" and "10:30:15,5").
TDateTime SafeStrToDateTime(const QString& s, const TFormatSettings& fs = DefaultFormatSettings());
TDateTime SafeStrToDate(const QString& s, const TFormatSettings& fs = DefaultFormatSettings());
TDateTime SafeStrToTime(const QString& s, const TFormatSettings& fs = DefaultFormatSettings());
// The same month, day and time of day in Year; EConvertError for 29 February
// into a common year.
TDateTime SetYear(TDateTime d, int year);
