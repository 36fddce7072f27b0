/*
 * Wraps Qt's PostgreSQL driver so that every failed statement becomes an EDatabaseError carrying
 * the message, the SQLSTATE and the SQL text. Failures go through Raise, which first passes
 * connection losses to the handler registered with SetConnectionLostHandler. Statements with
 * values are prepared and their values bound in order, and TStatementRunner keeps one prepared
 * query per SQL text for reuse. TDbTransaction nests by counting open guards per connection name
 * in a thread-local table: the outermost guard uses BEGIN and inner guards use named savepoints.
 * RemoveConnection clears that count.
 */
#include "DbAccess.h"

#include "Logging.h"

#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlField>

namespace {

// Created on first use and shared by every later call.
const auto& Logger()
{
  static const auto logger = MvLogger("Database");
  return logger;
}

// Guards LostHandler, which may be set on one thread and read on another.
QMutex HandlerLock;
Db::TConnectionLostHandler LostHandler;

// Depth of the open transactions per connection name, per thread (a
// connection belongs to one thread).
thread_local QHash<QString, int> TransactionDepth;

// Takes the first non-empty text among the database text, the driver text and the combined text;
// gives an empty string when all three are empty.
QString ErrorText(const QSqlError& error)
{
  QString text = error.databaseText().trimmed();
  if (text.isEmpty())
    text = error.driverText().trimmed();
  if (text.isEmpty())
    text = error.text().trimmed();
  return text;
}

void ReportLoss(const QSqlDatabase& db, const QSqlError& error)
{
  if (!Db::IsConnectionLossError(error))
    return;
  // The handler is copied under the lock and called after the lock is released, so a handler that
  // calls SetConnectionLostHandler does not block on the same mutex.
  Db::TConnectionLostHandler handler;
  {
    QMutexLocker lock(&HandlerLock);
    handler = LostHandler;
  }
  if (handler)
    handler(db.connectionName());
}

[[noreturn]] void Raise(const QSqlDatabase& db, const QSqlError& error, const QString& sql)
{
  // The loss is reported before the throw, so the handler runs even when the caller catches the
  // error.
  ReportLoss(db, error);
  const QString state = Db::SqlState(error);
  QString message = ErrorText(error);
  if (message.isEmpty())
    message = QStringLiteral("Unbekannter Datenbankfehler");
  throw EDatabaseError(message, state, sql);
}

// Used for the transaction commands, which take no values.
void RunPlain(const QSqlDatabase& db, const QString& sql)
{
  QSqlQuery q(db);
  if (!q.exec(sql))
    Raise(db, q.lastError(), sql);
}

} // namespace

EDatabaseError::EDatabaseError(QString message, QString sqlState, QString statement)
  : Exception(std::move(message)), FSqlState(std::move(sqlState)), FStatement(std::move(statement))
{
}

bool EDatabaseError::IsConnectionLoss() const
{
  // SQLSTATE class 08 is a connection exception, and 57P01 to 57P03 are PostgreSQL's shutdown and
  // cannot-connect-now codes. Without a state the message text decides, and that covers any
  // message containing "Verbindung zur Datenbank", such as OpenConnection's fallback.
  return FSqlState.startsWith(QLatin1String("08")) || FSqlState == QLatin1String("57P01") ||
         FSqlState == QLatin1String("57P02") || FSqlState == QLatin1String("57P03") ||
         (FSqlState.isEmpty() && (Message().contains(QLatin1String("server closed the connection")) ||
                                  Message().contains(QLatin1String("no connection to the server")) ||
                                  Message().contains(QLatin1String("Verbindung zur Datenbank"))));
}

QString TDbConnectionParams::ConnectOptions() const
{
  QStringList opts;
  // A timeout of 0 or below becomes 1 second. Example: Encrypted false, Server "dbhost", no
  // PassFile and the default timeout give
  // "connect_timeout=5;application_name=Merovane;sslmode=prefer"; a socket path or an empty server
  // gets no sslmode at all.
  opts << QStringLiteral("connect_timeout=%1").arg(qMax(1, ConnectTimeout));
  opts << QStringLiteral("application_name=Merovane");
  if (Encrypted) {
    opts << QStringLiteral("sslmode=verify-full");
    if (!CAFile.isEmpty())
      opts << QStringLiteral("sslrootcert=") + CAFile;
  } else if (!Server.startsWith(u'/') && !Server.isEmpty()) {
    // Take TLS when the server offers it, but without the checks that make
    // it worth having: those come with Encrypted.
    opts << QStringLiteral("sslmode=prefer");
  }
  if (!PassFile.isEmpty())
    opts << QStringLiteral("passfile=") + PassFile;
  return opts.join(u';');
}

