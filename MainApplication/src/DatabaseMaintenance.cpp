#include "DatabaseMaintenance.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>

namespace DbMaintenance {

namespace {
QString Quoted(QString value)
{
  value.replace(u'\\', QStringLiteral("\\\\"));
  value.replace(u'\'', QStringLiteral("\\'"));
  return u'\'' + value + u'\'';
}

QString PassFileField(QString value)
{
  value.replace(u'\\', QStringLiteral("\\\\"));
  value.replace(u':', QStringLiteral("\\:"));
  return value;
}

// Runs a client program; raises EDatabaseError with its output on failure.
void RunTool(const QString& tool, const QStringList& args, const TDbConnectionParams& params)
{
  QTemporaryFile passFile(QDir::tempPath() + QStringLiteral("/merovane-pgpass-XXXXXX"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("PGPASSWORD"));
  if (!params.Password.isEmpty()) {
    // QTemporaryFile creates the file readable by its owner only.
    if (!passFile.open())
      throw EDatabaseError(QStringLiteral("Temporäre Passwortdatei kann nicht angelegt werden"));
    passFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    passFile.write(QStringLiteral("*:*:*:%1:%2\n").arg(PassFileField(params.User), PassFileField(params.Password)).toUtf8());
    passFile.flush();
    env.insert(QStringLiteral("PGPASSFILE"), passFile.fileName());
  }
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(ToolPath(tool), args);
  if (!p.waitForStarted(10000))
    throw EDatabaseError(QStringLiteral("%1 kann nicht gestartet werden").arg(tool));
  p.waitForFinished(-1);
  const QString output = QString::fromUtf8(p.readAll()).trimmed();
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw EDatabaseError(output.isEmpty() ? QStringLiteral("%1 ist fehlgeschlagen").arg(tool) : output);
}
} // namespace

QString ConnInfo(const TDbConnectionParams& params, const QString& database)
{
  QStringList parts;
  if (!params.Server.isEmpty())
    parts << QStringLiteral("host=") + Quoted(params.Server);
  parts << QStringLiteral("port=") + Quoted(QString::number(params.Port));
  if (!params.User.isEmpty())
    parts << QStringLiteral("user=") + Quoted(params.User);
  parts << QStringLiteral("dbname=") + Quoted(database);
  parts << QStringLiteral("connect_timeout='10'");
  if (params.Encrypted)
    parts << QStringLiteral("sslmode='verify-full'");
  return parts.join(u' ');
}

QString ToolPath(const QString& name)
{
  static const QString binDir = [] {
    QProcess p;
    p.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    if (p.waitForFinished(5000) && p.exitCode() == 0) {
      const QString dir = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
      if (QFileInfo::exists(dir))
        return dir;
    }
    return QStringLiteral("/usr/lib/postgresql/15/bin");
  }();
  const QString path = binDir + u'/' + name;
  return QFileInfo::exists(path) ? path : name;
}

void Backup(const TDbConnectionParams& admin, const QString& database, const QString& file)
{
  RunTool(QStringLiteral("pg_dump"),
          {QStringLiteral("--format=custom"), QStringLiteral("--file=") + file, QStringLiteral("--dbname=") + ConnInfo(admin, database)},
          admin);
}

int OtherSessions(const QSqlDatabase& admin, const QString& database, const QList<int>& excludePids)
{
  const QSqlQuery q = Db::Exec(admin, TSqlStatement(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = ? "
                                                                   "AND pid <> pg_backend_pid()"),
                                                    {database}));
  QSqlQuery rows = q;
  int count = 0;
  while (rows.next())
    if (!excludePids.contains(rows.value(0).toInt()))
      ++count;
  return count;
}

void Restore(const TDbConnectionParams& admin, const QSqlDatabase& adminDb, const QString& database, const QString& file)
{
  if (!QFileInfo(file).isFile())
    throw EDatabaseError(QStringLiteral("Die Datei %1 existiert nicht").arg(file));
  const int others = OtherSessions(adminDb, database);
  if (others > 0)
    throw EDatabaseError(QStringLiteral("Die Datenbank %1 wird noch von %2 anderen Verbindungen genutzt").arg(database).arg(others));
  RunTool(QStringLiteral("pg_restore"),
          {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
           QStringLiteral("--exit-on-error"), QStringLiteral("--dbname=") + ConnInfo(admin, database), file},
          admin);
}

QStringList ListFolder(const QString& folder)
{
  const QString path = folder.isEmpty() ? QStringLiteral("/") : folder;
  const QDir dir(path);
  QStringList items{QStringLiteral("[..]")};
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
  auto flush = [&] {
    if (!current.trimmed().isEmpty())
      statements << current.trimmed();
    current.clear();
  };
  while (i < n) {
    const QChar c = script[i];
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
