/*
 * Owns the program's database connection and the state that hangs on it: the login settings, the
 * nation and event models, the current event, and the list of neighbouring instances. Connect
 * tries the stored settings and falls back to a login dialog. TryConnect resolves an empty server
 * to a managed local database, offers to create a missing database, and then calls AfterConnect,
 * which checks the schema, reads the event bus key, opens the models and raises the connected
 * event. A lost main connection is reported to the module's own thread, which disconnects and
 * retries on a 2-second timer until TryConnect succeeds. Other threads get their own connection,
 * opened from the last effective parameters, which ParamsLock guards.
 */
#include "SportDataModuleUnit.h"

#include "DBLoginFormUnit.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "FennoriaTools.h"
#include "Logging.h"
#include "ManagedLocalDatabase.h"
#include "MemIniFile.h"
#include "PgClientTools.h"
#include "PgPassFile.h"
#include "SportInfo.h"
#include "SportSplashThreadUnit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QThread>

#include <unistd.h>

TSportDataModule* SportDataModule = nullptr;

namespace {

// Created on first use; C++ makes the initialization of a function-local static thread-safe.
const auto& Logger()
{
  static const auto logger = MvLogger("SportDataModule");
  return logger;
}

const QString BusKeyName = QStringLiteral("EventBus:Key");

// Doubles embedded quotes and encloses the name, so a"b becomes "a""b", which SQL reads as one
// identifier.
QString QuoteIdentifier(const QString& name)
{
  QString n = name;
  n.replace(u'"', QStringLiteral("\"\""));
  return u'"' + n + u'"';
}

// The connection of a thread other than the main one, closed when the
// thread ends.
struct TThreadConnection {
  // Name stays empty on the main thread, because DBConnection hands that thread the main
  // connection. So the destructor removes only connections opened for worker threads.
  QString Name;
  ~TThreadConnection()
  {
    if (!Name.isEmpty())
      Db::RemoveConnection(Name);
  }
};
// One instance per thread, destroyed when its thread ends, which closes that thread's connection.
thread_local TThreadConnection ThreadConnection;

// Guards FEffective, which the main thread writes in TryConnect and worker threads read through
// ConnectionParams.
QMutex ParamsLock;

// Raises a local event; a handler's error is logged here, so that it never
// leaves the module half connected or reaches the event loop.
void RaiseLocal(quint32 code, TObject* sender)
{
  // Without a notifier, local events are silently skipped.
  if (!AppEventNotifier)
    return;
  try {
    AppEventNotifier->RaiseEvent(code, sender);
  } catch (const std::exception& e) {
    LOG4CXX_ERROR(Logger(), "Fehler in einem Empfänger des Ereignisses " << code << ": " << e.what());
  }
}

} // namespace

// ---- user interface ---------------------------------------------------------

TDbUserInterface::~TDbUserInterface() = default;

TDbAnswer TDbUserInterface::Ask(const QString& text)
{
  const auto r = QMessageBox::question(nullptr, QApplication::applicationName(), text,
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  // Closing the box or pressing Escape gives neither Yes nor No, so both count as Cancel.
  return r == QMessageBox::Yes ? TDbAnswer::Yes : r == QMessageBox::No ? TDbAnswer::No : TDbAnswer::Cancel;
}

void TDbUserInterface::ShowError(const QString& text) { QMessageBox::critical(nullptr, QApplication::applicationName(), text); }

void TDbUserInterface::ShowInfo(const QString& text) { QMessageBox::information(nullptr, QApplication::applicationName(), text); }

bool TDbUserInterface::AskAdminLogin(const QString& server, QString& user, QString& password)
{
  bool ok = false;
  // Suggests "postgres" as the user. Cancelling either dialog returns false, though user may
  // already hold the entered name.
  user = QInputDialog::getText(nullptr, QStringLiteral("Datenbank anlegen"),
                               QStringLiteral("Benutzer mit dem Recht, auf %1 Datenbanken anzulegen:")
                                 .arg(server.isEmpty() ? QStringLiteral("dem Server") : server),
                               QLineEdit::Normal, QStringLiteral("postgres"), &ok);
  if (!ok)
    return false;
  password = QInputDialog::getText(nullptr, QStringLiteral("Datenbank anlegen"), QStringLiteral("Passwort:"),
                                   QLineEdit::Password, QString(), &ok);
  return ok;
}

TDBConnectResult TDbUserInterface::ShowLoginDialog(TSportDataModule* module)
{
  TDBLoginForm form(module);
  return form.Execute();
}

// _exit ends the process at once, without running destructors, this module's included.
void TDbUserInterface::Terminate(int exitCode) { ::_exit(exitCode); }

// ---- construction -----------------------------------------------------------

TSportDataModule::TSportDataModule()
{
  // A splash window appears only in a GUI application; under a QCoreApplication it stays null and
  // every splash call does nothing.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    FSplash = new TSportSplashWindow();
    FSplash->show();
  }
  FInstanceName = FennoriaTools::GetComputerName();
  ReadSettings();

  // The handler may be called on any thread. Only the main connection matters, and the queued call
  // runs ConnectionLost on the module's own thread.
  Db::SetConnectionLostHandler([this](const QString& name) {
    if (name == MainConnectionName())
      QMetaObject::invokeMethod(this, [this] { ConnectionLost(); }, Qt::QueuedConnection);
  });

  if (AppEventNotifier) {
    // Pings, announcements and unannouncements from other instances all go to OnNeighborEvent.
    for (quint32 code : {APP_PING, APP_NEIGHBOR_ANNOUNCE, APP_NEIGHBOR_UNANNOUNCE})
      AppEventNotifier->RegisterGlobalHandler(code, TGlobalEventNotifyEvent(this, &TSportDataModule::OnNeighborEvent), this);
    AppEventNotifier->SetActive(true);
  }

  // The neighbour timer starts only after a connect. The memory timer runs from construction on,
  // and the reconnect timer only after a loss.
  FNapTimer.setInterval(30000);
  connect(&FNapTimer, &QTimer::timeout, this, [this] { NeighborTimerTick(); });
  FMemUsageTimer.setInterval(2000);
  connect(&FMemUsageTimer, &QTimer::timeout, this, [this] { ReadMemoryUsage(); });
  FMemUsageTimer.start();
  FReconnectTimer.setInterval(2000);
  connect(&FReconnectTimer, &QTimer::timeout, this, [this] { TryReconnect(); });
}

