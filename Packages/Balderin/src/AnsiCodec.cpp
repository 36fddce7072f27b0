/*
 * Converts between QString and Windows-1252 bytes using one 32-entry table for 0x80..0x9F, where
 * every other byte value equals its code point. AnsiEncode and IsAnsiEncodable share the same
 * per-character lookup, so any text that IsAnsiEncodable accepts encodes without a "?".
 */
#include "AnsiCodec.h"

#include <array>

namespace {
// 0x80..0x9F of Windows-1252; 0 where the code page assigns nothing.
constexpr std::array<char16_t, 32> High = {
  0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns the byte for C, or -1 when the code page has no byte for it.
int Encode(char16_t c)
{
  // Code points 0..0x7F and 0xA0..0xFF are their own byte. U+0080 finds no table entry, so it
  // becomes "?".
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    return c;
  // This is a linear search. For example, U+20AC sits at index 0 and gives byte 0x80.
  for (int i = 0; i < 32; ++i)
    if (High[size_t(i)] == c)
      return 0x80 + i;
  return -1;
}
} // namespace

QByteArray AnsiEncode(const QString& text)
{
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const int b = Encode(c);
    if (b >= 0) {
      out.append(char(b));
    } else {
      out.append('?');
      // A lone high surrogate also gives a single "?".
      if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        ++i; // one "?" for one character outside the basic plane
    }
  }
  return out;
}

QString AnsiDecode(const QByteArray& bytes)
{
  QString out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // Only 0x80..0x9F go through the table; every other byte becomes the code point of the same
    // value.
    out.append(QChar(b >= 0x80 && b <= 0x9F ? High[size_t(b - 0x80)] : char16_t(b)));
  }
  return out;
}

bool IsAnsiEncodable(const QString& text)
{
  for (QChar c : text)
    if (Encode(c.unicode()) < 0)
      return false;
  return true;
}
