#pragma once
// The way every package talks to the database.
//
// - A statement is SQL text with "?" placeholders and the values bound to
//   them, in order (TSqlStatement). Values are never formatted into the text.
// - A batch (TSqlBatch) is a list of statements that runs inside one
//   transaction: all of them or none.
// - Every failed statement raises EDatabaseError with the server's message,
//   its SQLSTATE and the statement text.
// - Multi-statement writes hold a TDbTransaction, which rolls back unless it
//   was committed (also when an exception unwinds it).
// - Each thread uses a connection of its own (see TSportDataModule::DBConnection).
#include "Classes.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class EDatabaseError : public Exception {
public:
  explicit EDatabaseError(QString message, QString sqlState = QString(), QString statement = QString());
  const QString& SqlState() const { return FSqlState; }
  const QString& Statement() const { return FStatement; }
  // The server went away (restart, network): the connection is unusable.
  bool IsConnectionLoss() const;

private:
  QString FSqlState;
  QString FStatement;
};

// SQL text with positional "?" placeholders and their values. A text
// without values may hold several statements; one with values may not.
struct TSqlStatement {
  QString Sql;
  QVariantList Values;

  TSqlStatement() = default;
  TSqlStatement(const char* sql) : Sql(QString::fromUtf8(sql)) {}
  TSqlStatement(QString sql, QVariantList values = {}) : Sql(std::move(sql)), Values(std::move(values)) {}
  bool IsEmpty() const { return Sql.trimmed().isEmpty(); }
};

// Statements run in one transaction.
using TSqlBatch = QList<TSqlStatement>;

// One column and its value; a value table lists them in the order the
// columns appear in generated statements.
struct TColumnValue {
  QString Column;
  QVariant Value;
  bool operator==(const TColumnValue& o) const { return Column == o.Column && Value == o.Value; }
};
using TValueTable = QList<TColumnValue>;

// Where and how to reach a database.
struct TDbConnectionParams {
  QString Server;   // host name or address; a path (starting with "/") is a socket folder
  int Port = 5432;
  QString Database;
  QString User;
  QString Password; // empty: libpq looks in the password file
  bool Encrypted = false; // TLS with the server's certificate and name checked
  QString CAFile;         // root certificate(s) for Encrypted
  QString PassFile;       // password file; empty: libpq's default (~/.pgpass)
  int ConnectTimeout = 5; // seconds

  // The libpq options that QSqlDatabase::setConnectOptions takes.
  QString ConnectOptions() const;
  bool operator==(const TDbConnectionParams&) const = default;
};

namespace Db {

// Makes (or replaces) the named connection with Params and opens it.
// Raises EDatabaseError with the driver's message when it does not open.
QSqlDatabase OpenConnection(const TDbConnectionParams& params, const QString& connectionName);
// Closes and removes the named connection (no error when it does not exist).
void RemoveConnection(const QString& connectionName);

// Runs one statement and returns the positioned-before-first query.
// Raises EDatabaseError on any failure (and on a closed connection).
QSqlQuery Exec(const QSqlDatabase& db, const TSqlStatement& statement);
// Runs one statement and returns the rows it affected.
int ExecRowsAffected(const QSqlDatabase& db, const TSqlStatement& statement);
// Runs a batch inside one transaction (or inside the caller's transaction
// when one is open); returns the sum of the affected rows.
int ExecBatch(const QSqlDatabase& db, const TSqlBatch& batch);

// The first field of the first row (Null without rows).
QVariant SelectValue(const QSqlDatabase& db, const TSqlStatement& statement);
// The first row (an empty record without rows).
QSqlRecord SelectRow(const QSqlDatabase& db, const TSqlStatement& statement);
// The text of one column of every row.
QStringList SelectColumn(const QSqlDatabase& db, const TSqlStatement& statement, int column = 0);

// The SQLSTATE of an error ("" when the driver gave none).
QString SqlState(const QSqlError& error);
// True for errors that mean the connection is gone.
bool IsConnectionLossError(const QSqlError& error);

// Called (on the failing thread) with the connection's name whenever a
// statement fails because the connection is gone.
using TConnectionLostHandler = std::function<void(const QString& connectionName)>;
void SetConnectionLostHandler(TConnectionLostHandler handler);

// An identifier that must be formatted into SQL: accepted only when it is in
// Allowed (compared without regard to case); returns the spelling of Allowed.
// Raises EDatabaseError otherwise.
QString CheckedIdentifier(const QString& name, const QStringList& allowed);

} // namespace Db

// Runs many statements on one connection, preparing each distinct text
// with values once and executing it again for the next values.
class TStatementRunner {
public:
  explicit TStatementRunner(QSqlDatabase db) : FDb(std::move(db)) {}
  // Runs Statement; the query stays valid until the next statement of the
  // same text. Raises EDatabaseError.
  QSqlQuery& Exec(const TSqlStatement& statement);
  const QSqlDatabase& Database() const { return FDb; }

private:
  QSqlDatabase FDb;
  QHash<QString, QSqlQuery> FPrepared;
  QSqlQuery FPlain;
};

// The one transaction guard: begins on construction, rolls back on
// destruction unless Commit() was called.
class TDbTransaction {
public:
  explicit TDbTransaction(QSqlDatabase db);
  ~TDbTransaction();
  TDbTransaction(const TDbTransaction&) = delete;
  TDbTransaction& operator=(const TDbTransaction&) = delete;
  void Commit();
  const QSqlDatabase& Database() const { return FDb; }

private:
  QSqlDatabase FDb;
  bool FOpen = false;
};
