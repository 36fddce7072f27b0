/*
 * Converts between TDateTime day counts, calendar fields, Qt date types, SQL values and text. The
 * decoders go through SplitValue, which splits a value into a whole day and the rounded
 * milliseconds of that day. Date-plus-time results use Combine or the same sign rule, so for
 * negative days the time is subtracted. AppendFormat walks a pattern and expands the settings
 * formats up to two levels deep. Reading moves a TScanner cursor through ScanDate and ScanTime,
 * which restore it on failure; TryRead decides which parts must appear, and Read turns a failure
 * into EConvertError.
 */
#include "DateTimeTools.h"

#include <cmath>

namespace {

// Subtracted from QDate::toJulianDay to get TDateTime days, and added back for
// QDate::fromJulianDay.
constexpr qint64 JulianDayOfZero = 2415019; // 1899-12-30

// The calendar day (days since 1899-12-30) and the milliseconds of the day.
void SplitValue(TDateTime d, qint64& days, qint64& msOfDay)
{
  const double v = d.Value();
  // Truncation toward zero plus the absolute fraction follows the sign rule: -1.25 gives day -1
  // and 06:00.
  days = qint64(std::trunc(v));
  msOfDay = std::llround(std::fabs(v - double(days)) * MSecsPerDay);
  // Rounding can reach a full day, as for 0.9999999999; that carries into the next day with time
  // 0.
  if (msOfDay >= MSecsPerDay) {
    msOfDay -= MSecsPerDay;
    days += 1;
  }
}

TDateTime Combine(qint64 days, qint64 msOfDay)
{
  const double t = double(msOfDay) / MSecsPerDay;
  // Inverse of SplitValue: for days below 0 the time is subtracted, so day -1 with 06:00 gives
  // -1.25.
  return TDateTime(days < 0 ? double(days) - t : double(days) + t);
}

QString Pad(int value, int width)
{
  // Zero-padded to at least width digits: Pad(5, 2) gives "05".
  return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

int CountRun(const QString& s, qsizetype i)
{
  // Length of the run of the letter at i, case ignored; i must be inside s. "ddMM" at 0 gives 2.
  const QChar c = s.at(i).toUpper();
  int n = 0;
  while (i + n < s.size() && s.at(i + n).toUpper() == c)
    ++n;
  return n;
}

bool HasAmPm(const QString& format)
{
  // True when a 12-hour marker appears anywhere outside quotes, so every h token of this format,
  // even one before the marker, uses the 12-hour clock.
  QChar quote;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    if (!quote.isNull()) {
      if (c == quote)
        quote = QChar();
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
      continue;
    }
    const QString rest = format.mid(i, 5).toUpper();
    if (rest.startsWith(QStringLiteral("AM/PM")) || rest.startsWith(QStringLiteral("A/P")) ||
        rest.startsWith(QStringLiteral("AMPM")))
      return true;
  }
  return false;
}

// Appends d in format to out, one token at a time; a run of equal letters is one token whose
// length picks the variant. Level counts nested expansions of settings formats (ddddd, dddddd, t,
// c); at level 2 they add nothing, so a format that names itself cannot recurse without end.
void AppendFormat(QString& out, const QString& format, TDateTime d, const TFormatSettings& fs, int level)
{
  int year, month, day, hour, min, sec, msec;
  DecodeDateTime(d, year, month, day, hour, min, sec, msec);
  const bool twelveHour = HasAmPm(format);
  // Letter of the previous token, used to read m after h as minutes; only letter tokens set it, so
  // in "hh:mm" the colon leaves it at H.
  QChar lastToken = u' ';
  qsizetype i = 0;
  while (i < format.size()) {
    const QChar c = format.at(i);
    const QChar u = c.toUpper();
    if (c == u'"' || c == u'\'') {
      // Quoted text is copied without its quotes; an unclosed quote runs to the end.
      const qsizetype end = format.indexOf(c, i + 1);
      const qsizetype stop = end < 0 ? format.size() : end;
      out += format.mid(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    if (c == u'/') {
      out += fs.DateSeparator;
      ++i;
      continue;
    }
    if (c == u':') {
      out += fs.TimeSeparator;
      ++i;
      continue;
    }
    if (u == u'A') {
      const QString rest = format.mid(i, 5);
      const bool am = hour < 12;
      if (rest.toUpper().startsWith(QStringLiteral("AM/PM"))) {
        // The marker keeps the case written in the format: "am/pm" at 13:00 gives "pm".
        const QString text = am ? rest.left(2) : rest.mid(3, 2);
        out += text;
        i += 5;
      } else if (rest.toUpper().startsWith(QStringLiteral("A/P"))) {
        out += am ? rest.at(0) : rest.at(2);
        i += 3;
      } else if (rest.toUpper().startsWith(QStringLiteral("AMPM"))) {
        out += am ? fs.TimeAMString : fs.TimePMString;
        i += 4;
      } else {
        out += c;
        ++i;
      }
      lastToken = u;
      continue;
    }
    if (!(u >= u'A' && u <= u'Z')) {
      out += c;
      ++i;
      continue;
    }
    // The whole run is consumed below, so "dddd" is one token, not four.
    const int n = CountRun(format, i);
    switch (u.unicode()) {
    case 'Y':
      // One or two y give the year modulo 100 (2026 gives "26"); three or more give four digits.
      out += n <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
      break;
    case 'M':
      // Up to two m right after an h token are minutes; mmm and mmmm stay month names.
      if (lastToken == u'H' && n <= 2)
        out += n == 1 ? QString::number(min) : Pad(min, 2);
      else if (n == 1)
        out += QString::number(month);
      else if (n == 2)
        out += Pad(month, 2);
      else if (n == 3)
        out += fs.ShortMonthNames.value(month - 1);
      else
        out += fs.LongMonthNames.value(month - 1);
      break;
    case 'D':
      // Week-day names are indexed from Sunday; five d expand to the short date format, six or
      // more to the long one, while the level allows.
      if (n == 1)
        out += QString::number(day);
      else if (n == 2)
        out += Pad(day, 2);
      else if (n == 3)
        out += fs.ShortDayNames.value(DayOfWeek(d) - 1);
      else if (n == 4)
        out += fs.LongDayNames.value(DayOfWeek(d) - 1);
      else if (level < 2)
        AppendFormat(out, n == 5 ? fs.ShortDateFormat : fs.LongDateFormat, d, fs, level + 1);
      break;
    case 'H': {
      int h = hour;
      if (twelveHour) {
        // 12-hour clock: 0 shows as 12, 13 as 1.
        h = hour % 12;
        if (h == 0)
          h = 12;
      }
      out += n == 1 ? QString::number(h) : Pad(h, 2);
      break;
    }
    case 'N':
      out += n == 1 ? QString::number(min) : Pad(min, 2);
      break;
    case 'S':
      out += n == 1 ? QString::number(sec) : Pad(sec, 2);
      break;
    case 'Z':
      // z and zz are unpadded, zzz or more padded to three: 5 ms gives "005".
      out += n < 3 ? QString::number(msec) : Pad(msec, 3);
      break;
    case 'T':
      // t expands to the short time format, tt or more to the long one.
      if (level < 2)
        AppendFormat(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, d, fs, level + 1);
      break;
    case 'C':
      if (level < 2) {
        AppendFormat(out, fs.ShortDateFormat, d, fs, level + 1);
        // Uses the rounded fields, so a value within half a millisecond of midnight shows as the
        // date alone.
        if (hour != 0 || min != 0 || sec != 0 || msec != 0) {
          out += u' ';
          AppendFormat(out, fs.LongTimeFormat, d, fs, level + 1);
        }
      }
      break;
    default:
      // Any other letter run, such as "B" or "xx", is copied unchanged.
      out += format.mid(i, n);
      break;
    }
    lastToken = u;
    i += n;
  }
}

// --- reading ------------------------------------------------------------------

class TScanner {
public:
  // Cursor P over a reference to S, so the string must outlive the scanner. ScanDate and ScanTime
  // move P on success and reset it to their start on failure.
  TScanner(const QString& s) : S(s) {}
  void SkipBlanks()
  {
    while (P < S.size() && S.at(P).isSpace())
      ++P;
  }
  bool AtEnd() const { return P >= S.size(); }
  bool Char(QChar c)
  {
    if (P < S.size() && S.at(P) == c) {
      ++P;
      return true;
    }
    return false;
  }
  // Up to MaxDigits ASCII digits; False when there is none.
  bool Number(int& value, int& digits, int maxDigits = 9)
  {
    value = 0;
    digits = 0;
    // Stops after maxDigits and leaves later digits unread: "12345" with 4 reads 1234. Digits
    // counts leading zeros too, which fraction scaling and two-digit years rely on.
    while (P < S.size() && digits < maxDigits && S.at(P) >= u'0' && S.at(P) <= u'9') {
      value = value * 10 + (S.at(P).unicode() - u'0');
      ++P;
      ++digits;
    }
    return digits > 0;
  }
  bool Text(const QString& t)
  {
    // Case-insensitive literal match; an empty text never matches.
    if (!t.isEmpty() && S.mid(P, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
      P += t.size();
      return true;
    }
    return false;
  }
  const QString& S;
  qsizetype P = 0;
};

// The order of day, month and year in the short date format ("DMY").
QString DateOrder(const QString& format)
{
  // First occurrence of each of D, M and Y: "dd.mm.yyyy" gives "DMY", "yyyy-mm-dd" gives "YMD"; a
  // format lacking one falls back to "DMY".
  QString order;
  for (QChar c : format) {
    const QChar u = c.toUpper();
    if ((u == u'D' || u == u'M' || u == u'Y') && !order.contains(u))
      order += u;
  }
  return order.size() == 3 ? order : QStringLiteral("DMY");
}

bool ScanDate(TScanner& sc, const TFormatSettings& fs, qint64& days)
{
  const qsizetype start = sc.P;
  // Up to three numbers of at most four digits each, joined by the date separator.
  int n[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
  int count = 0;
  for (; count < 3; ++count) {
    if (!sc.Number(n[count], digits[count], 4))
      break;
    // A missing separator after the first or second number ends the date there and still counts
    // that number: "13.12" gives count 2, "13.12.2026" count 3.
    if (count < 2 && !sc.Char(fs.DateSeparator)) {
      ++count;
      break;
    }
  }
  // "13.12." and "13.12" are this year's; a separator after the year is not.
  if (count < 2 || (count == 2 && digits[1] == 0)) {
    sc.P = start;
    return false;
  }
  const QString order = DateOrder(fs.ShortDateFormat);
  int year = 0, month = 0, day = 0;
  int yearDigits = 4;
  if (count == 2) {
    // Day and month only: this year, placed by the order without Y.
    const QString dm = QString(order).remove(u'Y');
    year = QDate::currentDate().year();
    (dm.at(0) == u'D' ? day : month) = n[0];
    (dm.at(1) == u'D' ? day : month) = n[1];
  } else {
    for (int k = 0; k < 3; ++k) {
      if (order.at(k) == u'Y') {
        year = n[k];
        yearDigits = digits[k];
      } else if (order.at(k) == u'M')
        month = n[k];
      else
        day = n[k];
    }
    // One or two digits written; "0026" has four and stays year 26. For a current year of 2030 and
    // a window of 50 the base is 1980: "25" becomes 1925, below the base, so 2025; "90" becomes
    // 1990. A window of 0 puts the year into the current century without shifting.
    if (yearDigits <= 2) {
      // The hundred years from (this year - window) on.
      const int base = QDate::currentDate().year() - fs.TwoDigitYearCenturyWindow;
      year += base / 100 * 100;
      if (fs.TwoDigitYearCenturyWindow > 0 && year < base)
        year += 100;
    }
  }
  TDateTime d;
  // Impossible dates such as 31.02. fail and reset the cursor, so TryRead can still try the text
  // as a time.
  if (!TryEncodeDate(year, month, day, d)) {
    sc.P = start;
    return false;
  }
  days = qint64(d.Value());
  return true;
}

bool ScanTime(TScanner& sc, const TFormatSettings& fs, bool tolerant, qint64& ms)
{
  const qsizetype start = sc.P;
  int hour = 0, min = 0, sec = 0, msec = 0, digits = 0;
  auto fail = [&] {
    sc.P = start;
    return false;
  };
  // Hour and minute, one or two digits each and joined by the time separator, are required: "10"
  // alone fails.
  if (!sc.Number(hour, digits, 2) || !sc.Char(fs.TimeSeparator) || !sc.Number(min, digits, 2))
    return fail();
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(sec, digits, 2))
      return fail();
    const bool fraction =
      sc.Char(fs.DecimalSeparator) || (tolerant && (sc.Char(u'.') || sc.Char(u',')));
    if (fraction) {
      int value = 0;
      if (!sc.Number(value, digits, 9))
        return fail();
      // Scaled by digit count: "5" gives 500, "25" gives 250, "2504" gives 250, and "9996" rounds
      // to 1000, which carries below.
      msec = int(std::lround(value / std::pow(10.0, digits - 3)));
    }
  }
  const qsizetype beforeAmPm = sc.P;
  // The marker may follow blanks and matches case-insensitively, locale strings first; without one
  // the cursor goes back before the blanks, so leftover text still fails the end check.
  sc.SkipBlanks();
  int pm = -1;
  if (!fs.TimeAMString.isEmpty() && sc.Text(fs.TimeAMString))
    pm = 0;
  else if (!fs.TimePMString.isEmpty() && sc.Text(fs.TimePMString))
    pm = 1;
  else if (sc.Text(QStringLiteral("AM")))
    pm = 0;
  else if (sc.Text(QStringLiteral("PM")))
    pm = 1;
  else
    sc.P = beforeAmPm;
  // With a marker the hour must be 1..12: 12 AM gives 0, 12 PM 12, 1 PM 13.
  if (pm >= 0) {
    if (hour < 1 || hour > 12)
      return fail();
    hour = hour % 12 + (pm == 1 ? 12 : 0);
  }
  // A carry into second 60 fails in TryEncodeTime below.
  if (msec >= 1000) {
    msec -= 1000;
    ++sec; // a fraction rounded up to the next second
  }
  TDateTime t;
  // Checks the ranges; exactly 24:00 passes and gives a full day, 86400000 ms.
  if (!TryEncodeTime(hour, min, sec, msec, t))
    return fail();
  ms = qint64(hour) * 3600000 + qint64(min) * 60000 + qint64(sec) * 1000 + msec;
  return true;
}

enum class TWhat { DateTime, Date, Time };

bool TryRead(const QString& s, TWhat what, bool tolerant, const TFormatSettings& fs, TDateTime& result)
{
  // Surrounding blanks are dropped; sc refers to text, which lives for the whole call.
  const QString text = s.trimmed();
  TScanner sc(text);
  qint64 days = 0, ms = 0;
  if (what == TWhat::Time) {
    if (!ScanTime(sc, fs, tolerant, ms) || !sc.AtEnd())
      return false;
    result = Combine(0, ms);
    return true;
  }
  // A date alone gives midnight, in DateTime mode as well.
  if (ScanDate(sc, fs, days)) {
    if (sc.AtEnd()) {
      result = Combine(days, 0);
      return true;
    }
    if (what == TWhat::Date)
      return false;
    const qsizetype before = sc.P;
    sc.SkipBlanks();
    // At least one blank must separate date and time: "13.12.202610:30" fails after the four-digit
    // year.
    if (sc.P == before || !ScanTime(sc, fs, tolerant, ms) || !sc.AtEnd())
      return false;
    result = Combine(days, ms);
    return true;
  }
  if (what == TWhat::Date)
    return false;
  // No date: DateTime mode retries the whole text as a time, giving day 0 with that time.
  sc.P = 0;
  if (!ScanTime(sc, fs, tolerant, ms) || !sc.AtEnd())
    return false;
  result = Combine(0, ms);
  return true;
}

TDateTime Read(const QString& s, TWhat what, bool tolerant, const TFormatSettings& fs)
{
  TDateTime result;
  if (TryRead(s, what, tolerant, fs, result))
    return result;
  // The message depends on what was asked and quotes the untrimmed input.
  switch (what) {
  case TWhat::Date:
    throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(s));
  case TWhat::Time:
    throw EConvertError(QStringLiteral("'%1' ist keine gültige Zeit").arg(s));
  default:
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Wert für Datum und Uhrzeit").arg(s));
  }
}

} // namespace

bool IsLeapYear(int year)
{
  // Gregorian rule: 1900 is not a leap year, 2000 is.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 0 for an invalid month, which makes the day check of TryEncodeDate fail.
  if (month < 1 || month > 12)
    return 0;
  return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  // 1899-12-30 gives 0 and 1900-01-01 gives 2.
  result = TDateTime(double(QDate(year, month, day).toJulianDay() - JulianDayOfZero));
  return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d))
    throw EConvertError(QStringLiteral("Ungültiges Argument zum Codieren des Datums (%1-%2-%3)")
                          .arg(year)
                          .arg(month)
                          .arg(day));
  return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result)
{
  // 24:00:00.000 is the one value outside the normal ranges that passes; it gives exactly 1.0.
  const bool endOfDay = hour == 24 && min == 0 && sec == 0 && msec == 0;
  if (!endOfDay && (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999))
    return false;
  result = TDateTime(double(qint64(hour) * 3600000 + qint64(min) * 60000 + qint64(sec) * 1000 + msec) / MSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t))
    throw EConvertError(QStringLiteral("Ungültiges Argument zum Codieren der Uhrzeit (%1:%2:%3.%4)")
                          .arg(hour)
                          .arg(min)
                          .arg(sec)
                          .arg(msec));
  return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
  const TDateTime d = EncodeDate(year, month, day);
  const TDateTime t = EncodeTime(hour, min, sec, msec);
  // Same sign rule as Combine: 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
  return d.Value() < 0 ? TDateTime(d.Value() - t.Value()) : TDateTime(d.Value() + t.Value());
}

