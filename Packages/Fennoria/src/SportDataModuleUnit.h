#pragma once
// The database module: the one connection of the main thread to the regatta
// database, the connection settings and the login, the checks after
// connecting (missing database, missing schema, the event bus key), the
// current event (regatta), the neighbour list, and the small SQL helpers
// every package uses.
//
// With no server in the settings the module runs the managed local database
// (TManagedLocalDatabase); with a server it connects to that PostgreSQL
// server (password from the user's password file, TLS with verify-full when
// Encrypted is set).
//
// Threads: the main connection belongs to the main thread. DBConnection()
// called on another thread gives that thread's own connection (made on first
// use from the same settings, closed when the thread ends), so the SQL
// helpers below work on any thread.
#include "Classes.h"
#include "DbAccess.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QSqlQueryModel;
class TManagedLocalDatabase;
class TSportInfo;
class TSportSplashWindow;
class TSportDataModule;

enum TDBConnectResult { crSuccess, crCancel, crSkip };
enum class TDbAnswer { Yes, No, Cancel };

// What the module asks of the user. The default shows message boxes and the
// login dialog; tests put their own answers in.
class TDbUserInterface {
public:
  virtual ~TDbUserInterface();
  virtual TDbAnswer Ask(const QString& text);
  virtual void ShowError(const QString& text);
  virtual void ShowInfo(const QString& text);
  // A login allowed to create databases (asked only when needed, never
  // stored); False when the user cancels.
  virtual bool AskAdminLogin(const QString& server, QString& user, QString& password);
  virtual TDBConnectResult ShowLoginDialog(TSportDataModule* module);
  // Ends the program at once, without saving anything.
  virtual void Terminate(int exitCode);
};

namespace DBConnectionIni {
inline const QString Section = QStringLiteral("DBConnection");
inline const QString KeyServer = QStringLiteral("Server");
inline const QString KeyDatabase = QStringLiteral("Database");
inline const QString KeyUser = QStringLiteral("User");
inline const QString KeyPassword = QStringLiteral("Password"); // obsolete: deleted when found
inline const QString KeyPort = QStringLiteral("Port");
inline const QString KeyEncrypted = QStringLiteral("Encrypted");
inline const QString KeyCAFile = QStringLiteral("CAFile");
inline const QString KeyKeepUntouched = QStringLiteral("KeepUntouched");
inline const QString DefaultDatabase = QStringLiteral("Rudern");
inline const QString DefaultUser = QStringLiteral("merovane");
constexpr int DefaultPort = 5432;
} // namespace DBConnectionIni

class TSportDataModule : public QObject, public TObject {
  Q_OBJECT
public:
  TSportDataModule();
  ~TSportDataModule() override;
  TSportDataModule(const TSportDataModule&) = delete;
  TSportDataModule& operator=(const TSportDataModule&) = delete;

  // ---- splash ------------------------------------------------------------
  // Shows Text on the splash window while the program starts.
  void SplashMessage(const QString& text);
  void SetSplashMessage(const QString& text) { SplashMessage(text); }
  void HideSplashWindow();
  const QString& LastSplashMessage() const { return FLastSplashMessage; }

  // ---- connection --------------------------------------------------------
  // The connection settings in use (from [DBConnection], then those of the
  // last successful connection). Password lives only in memory.
  const TDbConnectionParams& Settings() const { return FSettings; }
  void SetUserInterface(TDbUserInterface* ui) { FUserInterface = ui; } // not owned; nullptr: the default
  TDbUserInterface* UserInterface();
  // The folder of the managed local database (default: in the user's data folder).
  void SetLocalDatabaseRoot(const QString& root) { FLocalRoot = root; }
  QString LocalDatabaseRoot() const;

  // Connects with the stored settings (unless SkipAutoConnect), else shows
  // the login dialog.
  TDBConnectResult Connect(bool skipAutoConnect);
  // One attempt with Params (empty Server: the managed local database).
  // Raises on failure; returns False without a connection when the user
  // declined to create a missing database. OnConnect runs once the
  // connection is open and checked, before event 16.
  bool TryConnect(const TDbConnectionParams& params, const std::function<void()>& onConnect = {});
  // Closes the connection normally (unannouncement, event 17).
  void Disconnect();
  bool Connected() const { return FConnected; }
  bool IsManagedLocal() const { return FSettings.Server.isEmpty(); }
  // Where the open connection actually goes (the socket folder for the
  // managed local database).
  TDbConnectionParams ConnectionParams() const;
  bool CreateDatabase(const TDbConnectionParams& params);
  // Recreates the schema from the initial script in one transaction.
  bool LoadInitialDbBackup();
  QString InitialScriptFileName() const;
  QString GetServerVersion();
  // Restores a backup file (pg_dump's custom format) into the database of
  // Params, replacing its objects, in one transaction (all or nothing).
  // Raises Exception with pg_restore's message when it fails.
  static void RestoreDatabase(const TDbConnectionParams& params, const QString& fileName);

  static QString MainConnectionName() { return QStringLiteral("Merovane"); }
  // The calling thread's connection (see above).
  QSqlDatabase DBConnection() const;

