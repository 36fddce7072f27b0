/*
 * Converts a string list to comma text and back. Writing quotes only the items that need it and
 * doubles their inner quotes. Reading walks the text once with an index, taking one quoted or bare
 * item at a time and then consuming the blanks and the one comma after it.
 */
#include "CommaText.h"

namespace {
bool NeedsQuotes(const QString& s)
{
  if (s.isEmpty())
    return true;
  for (QChar c : s)
    if (c.unicode() <= ' ' || c == u'"' || c == u',')
      return true;
  return false;
}

bool IsBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; }
} // namespace

QString ListToCommaText(const QStringList& items)
{
  if (items.size() == 1 && items.first().isEmpty())
    return QStringLiteral("\"\"");
  QStringList parts;
  parts.reserve(items.size());
  for (const QString& item : items) {
    if (NeedsQuotes(item)) {
      QString q = item;
      q.replace(u'"', QStringLiteral("\"\""));
      parts << u'"' + q + u'"';
    } else {
      parts << item;
    }
  }
  return parts.join(u',');
}

QStringList CommaTextToList(const QString& text)
{
  QStringList result;
  const int n = int(text.size());
  int p = 0;
  while (p < n && IsBlank(text[p]))
    ++p;
  while (p < n) {
    QString item;
    if (text[p] == u'"') {
      ++p;
      while (p < n) {
        if (text[p] == u'"') {
          // A doubled quote inside quotes gives one quote, so "sagt ""hallo""" reads as sagt
          // "hallo".
          if (p + 1 < n && text[p + 1] == u'"') {
            item += u'"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      const int start = p;
      // A bare item ends at any blank, control character or comma, so "a b" gives two items.
      while (p < n && text[p].unicode() > ' ' && text[p] != u',')
        ++p;
      item = text.mid(start, p - start);
    }
    result << item;
    while (p < n && IsBlank(text[p]))
      ++p;
    if (p < n && text[p] == u',') {
      // Only a comma that is the text's last character adds an empty final item: "a," gives a and
      // an empty string.
      if (p + 1 == n)
        result << QString();
      do
        ++p;
      while (p < n && IsBlank(text[p]));
    }
  }
  return result;
}
