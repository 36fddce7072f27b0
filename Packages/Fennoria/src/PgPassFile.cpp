/*
 * Reads and rewrites a libpq password file line by line. Lookup returns the password of the first
 * line whose four key fields match, with * as a wildcard. Store rebuilds the file with the
 * exact-key line replaced or dropped and writes it atomically through QSaveFile with mode 0600.
 * Both use SplitLine to undo escapes and HostKey to map the default socket folders to localhost,
 * so Lookup finds again what Store wrote for such a host.
 */
#include "PgPassFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

QString TPgPassFile::EscapeField(const QString& field)
{
  QString r;
  // Only ':' and '\' get a backslash in front; the password a:b is written as a\:b.
  for (QChar c : field) {
    if (c == u':' || c == u'\\')
      r += u'\\';
    r += c;
  }
  return r;
}

namespace {

QString Escape(const QString& field) { return TPgPassFile::EscapeField(field); }

// Splits a line into its fields, undoing the escapes.
QStringList SplitLine(const QString& line)
{
  QStringList fields;
  QString cur;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line.at(i);
    // A backslash takes the next character literally; a backslash at the very end stays as it is.
    if (c == u'\\' && i + 1 < line.size()) {
      cur += line.at(++i);
    } else if (c == u':' && fields.size() < 4) {
      fields << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  fields << cur;
  return fields;
}

bool Matches(const QString& pattern, const QString& value) { return pattern == u"*" || pattern == value; }

QStringList ReadLines(const QString& fileName)
{
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  // A missing or unreadable file reads as no lines, so Lookup finds nothing and Store starts a new
  // file.
  return QString::fromUtf8(f.readAll()).split(u'\n');
}

// libpq matches a connection through the default socket folder against
// "localhost", one through another socket folder against that folder.
QString HostKey(const QString& host)
{
  if (host.isEmpty() || host == QLatin1String("/var/run/postgresql") || host == QLatin1String("/run/postgresql"))
    return QStringLiteral("localhost");
  return host;
}

} // namespace

TPgPassFile::TPgPassFile(QString fileName) : FFileName(fileName.isEmpty() ? DefaultFileName() : std::move(fileName)) {}

QString TPgPassFile::DefaultFileName()
{
  const QString env = qEnvironmentVariable("PGPASSFILE");
  if (!env.isEmpty())
    return env;
  return QDir::homePath() + QStringLiteral("/.pgpass");
}

QString TPgPassFile::Lookup(const QString& host, int port, const QString& database, const QString& user) const
{
  const QString portText = QString::number(port);
  for (const QString& raw : ReadLines(FFileName)) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u'#'))
      continue;
    const QStringList f = SplitLine(line);
    // Lines without exactly five fields are skipped, for example one with only three colons.
    if (f.size() != 5)
      continue;
    if (Matches(f[0], HostKey(host)) && Matches(f[1], portText) && Matches(f[2], database) && Matches(f[3], user))
      return f[4];
  }
  return QString();
}

bool TPgPassFile::Store(const QString& host, int port, const QString& database, const QString& user, const QString& password)
{
  // Each existing line is split and then escaped again before comparing, so lines that differ only
  // in their escaping still match this key.
  const QString key = QStringList({Escape(HostKey(host)), QString::number(port), Escape(database), Escape(user)}).join(u':');
  QStringList out;
  bool replaced = false;
  QStringList lines = ReadLines(FFileName);
  // Trailing empty lines are dropped, so repeated stores do not add a blank line each time; the
  // writer adds one final newline back.
  while (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  for (const QString& line : lines) {
    // Lines are compared trimmed, but a non-matching line (comments included) is kept exactly as
    // it was.
    const QStringList f = SplitLine(line.trimmed());
    const bool same = f.size() == 5 &&
                      QStringList({Escape(f[0]), f[1], Escape(f[2]), Escape(f[3])}).join(u':') == key;
    if (!same) {
      out << line;
    } else if (!replaced && !password.isEmpty()) {
      out << key + u':' + Escape(password);
      replaced = true;
    }
  }
  if (!replaced && !password.isEmpty())
    out << key + u':' + Escape(password);

  const QFileInfo info(FFileName);
  QDir().mkpath(info.absolutePath());
  QSaveFile f(FFileName);
  if (!f.open(QIODevice::WriteOnly))
    return false;
  // libpq ignores a password file that others can read.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write((out.join(u'\n') + u'\n').toUtf8());
  if (!f.commit())
    return false;
  // Sets the mode again on the final name after commit; the result of that call becomes Store's
  // result.
  return QFile::setPermissions(FFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