TSportDataModule::~TSportDataModule()
{
  // Cleared first so that no new loss report can arrive for an object being destroyed.
  Db::SetConnectionLostHandler({});
  if (AppEventNotifier)
    for (quint32 code : {APP_PING, APP_NEIGHBOR_ANNOUNCE, APP_NEIGHBOR_UNANNOUNCE})
      AppEventNotifier->UnRegisterGlobalHandler(code, TGlobalEventNotifyEvent(this, &TSportDataModule::OnNeighborEvent), this);
  FReconnectTimer.stop();
  FNapTimer.stop();
  // Tables are closed before the connection is removed; see CloseTables.
  CloseTables();
  Db::RemoveConnection(MainConnectionName());
  FConnected = false;
  CloseSplash();
  FLocal.reset(); // the server stops when no other instance uses it
}

void TSportDataModule::ReadSettings()
{
  using namespace DBConnectionIni;
  if (!AppIniFile)
    return;
  // An empty server means the managed local database; see Resolve.
  FSettings.Server = AppIniFile->ReadString(Section, KeyServer, QString()).trimmed();
  FSettings.Database = AppIniFile->ReadString(Section, KeyDatabase, DefaultDatabase);
  FSettings.User = AppIniFile->ReadString(Section, KeyUser, DefaultUser);
  FSettings.Port = AppIniFile->ReadInteger(Section, KeyPort, DefaultPort);
  FSettings.Encrypted = AppIniFile->ReadBool(Section, KeyEncrypted, false);
  FSettings.CAFile = AppIniFile->ReadString(Section, KeyCAFile, QString());
  FSettings.Password.clear(); // libpq reads the password file
  // Passwords no longer live in the settings file.
  if (AppIniFile->ValueExists(Section, KeyPassword))
    AppIniFile->DeleteKey(Section, KeyPassword);
}

void TSportDataModule::WriteSettings()
{
  using namespace DBConnectionIni;
  // With the keep flag set, nothing in the settings file is changed.
  if (!AppIniFile || AppIniFile->ReadBool(Section, KeyKeepUntouched, false))
    return;
  // Values that equal the defaults are deleted rather than written, so the file keeps only
  // settings that differ.
  if (FSettings.Server.isEmpty())
    AppIniFile->DeleteKey(Section, KeyServer);
  else
    AppIniFile->WriteString(Section, KeyServer, FSettings.Server);
  AppIniFile->WriteString(Section, KeyDatabase, FSettings.Database);
  AppIniFile->WriteString(Section, KeyUser, FSettings.User);
  if (FSettings.Port == DefaultPort)
    AppIniFile->DeleteKey(Section, KeyPort);
  else
    AppIniFile->WriteInteger(Section, KeyPort, FSettings.Port);
  if (FSettings.Encrypted)
    AppIniFile->WriteBool(Section, KeyEncrypted, true);
  else
    AppIniFile->DeleteKey(Section, KeyEncrypted);
  if (FSettings.CAFile.isEmpty())
    AppIniFile->DeleteKey(Section, KeyCAFile);
  else
    AppIniFile->WriteString(Section, KeyCAFile, FSettings.CAFile);
  // A password is stored only for a remote server and only when one was entered in this session.
  // It goes to the password file, never to the settings file.
  AppIniFile->DeleteKey(Section, KeyPassword);
  if (!FSettings.Server.isEmpty() && !FSettings.Password.isEmpty()) {
    TPgPassFile passFile(FSettings.PassFile);
    if (!passFile.Store(FSettings.Server, FSettings.Port, FSettings.Database, FSettings.User, FSettings.Password))
      LOG4CXX_WARN(Logger(), "Passwortdatei " << passFile.FileName() << " kann nicht geschrieben werden");
  }
}

TDbUserInterface* TSportDataModule::UserInterface()
{
  // An interface set from outside takes precedence; otherwise a default one is made once and
  // reused.
  if (FUserInterface)
    return FUserInterface;
  if (!FDefaultUserInterface)
    FDefaultUserInterface = std::make_unique<TDbUserInterface>();
  return FDefaultUserInterface.get();
}

QString TSportDataModule::LocalDatabaseRoot() const
{
  return FLocalRoot.isEmpty() ? TManagedLocalDatabase::DefaultRoot(AppDataDirectory) : FLocalRoot;
}

// ---- splash -----------------------------------------------------------------

void TSportDataModule::SplashMessage(const QString& text)
{
  FLastSplashMessage = text;
  LOG4CXX_INFO(Logger(), text);
  if (FSplash)
    FSplash->SetSplashMessage(text);
}

void TSportDataModule::HideSplashWindow()
{
  if (FSplash)
    FSplash->hide();
}

