#pragma once
// Numbers with SI prefixes ("1,5 km", "2 kB").
#include <QString>
#include <array>

enum TSIConvertType { sictNone, sictPrefix, sictPreSyllable };

struct TSIPrefix {
  QChar Prefix;
  QString Syllable;
  long double Factor;
};

// Yocto (index 0) to Yotta (16); index 8 is the factor 1 (blank prefix).
const std::array<TSIPrefix, 17>& SIPrefixes();

// Value divided by the factor of its prefix (between 1 and 1000 for values
// from 1e-24 to below 1e27).
long double FlattenValue(long double value);
// The prefix character (blank for factor 1) or syllable of Value's prefix;
// empty for sictNone.
QString GetUnitPrefix(long double value, TSIConvertType type);
// Value as German text with prefix and unit: 1500 m gives "1,5 km"; with
// UseBase and Base 1024, 2048 B gives "2 kB". The prefix is chosen by the
// magnitude, so negative values get the prefix of their absolute value and
// 0 none. sictNone gives the plain number and the unit.
QString SIConvertValue(long double value, TSIConvertType type, const QString& unitName, bool useBase = false,
                       long double base = 1000);
