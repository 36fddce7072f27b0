#pragma once
// PostgreSQL's client programs (pg_dump, pg_restore) started as processes
// with argument lists. The connection goes in as one connection string whose
// values are all quoted, so that a database name holding "=", blanks or
// quotes stays a name; a password reaches the program through a private
// temporary password file, never the command line or the environment.
#include "DbAccess.h"

#include <QStringList>

namespace PgClient {

// A libpq connection string for Params with Database (Params' own database
// when empty); every value single-quoted.
QString ConnInfo(const TDbConnectionParams& params, const QString& database = QString());
// The path of a client program of the installed PostgreSQL (its name alone
// when not found, for the search path).
QString ToolPath(const QString& name);
// Runs Tool with Args against Params (the connection string is added as
// --dbname). Returns the program's output; raises EDatabaseError with it
// when the program cannot start or fails.
QString Run(const QString& tool, const QStringList& args, const TDbConnectionParams& params,
            const QString& database = QString());

// A full backup of the database (pg_dump's custom format) into File.
void BackupDatabase(const TDbConnectionParams& params, const QString& file, const QString& database = QString());
// Restores File over the existing database: objects dropped and recreated, in
// one transaction (all or nothing), owners as in the backup.
void RestoreDatabase(const TDbConnectionParams& params, const QString& file, const QString& database = QString());

} // namespace PgClient