void TSportDataModule::CloseSplash()
{
  if (FSplash) {
    delete FSplash.data();
    FSplash.clear();
  }
}

// ---- connection -------------------------------------------------------------

TDBConnectResult TSportDataModule::Connect(bool skipAutoConnect)
{
  if (FSplash)
    SplashMessage(QStringLiteral("Verbinde mit Datenbank"));
  // With skipAutoConnect the stored settings are not tried, and the login dialog opens straight
  // away.
  if (!skipAutoConnect) {
    try {
      TryConnect(FSettings);
    } catch (const Exception& e) {
      LOG4CXX_WARN(Logger(), "Verbindung mit den gespeicherten Einstellungen fehlgeschlagen: " << e.Message());
    }
  }
  TDBConnectResult result = FConnected ? crSuccess : crCancel;
  CloseSplash(); // only the first Connect has a splash window
  // The result is crSuccess only if the stored settings worked; otherwise the dialog decides.
  if (!FConnected)
    result = UserInterface()->ShowLoginDialog(this);
  return result;
}

TDbConnectionParams TSportDataModule::Resolve(const TDbConnectionParams& params)
{
  // A named server is used as given. Only an empty server leads to the local database.
  if (!params.Server.isEmpty())
    return params;
  const QString root = LocalDatabaseRoot();
  // The local database object is rebuilt when the root changes, comparing cleaned paths, so "a/b/"
  // and "a/b" count as equal.
  if (!FLocal || FLocal->Root() != QDir::cleanPath(root))
    FLocal = std::make_unique<TManagedLocalDatabase>(root);
  FLocal->Acquire();
  FLocal->EnsureRunning(); // after a crash of the server
  TDbConnectionParams p = FLocal->Params(params.Database);
  // Keeps the caller's timeout; everything else comes from the local database.
  p.ConnectTimeout = params.ConnectTimeout;
  return p;
}

bool TSportDataModule::DatabaseMissing(const TDbConnectionParams& effective)
{
  // The driver gives no error code for a failed connect: ask the
  // maintenance database whether the regatta database exists.
  const QString name = MainConnectionName() + QStringLiteral("-maintenance");
  // Stays false when the maintenance database cannot be reached, so TryConnect rethrows the
  // original error instead of offering to create anything.
  bool missing = false;
  try {
    TDbConnectionParams m = effective;
    m.Database = QStringLiteral("postgres");
    QSqlDatabase db = Db::OpenConnection(m, name);
    // No row gives an invalid QVariant, which means the database does not exist.
    missing = !Db::SelectValue(db, TSqlStatement(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
                                                 {effective.Database}))
                 .isValid();
  } catch (const EDatabaseError& e) {
    LOG4CXX_DEBUG(Logger(), "Wartungsdatenbank nicht erreichbar: " << e.Message());
  }
  // Removed after success and after failure alike, so the maintenance name never stays registered.
  Db::RemoveConnection(name);
  return missing;
}

bool TSportDataModule::TryConnect(const TDbConnectionParams& params, const std::function<void()>& onConnect)
{
  // Any open connection is closed first, with its unannouncement and disconnected event.
  if (FConnected)
    Disconnect();
  FReconnectTimer.stop();
  for (;;) {
    const TDbConnectionParams effective = Resolve(params);
    try {
      Db::OpenConnection(effective, MainConnectionName());
    } catch (const EDatabaseError&) {
      // The failed connection is removed before a retry, so the name can be opened again.
      Db::RemoveConnection(MainConnectionName());
      // While reconnecting, the user is never asked to create a database. If the database exists,
      // the connect error itself is rethrown.
      if (FReconnecting || !DatabaseMissing(effective))
        throw;
      HideSplashWindow();
      // If the user declines, TryConnect returns false with nothing connected. Once the database
      // is created, the loop resolves and opens again.
      if (!CreateDatabase(params))
        return false;
      continue; // open again
    }
    {
      QMutexLocker lock(&ParamsLock);
      FEffective = effective;
    }
    break;
  }
  // Stores the parameters as requested, with an empty server kept empty, not the resolved local
  // ones, so reconnects and the settings file resolve again.
  FSettings = params;
  FConnected = true;
  AfterConnect(onConnect);
  // Returns FConnected rather than true, because AfterConnect or an event handler may already have
  // disconnected.
  return FConnected;
}

TDbConnectionParams TSportDataModule::ConnectionParams() const
{
  QMutexLocker lock(&ParamsLock);
  return FEffective;
}