  // ---- SQL helpers (run on the caller's connection) ----------------------
  // Rows affected; -1 and nothing run for an empty statement. Raises.
  int CommitSQL(const TSqlStatement& statement);
  // On Connection; -1 on any error (nothing raised).
  int CommitSQL(const TSqlStatement& statement, const QSqlDatabase& connection) noexcept;
  // The statements in one transaction; the sum of the rows affected. Raises.
  int CommitBatch(const TSqlBatch& batch, const QSqlDatabase& connection = QSqlDatabase());
  // The named field (first field when empty) of the first row; Null for an
  // empty statement or no rows. A missing field raises.
  QVariant GetSQLResultField(const TSqlStatement& statement, const QString& fieldName = QString());
  // The first row; an empty record without rows. Raises.
  QSqlRecord GetSQLResultRow(const TSqlStatement& statement, const QSqlDatabase& connection = QSqlDatabase());
  // The executed query, positioned before its first row. Raises.
  QSqlQuery OpenSQL(const TSqlStatement& statement, const QSqlDatabase& connection = QSqlDatabase());
  // As OpenSQL, but nullptr when it fails.
  std::unique_ptr<QSqlQuery> GetQueryForSQL(const TSqlStatement& statement, const QSqlDatabase& connection = QSqlDatabase());
  // The text of one column of every row. Raises.
  QStringList FetchColumn(const TSqlStatement& statement, int column, const QSqlDatabase& connection = QSqlDatabase());
  // One line "key=value" per row. Raises.
  QStringList FetchAssoc(const TSqlStatement& statement, int keyColumn, int valueColumn,
                         const QSqlDatabase& connection = QSqlDatabase());
  // The value the last identity (sequence) took on the caller's connection.
  int GetLastIdentity(const QSqlDatabase& connection = QSqlDatabase());
  // Copies the rows of Table that match Where (a condition with "?" and its
  // values; empty: every row), leaving identity columns to the database.
  // Returns the key of the last copy, 0 when nothing was copied.
  int CopyRow(const QString& table, const TSqlStatement& where);

  // ---- current event -----------------------------------------------------
  QSqlQueryModel* EventTable() const { return FEventTable; }
  QSqlQueryModel* NationTable() const { return FNationTable; }
  // -1 without connection, 0 without events, else Event_ID of the current row.
  int GetCurrentEventID() const;
  // A column of the current event's row (Null without one).
  QVariant CurrentEventValue(const QString& field) const;
  void SetCurrentEventByID(int id, bool force);
  // Reloads the event table, keeping the current event when it still exists.
  void RefreshEventTable();
  // True when the day lies within the current event's first and last day.
  bool IsDateWithinEvent(const QDate& date) const;
  QString GenerateGlobalPrefix() const;

  // ---- neighbours --------------------------------------------------------
  int NeighborCount() const { return int(FNeighbors.size()); }
  QStringList NeighborNames() const;
  QDateTime NeighborLastSeen(const QString& name) const;
  void AnnounceSelf();
  void UnannounceSelf();
  void OnNeighborEvent(quint32 eventType, const QStringList& params);
  // The 30-second check: forget neighbours silent for more than 120 s, announce.
  void NeighborTimerTick();
  // Forgets neighbours silent for more than 120 s at Now; True when one went.
  bool PruneNeighbors(const QDateTime& now);
  // The name under which this instance announces itself.
  QString InstanceName() const;
  void SetInstanceName(const QString& name) { FInstanceName = name; }

  // ---- other -------------------------------------------------------------
  void SetSportInfo(TSportInfo* info) { FSportInfo = info; }
  TSportInfo* SportInfo() const { return FSportInfo; }
  // The key that authenticates the event bus's lines of this database.
  const QByteArray& BusKey() const { return FBusKey; }
  qint64 PeakMemoryUsage() const { return FPeakMemoryUsage; }
  bool Locked = false;

  static constexpr int NeighborTimeoutSeconds = 120;

private:
  void ReadSettings();
  void WriteSettings();
  TDbConnectionParams Resolve(const TDbConnectionParams& params);
  bool DatabaseMissing(const TDbConnectionParams& effective);
  void AfterConnect(const std::function<void()>& onConnect);
  bool RunInitialScript(const QSqlDatabase& db, bool replaceSchema);
  void EnsureBusKey();
  void OpenTables();
  void CloseTables();
  void DoDisconnect(bool lost);
  void ConnectionLost();
  void TryReconnect();
  void ReadMemoryUsage();
  void CloseSplash();

  TDbConnectionParams FSettings;
  TDbConnectionParams FEffective;
  bool FConnected = false;
  bool FReconnecting = false;
  QString FLocalRoot;
  std::unique_ptr<TManagedLocalDatabase> FLocal;
  TDbUserInterface* FUserInterface = nullptr;
  std::unique_ptr<TDbUserInterface> FDefaultUserInterface;
  QSqlQueryModel* FEventTable = nullptr;
  QSqlQueryModel* FNationTable = nullptr;
  int FCurrentEventRow = -1;
  QMap<QString, QPair<QString, QDateTime>> FNeighbors; // lower-case name -> (name, last announcement)
  QString FInstanceName;
  TSportInfo* FSportInfo = nullptr;
  QByteArray FBusKey;
  qint64 FPeakMemoryUsage = 0;
  QString FLastSplashMessage;
  QPointer<TSportSplashWindow> FSplash;
  QTimer FNapTimer;
  QTimer FMemUsageTimer;
  QTimer FReconnectTimer;
};

extern TSportDataModule* SportDataModule;
