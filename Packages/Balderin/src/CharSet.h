/*
 * Keeps characters as UTF-16 code units in a hash set, so a test is one lookup and a character
 * outside the basic plane counts as two units.
 */
#pragma once
// A set of characters, as the string tools take for delimiters and legal
// characters: TCharSet(" ,;") or TCharSet::Range(u'0', u'9').
#include <QSet>
#include <QString>
#include <initializer_list>

class TCharSet {
public:
  TCharSet() = default;
  TCharSet(const QString& chars)
  {
    for (QChar c : chars)
      FChars.insert(c.unicode());
  }
  // The bytes are decoded as UTF-8.
  TCharSet(const char* latin1) : TCharSet(QString::fromUtf8(latin1)) {}
  TCharSet(std::initializer_list<QChar> chars)
  {
    for (QChar c : chars)
      FChars.insert(c.unicode());
  }
  static TCharSet Range(QChar from, QChar to)
  {
    TCharSet s;
    // The check stops at 0xFFFF, where the char16_t counter would wrap to 0 and never end; a from
    // above to gives an empty set.
    for (char16_t c = from.unicode(); c <= to.unicode(); ++c) {
      s.FChars.insert(c);
      if (c == 0xFFFF)
        break;
    }
    return s;
  }
  bool Contains(QChar c) const { return FChars.contains(c.unicode()); }
  void Include(QChar c) { FChars.insert(c.unicode()); }
  void Exclude(QChar c) { FChars.remove(c.unicode()); }
  bool IsEmpty() const { return FChars.isEmpty(); }
  TCharSet operator+(const TCharSet& other) const
  {
    TCharSet s = *this;
    s.FChars.unite(other.FChars);
    return s;
  }
  bool operator==(const TCharSet& other) const { return FChars == other.FChars; }

private:
  QSet<char16_t> FChars;
};