void TSportDataModule::AfterConnect(const std::function<void()>& onConnect)
{
  // Settings are written before the schema check, so a login that works is kept even if setting up
  // the schema fails afterwards.
  WriteSettings();
  QSqlDatabase db = DBConnection();

  // The schema check looks in the regatta's own schema for the table Event.
  bool hasSchema = false;
  try {
    // to_regclass gives NULL for a missing table, so the query yields false. A failing check is
    // treated the same as a missing schema.
    hasSchema = Db::SelectValue(db, TSqlStatement(QStringLiteral("SELECT to_regclass(current_schema() || '.event') IS NOT NULL")))
                  .toBool();
  } catch (const EDatabaseError& e) {
    LOG4CXX_ERROR(Logger(), "Schemaprüfung fehlgeschlagen: " << e.Message());
  }
  if (!hasSchema) {
    HideSplashWindow();
    TDbUserInterface* ui = UserInterface();
    const TDbAnswer answer =
      ui->Ask(QStringLiteral("Die Datenbank %1 enthält nicht die notwendigen Daten. Sollen diese jetzt geladen werden? "
                             "Warnung: Dies überschreibt unwiderruflich alle bereits vorhandenen Daten!")
                .arg(FSettings.Database));
    // Anything but Yes, Cancel included, disconnects and ends the program.
    if (answer != TDbAnswer::Yes) {
      DoDisconnect(false);
      ui->ShowError(QStringLiteral("Die Datenbank kann ohne die notwendigen Daten nicht verwendet werden. Das Programm wird beendet"));
      ui->Terminate(1);
      // Stops the remaining steps when the interface's Terminate returns.
      return;
    }
    // Replaces the whole public schema; see RunInitialScript.
    if (!LoadInitialDbBackup()) {
      ui->ShowError(QStringLiteral("Die Datenbank %1 konnte nicht eingerichtet werden. Wenden Sie sich an den Autor für "
                                   "weitere Hilfestellungen")
                      .arg(FSettings.Database));
      DoDisconnect(false);
      ui->Terminate(1);
      return;
    }
    ui->ShowInfo(QStringLiteral("Die Datenbank %1 wurde eingerichtet. Das Programm kann nun verwendet werden.").arg(FSettings.Database));
  }

  try {
    EnsureBusKey();
  } catch (const EDatabaseError& e) {
    // A schema without MetaData is an old one: the level check of the
    // rowing domain patches it and the key follows on the next connect.
    LOG4CXX_WARN(Logger(), "Schlüssel des Ereignisbusses nicht lesbar: " << e.Message());
  }
  try {
    // Failures are logged here; the module stays connected without event data.
    OpenTables();
  } catch (const EDatabaseError& e) {
    LOG4CXX_ERROR(Logger(), "Veranstaltungen nicht lesbar: " << e.Message());
  }

  // The caller's callback runs before the connected event, so handlers of that event see its
  // results.
  if (onConnect)
    onConnect();
  RaiseLocal(APP_DB_CONNECTED, nullptr);
  if (!FConnected)
    return; // a handler of event 16 closed it again
  FNapTimer.start();
  // The first tick announces this instance at once instead of after 30 seconds.
  NeighborTimerTick();
}

bool TSportDataModule::CreateDatabase(const TDbConnectionParams& params)
{
  TDbUserInterface* ui = UserInterface();
  if (ui->Ask(QStringLiteral("Die Datenbank %1 existiert nicht, soll Sie jetzt erstellt werden?").arg(params.Database)) !=
      TDbAnswer::Yes)
    return false;
  // The name is checked only after the user agrees. An empty name or one containing NUL raises
  // instead of building the statement.
  if (params.Database.isEmpty() || params.Database.contains(QChar(0)))
    throw EDatabaseError(QStringLiteral("Ungültiger Datenbankname"));

  // Resolving gives the everyday login, which for an empty server is the local database's own. Its
  // user becomes the owner of the new database.
  const TDbConnectionParams everyday = Resolve(params);
  const QString sql = QStringLiteral("CREATE DATABASE %1 WITH OWNER %2 ENCODING 'UTF8' LOCALE_PROVIDER icu "
                                     "ICU_LOCALE 'de-DE' LOCALE 'C.UTF-8' TEMPLATE template0")
                        .arg(QuoteIdentifier(params.Database), QuoteIdentifier(everyday.User));
  const QString maintenance = MainConnectionName() + QStringLiteral("-create");
  // Always connects to the database "postgres", because the new one does not exist yet.
  auto createAs = [&](const TDbConnectionParams& login) {
    TDbConnectionParams m = login;
    m.Database = QStringLiteral("postgres");
    QSqlDatabase db = Db::OpenConnection(m, maintenance);
    Db::Exec(db, TSqlStatement(sql)); // CREATE DATABASE refuses a transaction
  };
  try {
    try {
      createAs(everyday);
    } catch (const EDatabaseError& e) {
      Db::RemoveConnection(maintenance);
      // SQLSTATE 42501 means insufficient privilege. Any other error propagates unchanged.
      if (e.SqlState() != QLatin1String("42501"))
        throw;
      // The everyday role may not create databases: ask for a login that may.
      TDbConnectionParams admin = everyday;
      // The admin login keeps server, port and the rest of the everyday parameters; only user and
      // password change.
      if (!ui->AskAdminLogin(params.Server, admin.User, admin.Password))
        return false;
      createAs(admin);
    }
  } catch (...) {
    // Any failure, a second attempt included, removes the maintenance connection before
    // propagating.
    Db::RemoveConnection(maintenance);
    throw;
  }
  Db::RemoveConnection(maintenance);

  // Fill it as the everyday role, which then owns every table.
  const QString fill = MainConnectionName() + QStringLiteral("-fill");
  bool ok = false;
  try {
    QSqlDatabase db = Db::OpenConnection(everyday, fill);
    // replaceSchema is false because a freshly created database has no schema to drop.
    ok = RunInitialScript(db, false);
  } catch (const Exception& e) {
    LOG4CXX_ERROR(Logger(), "Neue Datenbank nicht gefüllt: " << e.Message());
  }
  Db::RemoveConnection(fill);
  // A created but empty database raises, so TryConnect's caller sees an error rather than a half
  // set-up database.
  if (!ok)
    throw EDatabaseError(QStringLiteral("Die Datenbank %1 wurde angelegt, aber nicht eingerichtet").arg(params.Database));
  return true;
}

QString TSportDataModule::InitialScriptFileName() const
{
  return AppDirectory + QStringLiteral("Data/SQL/create_database.sql");
}

