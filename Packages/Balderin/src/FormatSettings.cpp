/*
 * Builds TFormatSettings records in three steps. FromLocale reads separators, formats and names
 * from a QLocale and turns Qt format strings into the house notation. German starts from the
 * German locale and then overwrites almost every field with fixed values. DefaultFormatSettings
 * hands out one shared record built from German on first use. The separators must be found before
 * any format is converted, because FromQtFormat maps exactly those two characters to "/" and ":".
 */
#include "FormatSettings.h"

namespace {

// Removes every trailing dot, so "Jan." gives "Jan" and "..." gives an empty string.
QString StripDot(QString s)
{
  while (s.endsWith(u'.'))
    s.chop(1);
  return s;
}

// A Qt date/time format ("dd.MM.yyyy", "HH:mm:ss") in the house notation
// ("dd/mm/yyyy", "hh:nn:ss"), the separators replaced by "/" and ":".
QString FromQtFormat(const QString& qt, QChar dateSep, QChar timeSep)
{
  QString out;
  // Text between single quotes is literal in Qt formats: each quote becomes a double quote, and
  // the characters in between are copied unchanged.
  bool quoted = false;
  for (qsizetype i = 0; i < qt.size(); ++i) {
    const QChar c = qt.at(i);
    if (c == u'\'') {
      quoted = !quoted;
      out += u'"';
      continue;
    }
    if (quoted) {
      out += c;
      continue;
    }
    // The letters are tested before the separators. Example: "dd.MM.yy" with date separator '.'
    // gives "dd/mm/yy", and "HH:mm" with time separator ':' gives "hh:nn". Qt "m" (minutes)
    // becomes "n" so it cannot be confused with the month.
    if (c == u'M')
      out += u'm';
    else if (c == u'm')
      out += u'n';
    else if (c == u'H')
      out += u'h';
    else if (c == u'a' || c == u'A')
      out += QStringLiteral("ampm");
    else if (c == u't')
      continue;
    else if (c == dateSep)
      out += u'/';
    else if (c == timeSep)
      out += u':';
    else
      out += c;
  }
  // Trimming removes the blank that a dropped "t" or a trailing quote may leave, e.g. "HH:mm t"
  // gives "hh:nn " and then "hh:nn".
  return out.trimmed();
}

} // namespace

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale)
{
  TFormatSettings fs;
  fs.Locale = locale;
  fs.DecimalSeparator = locale.decimalPoint().at(0);
  // Locales without a group separator leave a null QChar here.
  fs.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
  const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
  // The first non-letter of the short date format is taken as the separator. For "dd.MM.yy" that
  // is '.'. With no non-letter at all, the struct default stays.
  for (QChar c : shortDate)
    if (!c.isLetter()) {
      fs.DateSeparator = c;
      break;
    }
  const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
  for (QChar c : shortTime)
    if (!c.isLetter()) {
      fs.TimeSeparator = c;
      break;
    }
  // The date separator is needed before this conversion, since only that character becomes "/".
  fs.ShortDateFormat = FromQtFormat(shortDate, fs.DateSeparator, fs.TimeSeparator);
  // The short form with four-digit years.
  if (!fs.ShortDateFormat.contains(QStringLiteral("yyyy")))
    fs.ShortDateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
  // LongDateFormat is not derived from the locale; it keeps the struct default.
  fs.ShortTimeFormat = FromQtFormat(shortTime, fs.DateSeparator, fs.TimeSeparator);
  // Seconds are added when the short form lacks them: "hh:nn" gives "hh:nn:ss".
  fs.LongTimeFormat = fs.ShortTimeFormat.contains(QStringLiteral("ss")) ? fs.ShortTimeFormat
                                                                         : fs.ShortTimeFormat + QStringLiteral(":ss");
  fs.TimeAMString = locale.amText();
  fs.TimePMString = locale.pmText();
  fs.CurrencyString = locale.currencySymbol();
  // Cleared first because the loops below append; the lists end with exactly 12 month names and 7
  // day names.
  fs.ShortMonthNames.clear();
  fs.LongMonthNames.clear();
  for (int m = 1; m <= 12; ++m) {
    fs.ShortMonthNames << StripDot(locale.monthName(m, QLocale::ShortFormat));
    fs.LongMonthNames << locale.monthName(m, QLocale::LongFormat);
  }
  fs.ShortDayNames.clear();
  fs.LongDayNames.clear();
  for (int d = 0; d < 7; ++d) {
    // Here d runs 0..6 with 0 as Sunday, while Qt numbers days 1 (Monday) to 7 (Sunday). So d = 0
    // asks for day 7, and d = 3 (Wednesday) passes through as 3.
    const int qtDay = d == 0 ? 7 : d; // Qt counts from Monday
    fs.ShortDayNames << StripDot(locale.dayName(qtDay, QLocale::ShortFormat));
    fs.LongDayNames << locale.dayName(qtDay, QLocale::LongFormat);
  }
  return fs;
}

TFormatSettings TFormatSettings::German()
{
  // Locale and any field not set below keep the values taken from the German locale.
  TFormatSettings fs = FromLocale(QLocale(QLocale::German, QLocale::Germany));
  // The German rules the users know, whatever the locale data of this Qt says.
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  fs.DateSeparator = u'.';
  fs.TimeSeparator = u':';
  fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  fs.LongDateFormat = QStringLiteral("dddd, d. mmmm yyyy");
  fs.ShortTimeFormat = QStringLiteral("hh:nn");
  fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
  // Empty AM/PM texts: a 24-hour clock.
  fs.TimeAMString.clear();
  fs.TimePMString.clear();
  fs.CurrencyString = QStringLiteral("€");
  fs.ShortMonthNames = QStringList{"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  fs.LongMonthNames = QStringList{"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                  "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  fs.ShortDayNames = QStringList{"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  fs.LongDayNames =
    QStringList{"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  return fs;
}

TFormatSettings& DefaultFormatSettings()
{
  // Built once, on the first call; C++ makes this initialisation thread-safe. The reference is
  // shared, so a change through it is seen by every later caller.
  static TFormatSettings fs = TFormatSettings::German();
  return fs;
}
