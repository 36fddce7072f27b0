/*
 * Wraps the PgClient backup and restore calls, counts competing sessions in pg_stat_activity,
 * builds the local folder listing shown by the backup dialog, and splits SQL scripts into
 * statements. The functions keep no state. ListFolder and FolderOfItem share one convention:
 * "[name]" is a sub-folder and "[..]" the parent.
 */
#include "DatabaseMaintenance.h"

#include "PgClientTools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>

namespace DbMaintenance {

void Backup(const TDbConnectionParams& admin, const QString& database, const QString& file)
{
  PgClient::BackupDatabase(admin, file, database);
}

int OtherSessions(const QSqlDatabase& admin, const QString& database, const QList<int>& excludePids)
{
  // Counts backends on the named database except the admin connection's own; excludePids removes
  // further ones.
  const QSqlQuery q = Db::Exec(admin, TSqlStatement(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = ? "
                                                                   "AND pid <> pg_backend_pid()"),
                                                    {database}));
  // A copy, because next() cannot run on the const result.
  QSqlQuery rows = q;
  int count = 0;
  while (rows.next())
    if (!excludePids.contains(rows.value(0).toInt()))
      ++count;
  return count;
}

void Restore(const TDbConnectionParams& admin, const QSqlDatabase& adminDb, const QString& database, const QString& file)
{
  // The file is checked before the sessions are counted.
  if (!QFileInfo(file).isFile())
    throw EDatabaseError(QStringLiteral("Die Datei %1 existiert nicht").arg(file));
  const int others = OtherSessions(adminDb, database);
  if (others > 0)
    throw EDatabaseError(QStringLiteral("Die Datenbank %1 wird noch von %2 anderen Verbindungen genutzt").arg(database).arg(others));
  PgClient::RestoreDatabase(admin, file, database);
}

QStringList ListFolder(const QString& folder)
{
  const QString path = folder.isEmpty() ? QStringLiteral("/") : folder;
  const QDir dir(path);
  // "[..]" is listed even at the root; FolderOfItem keeps the root there.
  QStringList items{QStringLiteral("[..]")};
  // Hidden entries are included; folders come before files, each group sorted by name.
  for (const QString& d : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
    items << u'[' + d + u']';
  items << dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
  return items;
}

QString FolderOfItem(const QString& current, const QString& item)
{
  const QString base = current.isEmpty() ? QStringLiteral("/") : current;
  if (item == QStringLiteral("[..]")) {
    if (QDir(base).isRoot())
      return base;
    // cleanPath drops a trailing slash so absolutePath yields the parent: "/home/a/" becomes
    // "/home/a", then "/home".
    return QFileInfo(QDir::cleanPath(base)).absolutePath();
  }
  if (item.startsWith(u'[') && item.endsWith(u']'))
    return QDir(base).filePath(item.mid(1, item.size() - 2));
  return QString();
}

QString ProposeBackupName(const QDateTime& now)
{
  return QStringLiteral("BU_") + now.toString(QStringLiteral("yyyyMMdd_hhmm")) + u'_';
}

QStringList SplitSqlStatements(const QString& script)
{
  QStringList statements;
  QString current;
  const qsizetype n = script.size();
  qsizetype i = 0;
  // Trims the piece and drops it when only whitespace or nothing is left.
  auto flush = [&] {
    if (!current.trimmed().isEmpty())
      statements << current.trimmed();
    current.clear();
  };
  while (i < n) {
    const QChar c = script[i];
    // A quoted run is copied whole up to the same quote character, or to the end when unclosed. A
    // doubled quote closes and reopens, so 'it''s; ok' stays one piece.
    if (c == u'\'' || c == u'"') {
      const qsizetype end = script.indexOf(c, i + 1);
      const qsizetype stop = end < 0 ? n : end + 1;
      current += script.mid(i, stop - i);
      i = stop;
    } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
      const qsizetype end = script.indexOf(u'\n', i);
      const qsizetype stop = end < 0 ? n : end;
      current += script.mid(i, stop - i);
      i = stop;
    } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
      const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
      const qsizetype stop = end < 0 ? n : end + 2;
      current += script.mid(i, stop - i);
      i = stop;
    } else if (c == u'$') {
      static const QRegularExpression tag(QStringLiteral("^\\$[A-Za-z_]*\\$"));
      const QRegularExpressionMatch m = tag.match(QStringView(script).mid(i));
      if (m.hasMatch()) {
        const QString t = m.captured(0);
        const qsizetype end = script.indexOf(t, i + t.size());
        const qsizetype stop = end < 0 ? n : end + t.size();
        current += script.mid(i, stop - i);
        i = stop;
      } else {
        current += c;
        ++i;
      }
    } else if (c == u';') {
      // The semicolon itself is not kept in either statement.
      flush();
      ++i;
    } else {
      current += c;
      ++i;
    }
  }
  flush();
  return statements;
}

} // namespace DbMaintenance
