/*
 * Reshapes dialog filter strings of alternating captions and masks separated by "|".
 * ReplaceFilterSeperators turns the pair boundaries into line breaks. This lets
 * CreateSortedFileFilter sort whole pairs and reassemble them. FileFilterToDialogFilter rewrites
 * the pairs into the dialog syntax.
 */
#include "FileFilterTools.h"

#include <QStringList>
#include <algorithm>

QString ReplaceFilterSeperators(const QString& filter, const QString& separator)
{
  QString out;
  int bars = 0;
  for (QChar c : filter) {
    // Example: "A|*.a|B|*.b" with "\n" gives "A|*.a\nB|*.b", since only the second bar is
    // replaced.
    if (c == u'|' && ++bars % 2 == 0)
      out += separator;
    else
      out += c;
  }
  return out;
}

QString CreateSortedFileFilter(const QString& filter, const QString& allFormatsCaption,
                               const QString& allFilesCaption)
{
  QStringList lines = ReplaceFilterSeperators(filter, QStringLiteral("\n")).split(u'\n', Qt::SkipEmptyParts);
  // Whole lines are compared, so pairs with equal captions are ordered by mask.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QString result;
  QStringList masks;
  for (const QString& line : lines) {
    result += line + u'|';
    const qsizetype bar = line.indexOf(u'|');
    masks << (bar >= 0 ? line.mid(bar + 1) : QString());
  }
  if (!allFormatsCaption.trimmed().isEmpty())
    result = allFormatsCaption + u'|' + masks.join(u';') + u'|' + result;
  if (!allFilesCaption.trimmed().isEmpty())
    result += allFilesCaption + QStringLiteral("|*.*|");
  // Every pair was followed by "|", so the last one is removed. Example: "B|*.b|X|*.x|" becomes
  // "B|*.b|X|*.x".
  if (result.endsWith(u'|'))
    result.chop(1);
  return result;
}

QString FileFilterToDialogFilter(const QString& filter)
{
  const QStringList parts = filter.split(u'|');
  QStringList out;
  // A caption without a following mask is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString masks = parts.at(i + 1);
    masks.replace(u';', u' ');
    // "*.*" means every file, also those without a dot.
    QStringList list = masks.split(u' ', Qt::SkipEmptyParts);
    for (QString& m : list)
      if (m == QStringLiteral("*.*"))
        m = QStringLiteral("*");
    out << parts.at(i) + QStringLiteral(" (") + list.join(u' ') + u')';
  }
  return out.join(QStringLiteral(";;"));
}