void DecodeDate(TDateTime d, int& year, int& month, int& day)
{
  qint64 days, ms;
  SplitValue(d, days, ms);
  // The millisecond carry in SplitValue can move a value just before midnight to the next date.
  const QDate date = QDate::fromJulianDay(days + JulianDayOfZero);
  year = date.year();
  month = date.month();
  day = date.day();
}

void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec)
{
  qint64 days, ms;
  SplitValue(d, days, ms);
  // ms stays below 86400000 after the carry, so the hour is 0..23.
  hour = int(ms / 3600000);
  min = int(ms / 60000 % 60);
  sec = int(ms / 1000 % 60);
  msec = int(ms % 1000);
}

void DecodeDateTime(TDateTime d, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec)
{
  DecodeDate(d, year, month, day);
  DecodeTime(d, hour, min, sec, msec);
}

int DayOfWeek(TDateTime d)
{
  qint64 days, ms;
  SplitValue(d, days, ms);
  // 1899-12-30 was a Saturday (7).
  const qint64 r = ((days % 7) + 7 + 6) % 7;
  return int(r) + 1;
}

TDateTime DateOf(TDateTime d)
{
  qint64 days, ms;
  SplitValue(d, days, ms);
  // -1.25 gives -1; a time that rounds to a full day moves to the next date.
  return TDateTime(double(days));
}

