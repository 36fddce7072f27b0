#pragma once
// Backup, restore and maintenance scripts on a PostgreSQL server, without
// widgets. pg_dump and pg_restore run as processes with argument lists; the
// password reaches them through a private password file, never the command
// line, and the database name goes in as a quoted connection parameter.
#include "DbAccess.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>

namespace DbMaintenance {

// A full backup of Database into File (custom format). Raises EDatabaseError
// with the tool's message.
void Backup(const TDbConnectionParams& admin, const QString& database, const QString& file);
// Sessions on Database other than this one and those of ExcludePids.
int OtherSessions(const QSqlDatabase& admin, const QString& database, const QList<int>& excludePids = {});
// Restores File over the existing Database (objects dropped and recreated).
// Refused (EDatabaseError) while other sessions use the database.
void Restore(const TDbConnectionParams& admin, const QSqlDatabase& adminDb, const QString& database, const QString& file);

// The entries of Folder for the file list: "[..]", then "[sub-folder]"s,
// then files, each group by name. An empty folder lists the root "/".
QStringList ListFolder(const QString& folder);
// The folder an activated item leads to; empty when the item is a file.
// "[..]" at the root stays at the root.
QString FolderOfItem(const QString& current, const QString& item);
// "BU_yyyymmdd_hhnn_".
QString ProposeBackupName(const QDateTime& now);

// The statements of an SQL script, split at semicolons outside quotes,
// dollar-quoted bodies and comments; empty statements are dropped.
QStringList SplitSqlStatements(const QString& script);

} // namespace DbMaintenance
