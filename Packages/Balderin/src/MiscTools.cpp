/*
 * Pairs the MV_CLASS declarations of the two container classes with MV_DEFINE_CLASS. The file also
 * defines the three-way comparisons, the bit helpers and the Boolean/text conversions.
 */
#include "MiscTools.h"

MV_DEFINE_CLASS(TIntegerContainer)
MV_DEFINE_CLASS(TFloatContainer)

void SwapInt(int& a, int& b)
{
  std::swap(a, b);
}

int CompareInteger(int a, int b)
{
  return a > b ? 1 : (a < b ? -1 : 0);
}

int CompareBool(bool a, bool b)
{
  return CompareInteger(int(a), int(b));
}

int CompareFloat(double a, double b)
{
  // A NaN is neither greater nor less than anything, so it compares as equal (0).
  return a > b ? 1 : (a < b ? -1 : 0);
}

int GETBIT(int bit, quint32 value)
{
  // The bit number is masked to 0..31: bit 33 reads bit 1, and bit -1 reads bit 31.
  return int((value >> (unsigned(bit) & 31)) & 1);
}

quint32 SETBIT(int bit, quint32 value, bool on)
{
  const quint32 mask = quint32(1) << (unsigned(bit) & 31);
  return on ? (value | mask) : (value & ~mask);
}

QString BoolToStr(bool b)
{
  return b ? QStringLiteral("True") : QStringLiteral("False");
}

QString BoolToStr(bool b, const TBoolStringArray& names)
{
  return names[b ? 1 : 0];
}

bool StrToBool(const QString& s)
{
  // Only "True" in any case, with surrounding blanks, gives true; "1" or "yes" give false.
  return s.trimmed().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
}
