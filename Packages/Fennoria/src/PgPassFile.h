#pragma once
// The password file of PostgreSQL clients (libpq's "passfile", by default
// ~/.pgpass): lines host:port:database:user:password, "*" matching
// anything, ":" and "\" escaped with "\". The program keeps the password of
// a shared server here (mode 0600), never in its settings file.
#include <QString>

class TPgPassFile {
public:
  // FileName: empty takes $PGPASSFILE, else ~/.pgpass.
  explicit TPgPassFile(QString fileName = QString());
  const QString& FileName() const { return FFileName; }

  // The password of the first matching line; empty when none matches.
  QString Lookup(const QString& host, int port, const QString& database, const QString& user) const;
  // Stores the password for exactly this host, port, database and user
  // (replacing an exact line, keeping all others); an empty password removes
  // the line. Returns false when the file cannot be written.
  bool Store(const QString& host, int port, const QString& database, const QString& user, const QString& password);

  static QString DefaultFileName();
  // One field of a line with ":" and "\" escaped.
  static QString EscapeField(const QString& field);

private:
  QString FFileName;
};