bool TSportDataModule::RunInitialScript(const QSqlDatabase& db, bool replaceSchema)
{
  QFile f(InitialScriptFileName());
  if (!f.open(QIODevice::ReadOnly)) {
    LOG4CXX_ERROR(Logger(), "Datei " << f.fileName() << " mit den initialen Daten fehlt");
    return false;
  }
  // The script is read as UTF-8 and sent as one statement text.
  const QString script = QString::fromUtf8(f.readAll());
  try {
    // All steps run on one transaction, which only Commit ends.
    TDbTransaction tx(db);
    if (replaceSchema) {
      // Drops the public schema and everything in it; this is what makes loading the initial data
      // overwrite existing data.
      Db::Exec(db, TSqlStatement(QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE")));
      Db::Exec(db, TSqlStatement(QStringLiteral("CREATE SCHEMA public")));
    }
    // The extension is created before the script, which may then use the citext type.
    Db::Exec(db, TSqlStatement(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")));
    Db::Exec(db, TSqlStatement(script)); // the whole script in one go: no values, several statements
    tx.Commit();
  } catch (const EDatabaseError& e) {
    LOG4CXX_ERROR(Logger(), "Initiales Skript fehlgeschlagen: " << e.Message());
    return false;
  }
  return true;
}

bool TSportDataModule::LoadInitialDbBackup()
{
  // The missing file is reported to the user here; RunInitialScript would only log it.
  if (!QFile::exists(InitialScriptFileName())) {
    UserInterface()->ShowError(
      QStringLiteral("Die Datei '%1' mit den initialen Daten existiert nicht. Laden Sie die Anwendung erneut aus dem "
                     "Internet und stellen Sie die sicher, dass die Datei vorhanden ist.")
        .arg(InitialScriptFileName()));
    return false;
  }
  return RunInitialScript(DBConnection(), true);
}

QString TSportDataModule::GetServerVersion()
{
  if (!FConnected)
    return QString();
  // Gives an empty string when not connected, without touching the database.
  return Db::SelectValue(DBConnection(), TSqlStatement(QStringLiteral("SHOW server_version"))).toString();
}

void TSportDataModule::RestoreDatabase(const TDbConnectionParams& params, const QString& fileName)
{
  if (!QFile::exists(fileName))
    throw Exception(QStringLiteral("Die Sicherungsdatei %1 existiert nicht").arg(fileName));
  try {
    PgClient::RestoreDatabase(params, fileName);
  } catch (const EDatabaseError& e) {
    // Database errors are rewrapped so the message names the database being restored.
    throw Exception(QStringLiteral("Die Datenbank %1 konnte nicht wiederhergestellt werden: %2").arg(params.Database, e.Message()));
  }
}

void TSportDataModule::EnsureBusKey()
{
  // One key per database; two workstations connecting at once agree on the
  // one that was stored first.
  const QByteArray fresh = [] {
    // 32 random bytes filled as 8 32-bit words, giving 64 hex characters.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toHex();
  }();
  QSqlDatabase db = DBConnection();
  // The insert does nothing when the key exists, and the select reads whatever was stored first.
  // So concurrent connects all end with the same key.
  Db::Exec(db, TSqlStatement(QStringLiteral("INSERT INTO MetaData (MetaData_Key, MetaData_Value) VALUES (?, ?) "
                                            "ON CONFLICT (MetaData_Key) DO NOTHING"),
                             {BusKeyName, QString::fromLatin1(fresh)}));
  FBusKey = Db::SelectValue(db, TSqlStatement(QStringLiteral("SELECT MetaData_Value FROM MetaData WHERE MetaData_Key = ?"),
                                              {BusKeyName}))
              .toString()
              .toLatin1();
  // The notifier signs bus traffic with the key read from the database, not the freshly made one.
  if (AppEventNotifier)
    AppEventNotifier->SetAuthenticationKey(FBusKey);
}

namespace {
// A query the models can scroll (Db::Exec gives forward-only ones).
QSqlQuery ScrollableQuery(const QSqlDatabase& db, const QString& sql)
{
  // A QSqlQuery is not forward-only unless set so, and the models need that to scroll.
  QSqlQuery q(db);
  if (!q.exec(sql))
    throw EDatabaseError(q.lastError().text(), Db::SqlState(q.lastError()), sql);
  return q;
}
} // namespace

void TSportDataModule::OpenTables()
{
  QSqlDatabase db = DBConnection();
  // Made once and parented to the module, so reconnects reuse the same models and views keep their
  // pointers.
  if (!FNationTable)
    FNationTable = new QSqlQueryModel(this);
  if (!FEventTable)
    FEventTable = new QSqlQueryModel(this);
  try {
    FNationTable->setQuery(ScrollableQuery(db, QStringLiteral("SELECT Nation_ID, Nation_IOC_Code || ', ' || Nation_Name AS NationCaption, "
                                                              "Nation_IOC_Code FROM Nation ORDER BY Nation_IOC_Code")));
    // All rows are fetched, so rowCount is the full count and row indexes stay valid.
    while (FNationTable->canFetchMore())
      FNationTable->fetchMore();
  } catch (const EDatabaseError& e) {
    LOG4CXX_WARN(Logger(), "Nationen nicht lesbar: " << e.Message());
  }
  // With row -1, GetCurrentEventID gives 0, so the refresh selects the first event unless one has
  // Event_ID 0.
  FCurrentEventRow = -1;
  RefreshEventTable();
}

void TSportDataModule::CloseTables()
{
  // Not clear(): that leaves the models with a result of the connection's
  // driver, which goes with the connection.
  if (FEventTable)
    FEventTable->setQuery(QSqlQuery(QString(), QSqlDatabase()));
  if (FNationTable)
    FNationTable->setQuery(QSqlQuery(QString(), QSqlDatabase()));
  FCurrentEventRow = -1;
}

void TSportDataModule::RefreshEventTable()
{
  if (!FConnected || !FEventTable)
    return;
  // Read before the query is replaced, because the old row index means nothing afterwards.
  const int current = GetCurrentEventID();
  FEventTable->setQuery(ScrollableQuery(DBConnection(), QStringLiteral("SELECT * FROM Event ORDER BY Event_ID")));
  while (FEventTable->canFetchMore())
    FEventTable->fetchMore();
  // The first row is the fallback and a row with the remembered ID replaces it; an empty table
  // gives -1.
  FCurrentEventRow = FEventTable->rowCount() > 0 ? 0 : -1;
  for (int row = 0; row < FEventTable->rowCount(); ++row)
    if (FEventTable->record(row).value(QStringLiteral("Event_ID")).toInt() == current)
      FCurrentEventRow = row;
}

void TSportDataModule::Disconnect()
{
  // Also stops reconnect attempts that are still running after a loss, even when already
  // disconnected.
  FReconnectTimer.stop();
  if (FConnected)
    DoDisconnect(false);
}

void TSportDataModule::DoDisconnect(bool lost)
{
  // After a loss the neighbours are only forgotten, without an unannouncement to the others.
  if (!lost)
    UnannounceSelf();
  else
    FNeighbors.clear();
  FNapTimer.stop();
  CloseTables();
  Db::RemoveConnection(MainConnectionName());
  FConnected = false;
  // Disconnected is always raised; after a loss, connection-lost follows it.
  RaiseLocal(APP_DB_DISCONNECTED, nullptr);
  if (lost)
    RaiseLocal(APP_DB_CONNECTION_LOST, nullptr);
}

void TSportDataModule::ConnectionLost()
{
  // Several loss reports for the same connection lead to a single disconnect.
  if (!FConnected)
    return;
  LOG4CXX_ERROR(Logger(), "Verbindung zur Datenbank verloren");
  DoDisconnect(true);
  FReconnectTimer.start();
}

void TSportDataModule::TryReconnect()
{
  // Keeps TryConnect from asking to create a database while retrying in the background.
  FReconnecting = true;
  try {
    TryConnect(FSettings);
  } catch (const Exception& e) {
    LOG4CXX_DEBUG(Logger(), "Neue Verbindung noch nicht möglich: " << e.Message());
  }
  FReconnecting = false;
  // TryConnect stopped the timer, so it is restarted after every failed attempt.
  if (FConnected)
    FReconnectTimer.stop();
  else
    FReconnectTimer.start();
}

QSqlDatabase TSportDataModule::DBConnection() const
{
  // A Qt connection may be used only in the thread that created it. The main thread gets the main
  // connection without reopening it.
  if (QThread::currentThread() == thread())
    return QSqlDatabase::database(MainConnectionName(), false);
  if (ThreadConnection.Name.isEmpty())
    ThreadConnection.Name = MainConnectionName() + QStringLiteral("-thread-%1").arg(quintptr(QThread::currentThreadId()));
  if (QSqlDatabase::contains(ThreadConnection.Name)) {
    QSqlDatabase db = QSqlDatabase::database(ThreadConnection.Name, false);
    // A closed connection falls through and is reopened under the same name.
    if (db.isOpen())
      return db;
  }
  const TDbConnectionParams params = ConnectionParams();
  // 08003 is the SQLSTATE for a connection that does not exist; it is raised while no connect has
  // succeeded yet.
  if (params.Database.isEmpty())
    throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank"), QStringLiteral("08003"));
  return Db::OpenConnection(params, ThreadConnection.Name);
}

// ---- SQL helpers ------------------------------------------------------------

namespace {
QSqlDatabase Pick(const TSportDataModule* m, const QSqlDatabase& connection)
{
  // A default-constructed QSqlDatabase is invalid, so passing none selects the calling thread's
  // connection.
  return connection.isValid() ? connection : m->DBConnection();
}
} // namespace

int TSportDataModule::CommitSQL(const TSqlStatement& statement)
{
  // An empty statement gives -1 without touching the database.
  if (statement.IsEmpty())
    return -1;
  return Db::ExecRowsAffected(DBConnection(), statement);
}

int TSportDataModule::CommitSQL(const TSqlStatement& statement, const QSqlDatabase& connection) noexcept
{
  try {
    // Unlike the others, this overload never falls back to the module's connection. An invalid
    // connection or any std::exception gives -1, logged only at debug level.
    if (statement.IsEmpty() || !connection.isValid())
      return -1;
    return Db::ExecRowsAffected(connection, statement);
  } catch (const std::exception& e) {
    LOG4CXX_DEBUG(Logger(), "CommitSQL: " << e.what());
    return -1;
  }
}

int TSportDataModule::CommitBatch(const TSqlBatch& batch, const QSqlDatabase& connection)
{
  return Db::ExecBatch(Pick(this, connection), batch);
}

QVariant TSportDataModule::GetSQLResultField(const TSqlStatement& statement, const QString& fieldName)
{
  if (statement.IsEmpty())
    return QVariant();
  QSqlQuery q = Db::Exec(DBConnection(), statement);
  // No row, or a row without columns, gives an invalid QVariant.
  if (!q.next() || q.record().count() == 0)
    return QVariant();
  if (fieldName.isEmpty())
    return q.value(0);
  const int index = q.record().indexOf(fieldName);
  // An empty field name takes the first column; a name not in the result raises.
  if (index < 0)
    throw EDatabaseError(QStringLiteral("Feld '%1' nicht gefunden").arg(fieldName), QString(), statement.Sql);
  return q.value(index);
}

QSqlRecord TSportDataModule::GetSQLResultRow(const TSqlStatement& statement, const QSqlDatabase& connection)
{
  return Db::SelectRow(Pick(this, connection), statement);
}

QSqlQuery TSportDataModule::OpenSQL(const TSqlStatement& statement, const QSqlDatabase& connection)
{
  return Db::Exec(Pick(this, connection), statement);
}

std::unique_ptr<QSqlQuery> TSportDataModule::GetQueryForSQL(const TSqlStatement& statement, const QSqlDatabase& connection)
{
  try {
    // Errors are logged and give nullptr instead of propagating.
    return std::make_unique<QSqlQuery>(Db::Exec(Pick(this, connection), statement));
  } catch (const Exception& e) {
    LOG4CXX_DEBUG(Logger(), "GetQueryForSQL: " << e.Message());
    return nullptr;
  }
}

QStringList TSportDataModule::FetchColumn(const TSqlStatement& statement, int column, const QSqlDatabase& connection)
{
  return Db::SelectColumn(Pick(this, connection), statement, column);
}

QStringList TSportDataModule::FetchAssoc(const TSqlStatement& statement, int keyColumn, int valueColumn,
                                         const QSqlDatabase& connection)
{
  QSqlQuery q = Db::Exec(Pick(this, connection), statement);
  QStringList result;
  // Each row becomes "key=value"; a row (3, "GER") gives "3=GER".
  while (q.next())
    result << q.value(keyColumn).toString() + u'=' + q.value(valueColumn).toString();
  return result;
}

int TSportDataModule::GetLastIdentity(const QSqlDatabase& connection)
{
  // lastval() reads the last sequence value of this session, so it must run on the connection that
  // did the insert.
  return Db::SelectValue(Pick(this, connection), TSqlStatement(QStringLiteral("SELECT lastval()"))).toInt();
}

int TSportDataModule::CopyRow(const QString& table, const TSqlStatement& where)
{
  QSqlDatabase db = DBConnection();
  // The table must be one of the schema's; its name then comes from the catalog.
  const QString name = Db::SelectValue(db, TSqlStatement(QStringLiteral(
                                                           "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                           "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND c.relname = lower(?)"),
                                                         {table}))
                         .toString();
  if (name.isEmpty())
    throw EDatabaseError(QStringLiteral("Tabelle %1 existiert nicht").arg(table));
  QStringList columns;
  QString identity;
  QSqlQuery q = Db::Exec(db, TSqlStatement(QStringLiteral("SELECT column_name, is_identity, column_default FROM information_schema.columns "
                                                          "WHERE table_schema = current_schema() AND table_name = ? "
                                                          "ORDER BY ordinal_position"),
                                           {name}));
  while (q.next()) {
    // Identity columns and columns filled by nextval are left out, so the copy gets a new key.
    const bool isIdentity = q.value(1).toString() == QLatin1String("YES") ||
                            q.value(2).toString().startsWith(QLatin1String("nextval("));
    if (isIdentity) {
      // Only the first such column is returned by RETURNING.
      if (identity.isEmpty())
        identity = QuoteIdentifier(q.value(0).toString());
    } else {
      columns << QuoteIdentifier(q.value(0).toString());
    }
  }
  const QString list = columns.join(u',');
  // For columns "a" and "b" of table t this gives INSERT INTO "t" ("a","b") SELECT "a","b" FROM
  // "t".
  QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %1").arg(QuoteIdentifier(name), list);
  if (!where.IsEmpty())
    sql += QStringLiteral(" WHERE ") + where.Sql;
  if (!identity.isEmpty())
    sql += QStringLiteral(" RETURNING ") + identity;
  // The WHERE text is appended as given, and its values are bound with it.
  QSqlQuery ins = Db::Exec(db, TSqlStatement(sql, where.Values));
  int last = 0;
  // Several copied rows return only the last key. No row, or a table without an identity column,
  // gives 0.
  while (ins.next())
    last = ins.value(0).toInt();
  return last;
}

// ---- current event ----------------------------------------------------------

int TSportDataModule::GetCurrentEventID() const
{
  if (!FConnected)
    return -1;
  // -1 means not connected, 0 means connected but no valid event row.
  if (!FEventTable || FCurrentEventRow < 0 || FCurrentEventRow >= FEventTable->rowCount())
    return 0;
  return FEventTable->record(FCurrentEventRow).value(QStringLiteral("Event_ID")).toInt();
}

QVariant TSportDataModule::CurrentEventValue(const QString& field) const
{
  if (!FConnected || !FEventTable || FCurrentEventRow < 0 || FCurrentEventRow >= FEventTable->rowCount())
    return QVariant();
  return FEventTable->record(FCurrentEventRow).value(field);
}

void TSportDataModule::SetCurrentEventByID(int id, bool force)
{
  if (!FConnected || !FEventTable || FEventTable->rowCount() == 0)
    return;
  // Without force, choosing the current event again does nothing. With force, the prefix is set
  // and the announcements are sent again.
  if (id == GetCurrentEventID() && !force)
    return;
  UnannounceSelf(); // still under the old prefix
  int row = -1;
  for (int r = 0; r < FEventTable->rowCount() && row < 0; ++r)
    if (FEventTable->record(r).value(QStringLiteral("Event_ID")).toInt() == id)
      row = r;
  if (row < 0) {
    // An unknown ID falls back to the event whose start and end dates include today, bounds
    // included.
    const QDate today = QDate::currentDate();
    for (int r = 0; r < FEventTable->rowCount() && row < 0; ++r) {
      const QSqlRecord rec = FEventTable->record(r);
      if (rec.value(QStringLiteral("Event_StartDate")).toDate() <= today && today <= rec.value(QStringLiteral("Event_EndDate")).toDate())
        row = r;
    }
  }
  // Last resort is the last row, which has the highest Event_ID because of the query's ORDER BY.
  if (row < 0)
    row = FEventTable->rowCount() - 1;
  FCurrentEventRow = row;
  if (AppEventNotifier)
    AppEventNotifier->SetGlobalPrefix(GenerateGlobalPrefix());
  RaiseLocal(APP_EVENT_CHANGED, this);
  AnnounceSelf(); // under the new prefix
}

bool TSportDataModule::IsDateWithinEvent(const QDate& date) const
{
  if (!FConnected || !FEventTable || FCurrentEventRow < 0 || FCurrentEventRow >= FEventTable->rowCount())
    return false;
  const QSqlRecord rec = FEventTable->record(FCurrentEventRow);
  const QDate first = rec.value(QStringLiteral("Event_StartDate")).toDate();
  const QDate last = rec.value(QStringLiteral("Event_EndDate")).toDate();
  // Both dates must be valid, and both bounds count as inside.
  return first.isValid() && last.isValid() && first <= date && date <= last;
}

QString TSportDataModule::GenerateGlobalPrefix() const { return CurrentEventValue(QStringLiteral("Event_UUID")).toString(); }

// ---- neighbours -------------------------------------------------------------

QString TSportDataModule::InstanceName() const { return FInstanceName; }

QStringList TSportDataModule::NeighborNames() const
{
  QStringList names;
  for (const auto& n : FNeighbors)
    names << n.first;
  return names;
}

QDateTime TSportDataModule::NeighborLastSeen(const QString& name) const
{
  // Names are keyed in lower case; an unknown name gives an invalid QDateTime.
  return FNeighbors.value(name.toLower()).second;
}

void TSportDataModule::AnnounceSelf()
{
  if (!AppEventNotifier)
    return;
  // Without sport info the code is sent empty.
  const QString code = FSportInfo ? FSportInfo->GetCode() : QString();
  try {
    AppEventNotifier->RaiseGlobalEvent(APP_NEIGHBOR_ANNOUNCE, {InstanceName(), code}, 0, nullptr);
  } catch (const std::exception& e) {
    LOG4CXX_ERROR(Logger(), "Fehler beim Ankündigen: " << e.what());
  }
}

void TSportDataModule::UnannounceSelf()
{
  // The list is cleared even without a notifier, because the old neighbours belong to the old
  // prefix.
  FNeighbors.clear();
  if (!AppEventNotifier)
    return;
  const QString code = FSportInfo ? FSportInfo->GetCode() : QString();
  try {
    AppEventNotifier->RaiseGlobalEvent(APP_NEIGHBOR_UNANNOUNCE, {InstanceName(), code}, 0, nullptr);
  } catch (const std::exception& e) {
    LOG4CXX_ERROR(Logger(), "Fehler beim Ankündigen: " << e.what());
  }
}

void TSportDataModule::OnNeighborEvent(quint32 eventType, const QStringList& params)
{
  if (params.isEmpty())
    return;
  const QString name = params.at(0);
  if (eventType == APP_NEIGHBOR_ANNOUNCE) {
    // Each announcement refreshes the last-seen time and raises the changed event, even for a name
    // already known.
    FNeighbors.insert(name.toLower(), qMakePair(name, QDateTime::currentDateTime()));
    RaiseLocal(APP_NEIGHBORS_CHANGED, this);
  } else if (eventType == APP_NEIGHBOR_UNANNOUNCE) {
    // An unannouncement raises the changed event only when the name was actually listed.
    if (FNeighbors.remove(name.toLower()) > 0)
      RaiseLocal(APP_NEIGHBORS_CHANGED, this);
  } else if (eventType == APP_PING) {
    // A ping is answered with this instance's own announcement.
    AnnounceSelf();
  }
}

bool TSportDataModule::PruneNeighbors(const QDateTime& now)
{
  bool removed = false;
  for (auto it = FNeighbors.begin(); it != FNeighbors.end();) {
    const QDateTime seen = it->second;
    // Removes neighbours never seen or seen more than NeighborTimeoutSeconds before now; the
    // 30-second announcements keep live ones fresh.
    if (!seen.isValid() || seen.secsTo(now) > NeighborTimeoutSeconds) {
      it = FNeighbors.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  return removed;
}

void TSportDataModule::NeighborTimerTick()
{
  if (PruneNeighbors(QDateTime::currentDateTime()))
    RaiseLocal(APP_NEIGHBORS_CHANGED, nullptr);
  // Announcing on every tick keeps this instance on the others' lists.
  AnnounceSelf();
}

void TSportDataModule::ReadMemoryUsage()
{
  // Linux only: without /proc the value stays unchanged.
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly))
    return;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmPeak:")) {
      // The VmPeak line is in kB: "VmPeak:   123456 kB" gives "123456", times 1024 is 126418944
      // bytes. Unparsable text gives 0.
      FPeakMemoryUsage = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
      break;
    }
}
