#pragma once
// The locale rules for formatting and reading dates, times, numbers and
// money, as one record. The process-wide default is German (Germany), the
// locale the user interface speaks; callers that must not depend on it (files,
// wire formats) pass their own record or use fixed formats.
#include <QLocale>
#include <QString>
#include <QStringList>

struct TFormatSettings {
  QLocale Locale{QLocale::German, QLocale::Germany};
  QChar DecimalSeparator = u',';
  QChar ThousandSeparator = u'.';
  QChar DateSeparator = u'.';
  QChar TimeSeparator = u':';
  QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, d. mmmm yyyy");
  QString ShortTimeFormat = QStringLiteral("hh:nn");
  QString LongTimeFormat = QStringLiteral("hh:nn:ss");
  QString TimeAMString;
  QString TimePMString;
  QString CurrencyString = QStringLiteral("€");
  // Index 0 is January and Sunday respectively.
  QStringList ShortMonthNames, LongMonthNames, ShortDayNames, LongDayNames;
  // Two-digit years fall into the hundred years that begin this many years
  // before the current one.
  int TwoDigitYearCenturyWindow = 50;

  // The rules of a locale (names, separators, date order).
  static TFormatSettings FromLocale(const QLocale& locale);
  static TFormatSettings German();
};

// The process-wide rules (German unless changed).
TFormatSettings& DefaultFormatSettings();