namespace Db {

QSqlDatabase OpenConnection(const TDbConnectionParams& params, const QString& connectionName)
{
  // Removing the connection first also resets the transaction depth kept for this name on this
  // thread.
  RemoveConnection(connectionName);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
  // An invalid handle here means the QPSQL driver could not be loaded.
  if (!db.isValid())
    throw EDatabaseError(QStringLiteral("Der PostgreSQL-Treiber von Qt ist nicht installiert"));
  db.setHostName(params.Server);
  db.setPort(params.Port);
  db.setDatabaseName(params.Database);
  db.setUserName(params.User);
  db.setPassword(params.Password);
  db.setConnectOptions(params.ConnectOptions());
  if (!db.open()) {
    const QSqlError error = db.lastError();
    QString message = ErrorText(error);
    // The fallback names the database when the driver gave no text.
    if (message.isEmpty())
      message = QStringLiteral("Verbindung zur Datenbank %1 fehlgeschlagen").arg(params.Database);
    throw EDatabaseError(message, SqlState(error));
  }
  return db;
}

void RemoveConnection(const QString& connectionName)
{
  if (!QSqlDatabase::contains(connectionName))
    return;
  {
    // The enclosing scope destroys this handle before removeDatabase, which Qt expects to be
    // called with no handles to the connection left.
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    db.close();
  }
  TransactionDepth.remove(connectionName);
  QSqlDatabase::removeDatabase(connectionName);
}

QSqlQuery Exec(const QSqlDatabase& db, const TSqlStatement& statement)
{
  // A closed connection gets SQLSTATE 08003, which IsConnectionLoss counts as a loss, but the
  // handler is not called for it.
  if (!db.isOpen())
    throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank"), QStringLiteral("08003"), statement.Sql);
  QSqlQuery q(db);
  q.setForwardOnly(true);
  // Without values, the text goes to the server as it is and may hold several statements; with
  // values, it is prepared and the values are bound in order.
  if (statement.Values.isEmpty()) {
    if (!q.exec(statement.Sql))
      Raise(db, q.lastError(), statement.Sql);
    return q;
  }
  if (!q.prepare(statement.Sql))
    Raise(db, q.lastError(), statement.Sql);
  for (const QVariant& v : statement.Values)
    q.addBindValue(v);
  if (!q.exec())
    Raise(db, q.lastError(), statement.Sql);
  return q;
}

int ExecRowsAffected(const QSqlDatabase& db, const TSqlStatement& statement)
{
  QSqlQuery q = Exec(db, statement);
  return q.numRowsAffected();
}

int ExecBatch(const QSqlDatabase& db, const TSqlBatch& batch)
{
  TStatementRunner runner(db); // outlives the transaction: its statements are freed after the rollback
  TDbTransaction tx(db);
  int rows = 0;
  for (const TSqlStatement& s : batch) {
    // Blank statements are skipped and a negative row count adds nothing; an exception leaves the
    // guard to roll back.
    if (s.IsEmpty())
      continue;
    rows += qMax(0, runner.Exec(s).numRowsAffected());
  }
  tx.Commit();
  return rows;
}

QVariant SelectValue(const QSqlDatabase& db, const TSqlStatement& statement)
{
  QSqlQuery q = Exec(db, statement);
  // No rows or no columns both give a null QVariant.
  if (q.next() && q.record().count() > 0)
    return q.value(0);
  return QVariant();
}

QSqlRecord SelectRow(const QSqlDatabase& db, const TSqlStatement& statement)
{
  QSqlQuery q = Exec(db, statement);
  if (q.next())
    return q.record();
  return QSqlRecord();
}

QStringList SelectColumn(const QSqlDatabase& db, const TSqlStatement& statement, int column)
{
  QSqlQuery q = Exec(db, statement);
  QStringList result;
  while (q.next())
    result << q.value(column).toString();
  return result;
}

QString SqlState(const QSqlError& error)
{
  const QString code = error.nativeErrorCode();
  // The driver reports the five-character SQLSTATE as native code.
  if (code.size() == 5)
    return code;
  return QString();
}

bool IsConnectionLossError(const QSqlError& error)
{
  // Builds a throwaway error only so that the same rules as IsConnectionLoss apply.
  return EDatabaseError(ErrorText(error), SqlState(error)).IsConnectionLoss();
}

void SetConnectionLostHandler(TConnectionLostHandler handler)
{
  QMutexLocker lock(&HandlerLock);
  // An empty function turns reporting off, because ReportLoss calls the handler only when one is
  // set.
  LostHandler = std::move(handler);
}

QString CheckedIdentifier(const QString& name, const QStringList& allowed)
{
  // Example: "startnr" checked against {"StartNr"} returns "StartNr"; an empty list rejects every
  // name.
  for (const QString& a : allowed)
    if (a.compare(name, Qt::CaseInsensitive) == 0)
      return a;
  throw EDatabaseError(QStringLiteral("Unzulässiger Name in einer SQL-Anweisung: %1").arg(name));
}

} // namespace Db

