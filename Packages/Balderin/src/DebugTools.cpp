/*
 * Debug helpers: a trace sink that drops its text, and a hex dump that turns each byte into two
 * digits from a fixed table and a blank.
 */
#include "DebugTools.h"

void OutputDebugStringEx(const QString&) {}

QString CreateHexDump(const void* p, int count)
{
  QString out;
  if (!p || count <= 0)
    return out;
  out.reserve(count * 3);
  const auto* bytes = static_cast<const unsigned char*>(p);
  static const char digits[] = "0123456789ABCDEF";
  for (int i = 0; i < count; ++i) {
    out += QLatin1Char(digits[bytes[i] >> 4]);
    out += QLatin1Char(digits[bytes[i] & 0xF]);
    out += u' ';
  }
  return out;
}
