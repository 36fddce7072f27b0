#include "FileTools.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool MatchOne(const QString& name, QString mask)
{
  mask = mask.trimmed();
  if (mask.isEmpty())
    return false;
  if (mask == QStringLiteral("*") || mask == QStringLiteral("*.*"))
    return true;
  if (mask.endsWith(QStringLiteral(".*"))) {
    // "abc.*" matches "abc" as well as "abc.txt"
    if (MatchOne(name, mask.left(mask.size() - 2)))
      return true;
  }
  if (mask.endsWith(u'.') && !mask.endsWith(QStringLiteral("*."))) {
    return name.compare(mask.left(mask.size() - 1), Qt::CaseInsensitive) == 0;
  }
  if (mask.endsWith(QStringLiteral("*.")) ) {
    if (name.contains(u'.'))
      return false;
    mask.chop(1);
  }
  QString rx;
  for (QChar c : mask) {
    if (c == u'*')
      rx += QStringLiteral(".*");
    else if (c == u'?')
      rx += u'.';
    else
      rx += QRegularExpression::escape(QString(c));
  }
  const QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  return re.match(name).hasMatch();
}

void Scan(const QString& folder, const QString& mask, bool recursive, QStringList& out)
{
  QDir dir(folder);
  const auto sortFlags = QDir::Name | QDir::IgnoreCase;
  if (recursive) {
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, sortFlags))
      Scan(folder + sub + u'/', mask, recursive, out);
  }
  for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, sortFlags))
    if (MatchesMask(fi.fileName(), mask))
      out << folder + fi.fileName();
}

} // namespace

QString IncludeTrailingPathDelimiter(const QString& dir)
{
  QString d = QDir::fromNativeSeparators(dir);
  while (d.size() > 1 && d.endsWith(u'/'))
    d.chop(1);
  return d.endsWith(u'/') ? d : d + u'/';
}

bool MatchesMask(const QString& fileName, const QString& mask)
{
  for (const QString& m : mask.split(u';', Qt::SkipEmptyParts))
    if (MatchOne(fileName, m))
      return true;
  return false;
}

QStringList ScanDirectory(const QString& dir, const QString& mask, bool recursive)
{
  QStringList out;
  if (dir.isEmpty() || !QFileInfo(dir).isDir())
    return out;
  Scan(IncludeTrailingPathDelimiter(dir), mask, recursive, out);
  return out;
}
