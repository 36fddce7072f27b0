/*
 * Formats numbers with SI prefixes. A shared 17-entry table gives each index a prefix character, a
 * German syllable and a factor. PrefixIndex picks the largest factor not above the magnitude, and
 * the value divided by that factor is printed in German notation. With useBase the factors become
 * powers of the given base around index 8 instead of the table's.
 */
#include "ConvertTools.h"

#include <QLocale>
#include <cmath>

const std::array<TSIPrefix, 17>& SIPrefixes()
{
  static const std::array<TSIPrefix, 17> table = {{
    {u'y', QStringLiteral("Yocto"), 1e-24L}, {u'z', QStringLiteral("Zepto"), 1e-21L},
    {u'a', QStringLiteral("Atto"), 1e-18L},  {u'f', QStringLiteral("Femto"), 1e-15L},
    {u'p', QStringLiteral("Piko"), 1e-12L},  {u'n', QStringLiteral("Nano"), 1e-9L},
    {QChar(0xB5), QStringLiteral("Mikro"), 1e-6L}, {u'm', QStringLiteral("Milli"), 1e-3L},
    {u' ', QString(), 1.0L},                 {u'k', QStringLiteral("Kilo"), 1e3L},
    {u'M', QStringLiteral("Mega"), 1e6L},    {u'G', QStringLiteral("Giga"), 1e9L},
    {u'T', QStringLiteral("Tera"), 1e12L},   {u'P', QStringLiteral("Peta"), 1e15L},
    {u'E', QStringLiteral("Exa"), 1e18L},    {u'Z', QStringLiteral("Zetta"), 1e21L},
    {u'Y', QStringLiteral("Yotta"), 1e24L},
  }};
  return table;
}

namespace {
long double FactorOf(int index, bool useBase, long double base)
{
  // With useBase the factor is base to the power index-8: base 1024 gives 1024 at index 9 and
  // 1048576 at index 10.
  return useBase ? std::pow(base, (long double)(index - 8)) : SIPrefixes()[size_t(index)].Factor;
}

// Scans from Yotta down to Zepto for the first factor not above the magnitude; 1500 gives index 9,
// 0 gives 8, and anything below the Zepto factor falls to Yocto (0).
int PrefixIndex(long double value, bool useBase, long double base)
{
  const long double a = std::fabs(value);
  if (a == 0)
    return 8;
  for (int i = 16; i >= 1; --i)
    if (FactorOf(i, useBase, base) <= a)
      return i;
  return 0;
}

// Shortest round-trip digits of the value converted to double, with a German decimal comma and no
// grouping: 1.5 gives "1,5".
QString Shortest(long double v)
{
  QLocale de(QLocale::German, QLocale::Germany);
  de.setNumberOptions(QLocale::OmitGroupSeparator);
  return de.toString(double(v), 'g', QLocale::FloatingPointShortest);
}
} // namespace

long double FlattenValue(long double value)
{
  return value / FactorOf(PrefixIndex(value, false, 1000), false, 1000);
}

QString GetUnitPrefix(long double value, TSIConvertType type)
{
  // Always chosen by the base-1000 table.
  const TSIPrefix& p = SIPrefixes()[size_t(PrefixIndex(value, false, 1000))];
  switch (type) {
  case sictPrefix:
    return QString(p.Prefix);
  case sictPreSyllable:
    return p.Syllable;
  default:
    return {};
  }
}

QString SIConvertValue(long double value, TSIConvertType type, const QString& unitName, bool useBase, long double base)
{
  if (type == sictNone)
    return (Shortest(value) + u' ' + unitName).trimmed();
  const int index = PrefixIndex(value, useBase, base);
  const TSIPrefix& p = SIPrefixes()[size_t(index)];
  QString text = Shortest(value / FactorOf(index, useBase, base)) + u' ';
  // The blank prefix of index 8 trims away, so 5 with "m" gives "5 m".
  if (type == sictPrefix)
    text += QString(p.Prefix).trimmed() + unitName;
  else
    text += p.Syllable + (p.Syllable.isEmpty() ? unitName : unitName.toLower());
  return text.trimmed();
}