QSqlQuery& TStatementRunner::Exec(const TSqlStatement& statement)
{
  if (!FDb.isOpen())
    throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank"), QStringLiteral("08003"), statement.Sql);
  if (statement.Values.isEmpty()) {
    // Plain statements are kept in FPlain, so the returned reference stays valid until the next
    // plain statement.
    FPlain = Db::Exec(FDb, statement);
    return FPlain;
  }
  auto it = FPrepared.find(statement.Sql);
  if (it == FPrepared.end()) {
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    // A failed prepare throws before anything is cached, so the same text is prepared again on the
    // next call.
    if (!q.prepare(statement.Sql))
      Raise(FDb, q.lastError(), statement.Sql);
    it = FPrepared.insert(statement.Sql, q);
  }
  QSqlQuery& q = it.value();
  // Binding by position overwrites the values of the previous run.
  for (int i = 0; i < statement.Values.size(); ++i)
    q.bindValue(i, statement.Values.at(i));
  if (!q.exec())
    Raise(FDb, q.lastError(), statement.Sql);
  return q;
}

TDbTransaction::TDbTransaction(QSqlDatabase db) : FDb(std::move(db))
{
  if (!FDb.isOpen())
    throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank"), QStringLiteral("08003"));
  // The count is kept per connection name on this thread. Example: a second guard finds 1, creates
  // savepoint mv_tx_1 and leaves the count at 2.
  int& depth = TransactionDepth[FDb.connectionName()];
  // A guard inside another one on the same connection takes a savepoint, so
  // that its own rollback undoes only its part.
  if (depth == 0)
    RunPlain(FDb, QStringLiteral("BEGIN"));
  else
    RunPlain(FDb, QStringLiteral("SAVEPOINT mv_tx_%1").arg(depth));
  // The count rises only after BEGIN or SAVEPOINT has succeeded.
  ++depth;
  FOpen = true;
}

TDbTransaction::~TDbTransaction()
{
  if (!FOpen)
    return;
  int& depth = TransactionDepth[FDb.connectionName()];
  // qMax keeps the count at 0 when RemoveConnection has already cleared it. The inner guard from
  // the example takes the count from 2 to 1 and rolls back to mv_tx_1, the name it created.
  depth = qMax(0, depth - 1);
  try {
    if (depth == 0)
      RunPlain(FDb, QStringLiteral("ROLLBACK"));
    else
      RunPlain(FDb, QStringLiteral("ROLLBACK TO SAVEPOINT mv_tx_%1").arg(depth));
  } catch (const EDatabaseError& e) {
    // Errors are logged rather than thrown, because the destructor may run while an exception
    // unwinds.
    LOG4CXX_WARN(Logger(), "Zurücksetzen der Transaktion fehlgeschlagen: " << e.Message());
  }
}

void TDbTransaction::Commit()
{
  if (!FOpen)
    return;
  int& depth = TransactionDepth[FDb.connectionName()];
  // level is the depth before this guard began: at 0 the whole transaction is committed, otherwise
  // only this guard's savepoint is released.
  const int level = depth - 1;
  if (level == 0)
    RunPlain(FDb, QStringLiteral("COMMIT"));
  else
    RunPlain(FDb, QStringLiteral("RELEASE SAVEPOINT mv_tx_%1").arg(level));
  // Depth and FOpen change only after the command has succeeded; if it throws, the guard stays
  // open and the destructor rolls back.
  depth = level;
  FOpen = false;
}