TDateTime TimeOf(TDateTime d)
{
  qint64 days, ms;
  SplitValue(d, days, ms);
  // Always from 0 up to below 1; -1.25 gives 0.25.
  return TDateTime(double(ms) / MSecsPerDay);
}

qint64 DateTimeToMSecs(TDateTime d)
{
  qint64 days, ms;
  SplitValue(d, days, ms);
  // The time is added even for negative days: -1.25 gives -86400000 + 21600000 = -64800000.
  return days * MSecsPerDay + ms;
}

TDateTime MSecsToDateTime(qint64 msecs)
{
  // Floor division, so -64800000 becomes day -1 with 21600000 ms, and Combine rebuilds -1.25.
  qint64 days = msecs / MSecsPerDay;
  qint64 rem = msecs % MSecsPerDay;
  if (rem < 0) {
    rem += MSecsPerDay;
    --days;
  }
  return Combine(days, rem);
}

TDateTime Now()
{
  return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Today()
{
  return QDateToDateTime(QDate::currentDate());
}

QDateTime DateTimeToQDateTime(TDateTime d)
{
  qint64 days, ms;
  SplitValue(d, days, ms);
  // Built from date and time alone, so it carries the default local time spec of QDateTime.
  return QDateTime(QDate::fromJulianDay(days + JulianDayOfZero), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime QDateTimeToDateTime(const QDateTime& dt)
{
  if (!dt.isValid())
    return TDateTime();
  // Date and time parts are taken as stored, with no conversion between zones.
  return Combine(dt.date().toJulianDay() - JulianDayOfZero, dt.time().msecsSinceStartOfDay());
}

QDate DateTimeToQDate(TDateTime d)
{
  return DateTimeToQDateTime(d).date();
}

TDateTime QDateToDateTime(const QDate& date)
{
  if (!date.isValid())
    return TDateTime();
  return TDateTime(double(date.toJulianDay() - JulianDayOfZero));
}

TDateTime QTimeToDateTime(const QTime& time)
{
  if (!time.isValid())
    return TDateTime();
  return TDateTime(double(time.msecsSinceStartOfDay()) / MSecsPerDay);
}

QVariant DateTimeToSqlValue(TDateTime d)
{
  return QVariant(DateTimeToQDateTime(d));
}

TDateTime SqlValueToDateTime(const QVariant& value)
{
  // Null or invalid gives 0; QDate and QTime columns keep their own meaning, and anything else
  // goes through toDateTime, whose invalid result also gives 0.
  if (value.isNull() || !value.isValid())
    return TDateTime();
  if (value.metaType().id() == QMetaType::QDate)
    return QDateToDateTime(value.toDate());
  if (value.metaType().id() == QMetaType::QTime)
    return QTimeToDateTime(value.toTime());
  return QDateTimeToDateTime(value.toDateTime());
}

QString FormatDateTime(const QString& format, TDateTime d, const TFormatSettings& fs)
{
  QString out;
  // An empty format means "c".
  if (format.isEmpty())
    AppendFormat(out, QStringLiteral("c"), d, fs, 0);
  else
    AppendFormat(out, format, d, fs, 0);
  return out;
}

QString DateTimeToStr(TDateTime d, const TFormatSettings& fs)
{
  return FormatDateTime(QStringLiteral("c"), d, fs);
}

QString DateToStr(TDateTime d, const TFormatSettings& fs)
{
  return FormatDateTime(QStringLiteral("ddddd"), d, fs);
}

QString TimeToStr(TDateTime d, const TFormatSettings& fs)
{
  return FormatDateTime(QStringLiteral("tt"), d, fs);
}

TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs)
{
  return Read(s, TWhat::DateTime, false, fs);
}

TDateTime StrToDate(const QString& s, const TFormatSettings& fs)
{
  return Read(s, TWhat::Date, false, fs);
}

TDateTime StrToTime(const QString& s, const TFormatSettings& fs)
{
  return Read(s, TWhat::Time, false, fs);
}

bool TryStrToDateTime(const QString& s, TDateTime& result, const TFormatSettings& fs)
{
  return TryRead(s, TWhat::DateTime, false, fs, result);
}

bool TryStrToDate(const QString& s, TDateTime& result, const TFormatSettings& fs)
{
  return TryRead(s, TWhat::Date, false, fs, result);
}

bool TryStrToTime(const QString& s, TDateTime& result, const TFormatSettings& fs)
{
  return TryRead(s, TWhat::Time, false, fs, result);
}

int GetYear(TDateTime d)
{
  int y, m, day;
  DecodeDate(d, y, m, day);
  return y;
}

int GetCurrentYear()
{
  return QDate::currentDate().year();
}

TDateTime GetFirstDayOfYear(int year)
{
  return EncodeDate(year, 1, 1);
}

TDateTime GetFirstDayOfYear(TDateTime d)
{
  return GetFirstDayOfYear(GetYear(d));
}

TDateTime GetFirstDayOfYear()
{
  return GetFirstDayOfYear(GetCurrentYear());
}

TDateTime GetLastDayOfYear(int year)
{
  return EncodeDate(year, 12, 31);
}

TDateTime GetLastDayOfYear(TDateTime d)
{
  return GetLastDayOfYear(GetYear(d));
}

TDateTime GetLastDayOfYear()
{
  return GetLastDayOfYear(GetCurrentYear());
}

int DayOfYear(TDateTime d)
{
  const int year = GetYear(d);
  // Both are whole days, so the difference plus 1 is exact: 31 December of a leap year gives 366.
  return int(DateOf(d).Value() - EncodeDate(year, 1, 1).Value()) + 1;
}

QString GetWeekDayStr(TDateTime d, const TFormatSettings& fs)
{
  return GetWeekDayStr(DayOfWeek(d), fs);
}

QString GetWeekDayStr(int dayNumber, const TFormatSettings& fs)
{
  if (dayNumber < 1 || dayNumber > 7)
    return QStringLiteral("Unbekannt");
  // Index 0 is Sunday, matching DayOfWeek.
  return fs.LongDayNames.value(dayNumber - 1);
}

QString GetShortWeekDayStr(TDateTime d, const TFormatSettings& fs)
{
  return GetShortWeekDayStr(DayOfWeek(d), fs);
}

QString GetShortWeekDayStr(int dayNumber, const TFormatSettings& fs)
{
  if (dayNumber < 1 || dayNumber > 7)
    return QStringLiteral("??");
  return fs.ShortDayNames.value(dayNumber - 1);
}

int GetCentury(int year)
{
  // Integer division: 1999 gives 20, 2000 gives 21.
  return year / 100 + 1;
}

int GetCentury(TDateTime d)
{
  return GetCentury(GetYear(d));
}

int GetCentury()
{
  return GetCentury(GetCurrentYear());
}

QString FormatDateTimeEx(const QString& pattern, TDateTime d, const TFormatSettings& fs)
{
  QString p = pattern;
  // Replaced before formatting, so the digits pass FormatDateTime as non-letters; year 999 gives
  // "09", and "ccc" leaves a trailing c token.
  p.replace(QStringLiteral("cc"), Pad(GetYear(d) / 100, 2));
  return FormatDateTime(p, d, fs);
}

TDateTime SafeStrToDateTime(const QString& s, const TFormatSettings& fs)
{
  return Read(s, TWhat::DateTime, true, fs);
}

TDateTime SafeStrToDate(const QString& s, const TFormatSettings& fs)
{
  return Read(s, TWhat::Date, true, fs);
}

TDateTime SafeStrToTime(const QString& s, const TFormatSettings& fs)
{
  return Read(s, TWhat::Time, true, fs);
}

TDateTime SetYear(TDateTime d, int year)
{
  int y, m, day;
  DecodeDate(d, y, m, day);
  // Throws before the time is read; the time then follows the sign rule of Combine.
  const TDateTime date = EncodeDate(year, m, day);
  const TDateTime time = TimeOf(d);
  return date.Value() < 0 ? TDateTime(date.Value() - time.Value()) : TDateTime(date.Value() + time.Value());
}
