/*
 * Runs pg_dump and pg_restore as child processes and passes the whole connection as one quoted
 * libpq connection string in --dbname. Run prepares the environment, writing a given password into
 * a temporary password file, and finds the program through ToolPath. It then waits for the program
 * without a time limit and turns a failure into EDatabaseError carrying the program's merged
 * output. BackupDatabase and RestoreDatabase only choose the program and its arguments.
 */
#include "PgClientTools.h"

#include "ManagedLocalDatabase.h"
#include "PgPassFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace PgClient {

namespace {
QString Quoted(QString value)
{
  // Backslashes are doubled before quotes are escaped, so the added backslashes are not doubled
  // again: O'Brien becomes 'O\'Brien'.
  value.replace(u'\\', QStringLiteral("\\\\"));
  value.replace(u'\'', QStringLiteral("\\'"));
  return u'\'' + value + u'\'';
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
  // An empty database argument falls back to params.Database.
  parts << QStringLiteral("dbname=") + Quoted(database.isEmpty() ? params.Database : database);
  // At least 1, since libpq treats 0 as waiting forever.
  parts << QStringLiteral("connect_timeout=") + Quoted(QString::number(qMax(1, params.ConnectTimeout)));
  if (params.Encrypted) {
    // verify-full checks both the certificate chain and the host name. sslrootcert is added only
    // when a CA file is set; otherwise libpq's default root certificate applies.
    parts << QStringLiteral("sslmode='verify-full'");
    if (!params.CAFile.isEmpty())
      parts << QStringLiteral("sslrootcert=") + Quoted(params.CAFile);
  }
  return parts.join(u' ');
}

QString ToolPath(const QString& name)
{
  // Looked up once per process by the static, since BinDirectory may start pg_config.
  static const QString binDir = TManagedLocalDatabase::BinDirectory();
  const QString path = binDir + u'/' + name;
  return !binDir.isEmpty() && QFileInfo(path).isExecutable() ? path : name;
}

QString Run(const QString& tool, const QStringList& args, const TDbConnectionParams& params, const QString& database)
{
  // The temporary file is removed when passFile leaves scope, after the program has finished.
  QTemporaryFile passFile(QDir::tempPath() + QStringLiteral("/merovane-pgpass-XXXXXX"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // libpq would use PGPASSWORD inherited from the parent ahead of the password file, so it is
  // dropped.
  env.remove(QStringLiteral("PGPASSWORD"));
  if (!params.Password.isEmpty()) {
    if (!passFile.open())
      throw EDatabaseError(QStringLiteral("Temporäre Passwortdatei kann nicht angelegt werden"));
    passFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // One line matching any host, port and database for this user.
    passFile.write(QStringLiteral("*:*:*:%1:%2\n").arg(TPgPassFile::EscapeField(params.User), TPgPassFile::EscapeField(params.Password)).toUtf8());
    passFile.flush();
    env.insert(QStringLiteral("PGPASSFILE"), passFile.fileName());
  } else if (!params.PassFile.isEmpty()) {
    env.insert(QStringLiteral("PGPASSFILE"), params.PassFile);
  }
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  // --no-password makes the program fail instead of prompting when no password is found.
  p.start(ToolPath(tool), QStringList(args) << QStringLiteral("--no-password")
                                            << QStringLiteral("--dbname=") + ConnInfo(params, database));
  if (!p.waitForStarted(10000))
    throw EDatabaseError(QStringLiteral("%1 kann nicht gestartet werden").arg(tool));
  // No timeout, since a large dump or restore may take a long time.
  p.waitForFinished(-1);
  const QString output = QString::fromLocal8Bit(p.readAll()).trimmed();
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw EDatabaseError(output.isEmpty() ? QStringLiteral("%1 ist fehlgeschlagen").arg(tool) : output);
  return output;
}

void BackupDatabase(const TDbConnectionParams& params, const QString& file, const QString& database)
{
  Run(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file=") + file}, params, database);
}

void RestoreDatabase(const TDbConnectionParams& params, const QString& file, const QString& database)
{
  // Checked here so that a missing file gives a clear message before pg_restore runs.
  if (!QFileInfo(file).isFile())
    throw EDatabaseError(QStringLiteral("Die Sicherungsdatei %1 existiert nicht").arg(file));
  Run(QStringLiteral("pg_restore"),
      {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
       QStringLiteral("--exit-on-error"), file},
      params, database);
}

} // namespace PgClient
