// The database module against real servers: connecting with the stored
// settings, the missing database and the missing schema, the roles, the
// password file, the current event, the SQL helpers on several threads, the
// bus key, neighbours, and a server restart under a connected module.
#include "DbTestFixture.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "ManagedLocalDatabase.h"
#include "MemIniFile.h"
#include "PgPassFile.h"
#include "PgClientTools.h"
#include "SportDataModuleUnit.h"

#include <QCoreApplication>
#include <QApplication>
#include <QWidget>
#include <QFile>
#include <QProcess>
#include <QSqlQueryModel>
#include <csignal>
#include <thread>

using namespace DbTest;

namespace {

// Counts the local events the module raises.
class TEventCounter {
public:
  // Registers one handler per listed code with this as owner. Each call increments Counts for its
  // code and remembers the sender, so only events raised after construction are counted.
  TEventCounter()
  {
    for (quint32 code : {APP_DB_CONNECTED, APP_DB_DISCONNECTED, APP_DB_CONNECTION_LOST, APP_EVENT_CHANGED, APP_NEIGHBORS_CHANGED})
      AppEventNotifier->RegisterHandler(code, TNotifyEvent::FromFunction([this, code](TObject* s) {
                                          Counts[code]++;
                                          LastSender[code] = s;
                                        }),
                                        this);
  }
  // Unregisters by owner, so no handler is left pointing at a destroyed counter.
  ~TEventCounter()
  {
    for (quint32 code : {APP_DB_CONNECTED, APP_DB_DISCONNECTED, APP_DB_CONNECTION_LOST, APP_EVENT_CHANGED, APP_NEIGHBORS_CHANGED})
      AppEventNotifier->UnRegisterHandler(code, this);
  }
  // QHash::operator[] inserts 0 for an unseen code, so checks of events never raised read 0.
  QHash<quint32, int> Counts;
  QHash<quint32, TObject*> LastSender;
};

// Each test gets a new global SportDataModule wired to the recording user interface Ui; databases
// named through NewName are dropped in TearDown.
class TModuleTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    SportDataModule = new TSportDataModule();
    SportDataModule->SetUserInterface(&Ui);
    SportDataModule->SetLocalDatabaseRoot(Env.DataDirectory() + "never-used");
  }
  void TearDown() override
  {
    // The module is deleted before the databases it used are dropped.
    delete SportDataModule;
    SportDataModule = nullptr;
    for (const QString& db : Dropped)
      DropDatabase(db);
  }
  QString NewName(const char* tag)
  {
    // The process ID keeps parallel runs apart, e.g. pid 4711 and tag "stored" give
    // mv_4711_stored. A database left by an earlier run is dropped first.
    const QString name = QStringLiteral("mv_%1_%2").arg(QCoreApplication::applicationPid()).arg(tag);
    DropDatabase(name);
    Dropped << name;
    return name;
  }
  TModuleEnvironment Env;
  TTestUserInterface Ui;
  QStringList Dropped;
};

} // namespace

TEST_F(TModuleTest, StoredSettingsConnectWithoutDialogAndAreWrittenBack)
{
  const QString name = NewName("stored");
  CloneSchema(name);
  const TDbConnectionParams p = ServerParams(name);
  // Settings as a previous start would have stored them, including a password entry in an old
  // enciphered form.
  AppIniFile->WriteString(DBConnectionIni::Section, DBConnectionIni::KeyServer, p.Server);
  AppIniFile->WriteString(DBConnectionIni::Section, DBConnectionIni::KeyDatabase, name);
  AppIniFile->WriteString(DBConnectionIni::Section, DBConnectionIni::KeyUser, p.User);
  AppIniFile->WriteInteger(DBConnectionIni::Section, DBConnectionIni::KeyPort, p.Port);
  AppIniFile->WriteString(DBConnectionIni::Section, DBConnectionIni::KeyPassword, "T2xkQ2lwaGVy"); // an old enciphered one
  // A new module is built after the settings are written; constructing it alone already removes
  // the stored password entry.
  delete SportDataModule;
  SportDataModule = new TSportDataModule();
  SportDataModule->SetUserInterface(&Ui);
  EXPECT_FALSE(AppIniFile->ValueExists(DBConnectionIni::Section, DBConnectionIni::KeyPassword));

  TEventCounter events;
  // With working stored settings, Connect needs neither the login dialog nor a question and raises
  // exactly one connected event.
  EXPECT_EQ(SportDataModule->Connect(false), crSuccess);
  EXPECT_EQ(Ui.LoginDialogs, 0);
  EXPECT_TRUE(Ui.Questions.isEmpty());
  EXPECT_EQ(events.Counts[APP_DB_CONNECTED], 1);
  // The port is written back; neither an encryption flag nor a password is.
  EXPECT_EQ(AppIniFile->ReadInteger(DBConnectionIni::Section, DBConnectionIni::KeyPort, 0), p.Port);
  EXPECT_FALSE(AppIniFile->ValueExists(DBConnectionIni::Section, DBConnectionIni::KeyEncrypted));
  EXPECT_FALSE(AppIniFile->ValueExists(DBConnectionIni::Section, DBConnectionIni::KeyPassword));
  // Connecting also loads the nation table.
  EXPECT_FALSE(SportDataModule->NationTable()->rowCount() == 0);

  // A deliberate disconnect counts as disconnected, not as a lost connection, and sets the current
  // event to -1.
  SportDataModule->Disconnect();
  EXPECT_EQ(events.Counts[APP_DB_DISCONNECTED], 1);
  EXPECT_EQ(events.Counts[APP_DB_CONNECTION_LOST], 0);
  EXPECT_EQ(SportDataModule->GetCurrentEventID(), -1);

  // Settings that do not connect lead to the login dialog.
  AppIniFile->WriteString(DBConnectionIni::Section, DBConnectionIni::KeyDatabase, "mv_does_not_exist_here");
  delete SportDataModule;
  SportDataModule = new TSportDataModule();
  SportDataModule->SetUserInterface(&Ui);
  Ui.LoginResult = crSkip;
  EXPECT_EQ(SportDataModule->Connect(false), crSkip);
  EXPECT_EQ(Ui.LoginDialogs, 1);
  ASSERT_EQ(Ui.Questions.size(), 1);
  EXPECT_TRUE(Ui.Questions[0].startsWith("Die Datenbank mv_does_not_exist_here existiert nicht")) << Ui.Questions[0].toStdString();
}

TEST_F(TModuleTest, KeepUntouchedLeavesTheSettingsAlone)
{
  const QString name = NewName("keep");
  CloneSchema(name);
  // With KeepUntouched set, connecting must leave every line of the settings file as it was.
  AppIniFile->WriteBool(DBConnectionIni::Section, DBConnectionIni::KeyKeepUntouched, true);
  const QStringList before = AppIniFile->GetStrings();
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(name)));
  EXPECT_EQ(AppIniFile->GetStrings(), before);
}

TEST_F(TModuleTest, MissingDatabaseIsCreatedWithTheSchemaAtTheCurrentLevel)
{
  const QString name = NewName("created");
  // Answering No to creating the missing database leaves the module unconnected.
  Ui.Answers = {TDbAnswer::No};
  EXPECT_FALSE(SportDataModule->TryConnect(ServerParams(name)));
  EXPECT_FALSE(SportDataModule->Connected());

  TEventCounter events;
  // Answering Yes creates the database with the schema at patch level 3.24, an ICU locale de-DE
  // and the master data, such as the nation GER and more than five boat classes.
  Ui.Answers = {TDbAnswer::Yes};
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(name)));
  EXPECT_EQ(events.Counts[APP_DB_CONNECTED], 1);
  EXPECT_EQ(SportDataModule->GetSQLResultField(TSqlStatement("SELECT MetaData_Value FROM MetaData WHERE MetaData_Key = ?", {"PatchLevel"})),
            QVariant("3.24"));
  EXPECT_EQ(SportDataModule->GetSQLResultField(TSqlStatement("SELECT datlocprovider::text || ':' || daticulocale FROM pg_database WHERE datname = current_database()")).toString(),
            "i:de-DE");
  EXPECT_EQ(SportDataModule->GetSQLResultField(TSqlStatement("SELECT COUNT(*) FROM Nation WHERE Nation_IOC_Code = 'GER'")).toInt(), 1);
  EXPECT_GT(SportDataModule->GetSQLResultField(TSqlStatement("SELECT COUNT(*) FROM BoatClass")).toInt(), 5);
}

TEST_F(TModuleTest, EverydayRoleOwnsTheDatabaseCreatedWithAnAdminLogin)
{
  const QString name = NewName("owned");
  // The role may log in but may not create databases, so creating one needs an admin login.
  AdminExec("DROP ROLE IF EXISTS mv_everyday");
  AdminExec("CREATE ROLE mv_everyday LOGIN NOCREATEDB");
  TDbConnectionParams p = ServerParams(name);
  p.User = "mv_everyday";

  Ui.Answers = {TDbAnswer::Yes};
  // With no admin user given, TryConnect fails after the one question.
  EXPECT_FALSE(SportDataModule->TryConnect(p)) << "declining the admin login creates nothing";
  ASSERT_EQ(Ui.Questions.size(), 1);

  Ui.Answers = {TDbAnswer::Yes};
  // The fixture's server user serves as the admin login, yet the database and its tables end up
  // owned by the everyday role.
  Ui.AdminUser = ServerParams().User;
  ASSERT_TRUE(SportDataModule->TryConnect(p));
  EXPECT_EQ(SportDataModule->GetSQLResultField(TSqlStatement("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()")).toString(),
            "mv_everyday");
  EXPECT_EQ(SportDataModule->GetSQLResultField(TSqlStatement("SELECT tableowner FROM pg_tables WHERE tablename = 'event'")).toString(),
            "mv_everyday");
  // The everyday role may change the schema (patches, restore).
  EXPECT_EQ(SportDataModule->CommitSQL(TSqlStatement("CREATE TABLE patched (x int)")), 0);
  // The database is dropped before the role, which owns it.
  SportDataModule->Disconnect();
  DropDatabase(name);
  AdminExec("DROP ROLE IF EXISTS mv_everyday");
}

TEST_F(TModuleTest, DatabaseWithoutSchemaAsksBeforeOverwriting)
{
  const QString name = NewName("empty");
  CreateEmptyDatabase(name);
  // No: the program ends.
  Ui.Answers = {TDbAnswer::No};
  SportDataModule->TryConnect(ServerParams(name));
  EXPECT_EQ(Ui.TerminatedWith, 1);
  ASSERT_FALSE(Ui.Errors.isEmpty());
  EXPECT_EQ(Ui.Errors.last(), "Die Datenbank kann ohne die notwendigen Daten nicht verwendet werden. Das Programm wird beendet");
  EXPECT_FALSE(SportDataModule->Connected());

  // Yes: the schema is created; an unrelated old table goes with the old schema.
  Ui.TerminatedWith = -1;
  {
    // The scope closes the handle before RemoveConnection, since Qt's removeDatabase expects no
    // QSqlDatabase object still in use.
    QSqlDatabase db = Db::OpenConnection(ServerParams(name), "prep");
    Db::Exec(db, TSqlStatement("CREATE TABLE leftover (x int)"));
  }
  Db::RemoveConnection("prep");
  Ui.Answers = {TDbAnswer::Yes};
  // Yes sets the schema up, reports it once as info, does not terminate and removes the unrelated
  // leftover table.
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(name)));
  EXPECT_EQ(Ui.TerminatedWith, -1);
  ASSERT_EQ(Ui.Infos.size(), 1);
  EXPECT_TRUE(Ui.Infos[0].contains("wurde eingerichtet"));
  EXPECT_TRUE(SportDataModule->GetSQLResultField(TSqlStatement("SELECT to_regclass('leftover') IS NULL")).toBool());
  EXPECT_EQ(SportDataModule->GetSQLResultField(TSqlStatement("SELECT MetaData_Value FROM MetaData WHERE MetaData_Key = 'PatchLevel'")), QVariant("3.24"));
}

TEST_F(TModuleTest, SchemaCheckFindsTheEventTableOnlyInTheOwnSchema)
{
  const QString name = NewName("otherschema");
  CreateEmptyDatabase(name);
  {
    QSqlDatabase db = Db::OpenConnection(ServerParams(name), "prep");
    Db::Exec(db, TSqlStatement("CREATE SCHEMA elsewhere; CREATE TABLE elsewhere.Event (x int)"));
  }
  Db::RemoveConnection("prep");
  // Exactly one question shows the module took the database as having no schema, since Event
  // exists only in the schema elsewhere.
  Ui.Answers = {TDbAnswer::Cancel};
  SportDataModule->TryConnect(ServerParams(name));
  EXPECT_EQ(Ui.Questions.size(), 1) << "a table Event in another schema passed the check";
}

TEST_F(TModuleTest, CurrentEventSelectionAndDateWithinEvent)
{
  const QString name = NewName("events");
  CloneSchema(name);
  const QDate today = QDate::currentDate();
  {
    QSqlDatabase db = Db::OpenConnection(ServerParams(name), "prep");
    // Start times are at 08:00 and end times at midnight, which makes the last day a test of
    // whole-day counting.
    auto add = [&](const char* title, QDate a, QDate b) {
      Db::Exec(db, TSqlStatement("INSERT INTO Event (Event_Title, Event_StartDate, Event_EndDate) VALUES (?, ?, ?)",
                                 {title, QDateTime(a, QTime(8, 0)), QDateTime(b, QTime(0, 0))}));
    };
    add("Alt", today.addDays(-400), today.addDays(-399));
    add("Heute", today.addDays(-1), today);
    add("Später", today.addDays(30), today.addDays(31));
  }
  Db::RemoveConnection("prep");
  TEventCounter events;
  EXPECT_EQ(SportDataModule->GetCurrentEventID(), -1);
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(name)));
  // The three events get consecutive IDs starting at first, so first + 2 is Später.
  const int first = SportDataModule->GetSQLResultField(TSqlStatement("SELECT MIN(Event_ID) FROM Event")).toInt();

  // Choosing an event raises one change event sent by the module and sets the notifier's global
  // prefix to the event's UUID.
  SportDataModule->SetCurrentEventByID(first + 2, false);
  EXPECT_EQ(SportDataModule->CurrentEventValue("Event_Title").toString(), "Später");
  EXPECT_EQ(events.Counts[APP_EVENT_CHANGED], 1);
  EXPECT_EQ(events.LastSender[APP_EVENT_CHANGED], static_cast<TObject*>(SportDataModule));
  EXPECT_EQ(AppEventNotifier->GlobalPrefix(), SportDataModule->CurrentEventValue("Event_UUID").toString());
  SportDataModule->SetCurrentEventByID(first + 2, false); // same event, not forced: nothing
  EXPECT_EQ(events.Counts[APP_EVENT_CHANGED], 1);

  // An unknown ID picks the event running today.
  SportDataModule->SetCurrentEventByID(99999, false);
  EXPECT_EQ(SportDataModule->CurrentEventValue("Event_Title").toString(), "Heute");
  // The last day counts whole, whatever the time stored with it.
  EXPECT_TRUE(SportDataModule->IsDateWithinEvent(today));
  // Heute ends today at midnight, yet today counts as inside. Yesterday is its first day, and
  // tomorrow lies outside.
  EXPECT_TRUE(SportDataModule->IsDateWithinEvent(today.addDays(-1)));
  EXPECT_FALSE(SportDataModule->IsDateWithinEvent(today.addDays(1)));

  // Without an event running today: the last one.
  SportDataModule->CommitSQL(TSqlStatement("DELETE FROM Event WHERE Event_Title = ?", {"Heute"}));
  // The module's event table is reloaded so the deleted event no longer counts.
  SportDataModule->RefreshEventTable();
  // Forced, so the change goes through; with no event running today, Später is picked.
  SportDataModule->SetCurrentEventByID(99999, true);
  EXPECT_EQ(SportDataModule->CurrentEventValue("Event_Title").toString(), "Später");
}

TEST_F(TModuleTest, SqlHelpers)
{
  const QString name = NewName("helpers");
  CloneSchema(name);
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(name)));
  TSportDataModule* m = SportDataModule;
  // An empty statement yields -1 from CommitSQL and an invalid value from GetSQLResultField
  // instead of an exception.
  EXPECT_EQ(m->CommitSQL(TSqlStatement("")), -1);
  EXPECT_FALSE(m->GetSQLResultField(TSqlStatement("")).isValid());
  // One statement inserting two rows returns 2, and GetLastIdentity then gives the higher of the
  // two keys.
  EXPECT_EQ(m->CommitSQL(TSqlStatement("INSERT INTO Club (Club_Name, Club_City) VALUES (?, ?), (?, ?)", {"A", "X", "B", "Y"})), 2);
  const int last = m->GetLastIdentity();
  EXPECT_EQ(m->GetSQLResultField(TSqlStatement("SELECT MAX(Club_ID) FROM Club")).toInt(), last);
  // No row gives an invalid QVariant.
  EXPECT_FALSE(m->GetSQLResultField(TSqlStatement("SELECT Club_ID FROM Club WHERE Club_Name = ?", {"none"})).isValid());
  // The value comes from the named column rather than from the first one.
  EXPECT_EQ(m->GetSQLResultField(TSqlStatement("SELECT Club_ID, Club_City FROM Club WHERE Club_Name = ?", {"B"}), "club_city"), QVariant("Y"));
  EXPECT_THROW(m->GetSQLResultField(TSqlStatement("SELECT Club_ID FROM Club"), "NoField"), EDatabaseError);
  // Without a connection argument a failing statement throws; with the connection passed
  // explicitly it returns -1.
  EXPECT_THROW(m->CommitSQL(TSqlStatement("UPDATE NoTable SET x = 1")), EDatabaseError);
  EXPECT_EQ(m->CommitSQL(TSqlStatement("UPDATE NoTable SET x = 1"), m->DBConnection()), -1);
  EXPECT_EQ(m->FetchColumn(TSqlStatement("SELECT Club_ID, Club_Name FROM Club ORDER BY Club_ID"), 1), QStringList({"A", "B"}));
  // FetchAssoc joins the two chosen columns with '=' per row, e.g. A and X give "A=X".
  EXPECT_EQ(m->FetchAssoc(TSqlStatement("SELECT Club_Name, Club_City FROM Club ORDER BY Club_ID"), 0, 1), QStringList({"A=X", "B=Y"}));
  // GetQueryForSQL returns nullptr when the statement fails.
  EXPECT_EQ(m->GetQueryForSQL(TSqlStatement("SELECT * FROM NoTable")), nullptr);
  // CommitBatch sums the affected rows: 2 updated plus 1 deleted gives 3.
  EXPECT_EQ(m->CommitBatch({TSqlStatement("UPDATE Club SET Club_City = ?", {"Z"}), TSqlStatement("DELETE FROM Club WHERE Club_Name = ?", {"A"})}), 3);

  // CopyRow: a new key from the identity, the other columns copied.
  const int copy = m->CopyRow("club", TSqlStatement("Club_Name = ?", {"B"}));
  EXPECT_GT(copy, last);
  EXPECT_EQ(m->FetchColumn(TSqlStatement("SELECT Club_Name || Club_City FROM Club ORDER BY Club_ID"), 0), QStringList({"BZ", "BZ"}));
  // A table name that is not a plain identifier throws, and no matching row returns 0.
  EXPECT_THROW(m->CopyRow("Club; DROP TABLE Club", TSqlStatement()), EDatabaseError);
  EXPECT_EQ(m->CopyRow("Club", TSqlStatement("Club_Name = ?", {"nobody"})), 0);
}

TEST_F(TModuleTest, OtherThreadsGetConnectionsOfTheirOwn)
{
  const QString name = NewName("threads");
  CloneSchema(name);
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(name)));
  const int mainPid = SportDataModule->GetSQLResultField(TSqlStatement("SELECT pg_backend_pid()")).toInt();
  // Each of four threads inserts 20 rows, 80 in all, then records its backend PID and checks that
  // GetLastIdentity points at its own row; failures counts mismatches and exceptions.
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the list needs no locking.
  QList<int> pids(4, 0);
  std::atomic<int> failures{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([i, &pids, &failures] {
      try {
        for (int k = 0; k < 20; ++k)
          SportDataModule->CommitSQL(TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {QString("T%1").arg(i)}));
        pids[i] = SportDataModule->GetSQLResultField(TSqlStatement("SELECT pg_backend_pid()")).toInt();
        // lastval() belongs to the caller's connection.
        const int id = SportDataModule->GetLastIdentity();
        if (SportDataModule->GetSQLResultField(TSqlStatement("SELECT Club_Name FROM Club WHERE Club_ID = ?", {id})).toString() != QString("T%1").arg(i))
          ++failures;
      } catch (const Exception&) {
        ++failures;
      }
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(SportDataModule->GetSQLResultField(TSqlStatement("SELECT COUNT(*) FROM Club")).toInt(), 80);
  // Every thread's PID must differ from the main thread's, which shows other threads get
  // connections of their own.
  for (int pid : pids)
    EXPECT_NE(pid, mainPid);
}

TEST_F(TModuleTest, BusKeyIsMadeOncePerDatabaseAndHandedToTheBus)
{
  const QString name = NewName("buskey");
  CloneSchema(name);
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(name)));
  // The key is 64 bytes and is handed to the notifier on connecting.
  const QByteArray key = SportDataModule->BusKey();
  EXPECT_EQ(key.size(), 64);
  EXPECT_TRUE(AppEventNotifier->HasAuthenticationKey());
  SportDataModule->Disconnect();
  // Reconnecting to the same database yields the same key, with still a single EventBus row in
  // MetaData.
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(name)));
  EXPECT_EQ(SportDataModule->BusKey(), key);
  EXPECT_EQ(SportDataModule->GetSQLResultField(TSqlStatement("SELECT COUNT(*) FROM MetaData WHERE MetaData_Key LIKE 'EventBus%'")).toInt(), 1);
}

TEST_F(TModuleTest, NeighbourListFollowsAnnouncements)
{
  const QString name = NewName("neighbours");
  CloneSchema(name);
  TEventCounter events;
  // Set before connecting, as the name the own announcement carries.
  SportDataModule->SetInstanceName("BOOTSHAUS1");
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(name)));
  // Alone: the own announcement is delivered locally.
  EXPECT_EQ(SportDataModule->NeighborNames(), QStringList({"BOOTSHAUS1"}));
  const int changes = events.Counts[APP_NEIGHBORS_CHANGED];

  // The same name in another case counts as the same computer, so two entries remain, self and
  // ZIELTURM, yet each announcement raises a change event.
  SportDataModule->OnNeighborEvent(APP_NEIGHBOR_ANNOUNCE, {"ZIELTURM", "RO"});
  SportDataModule->OnNeighborEvent(APP_NEIGHBOR_ANNOUNCE, {"zielturm", "RO"}); // same computer
  EXPECT_EQ(SportDataModule->NeighborCount(), 2);
  EXPECT_EQ(events.Counts[APP_NEIGHBORS_CHANGED], changes + 2);
  // Unannouncing an unknown name raises nothing, and an unannounce without arguments removes
  // nothing.
  SportDataModule->OnNeighborEvent(APP_NEIGHBOR_UNANNOUNCE, {"UNBEKANNT"});
  EXPECT_EQ(events.Counts[APP_NEIGHBORS_CHANGED], changes + 2);
  SportDataModule->OnNeighborEvent(APP_NEIGHBOR_UNANNOUNCE, {});
  EXPECT_EQ(SportDataModule->NeighborCount(), 2);

  const QDateTime seen = SportDataModule->NeighborLastSeen("ZIELTURM");
  // Pruning at 119 seconds after ZIELTURM was seen removes nothing; at 121 seconds it removes both
  // entries, the own one included.
  EXPECT_FALSE(SportDataModule->PruneNeighbors(seen.addSecs(119)));
  EXPECT_EQ(SportDataModule->NeighborCount(), 2);
  EXPECT_TRUE(SportDataModule->PruneNeighbors(seen.addSecs(121)));
  EXPECT_EQ(SportDataModule->NeighborCount(), 0);

  // A ping makes the instance announce itself again.
  SportDataModule->OnNeighborEvent(APP_PING, {"ANDERER"});
  // A ping makes the instance announce itself, which brings its own name back into the list.
  EXPECT_EQ(SportDataModule->NeighborNames(), QStringList({"BOOTSHAUS1"}));
  SportDataModule->Disconnect();
  // Disconnecting empties the neighbour list.
  EXPECT_EQ(SportDataModule->NeighborCount(), 0);
}

// Uses its own server cluster with passwords and sets the global module by hand, clearing it again
// at the end.
TEST(PasswordServer, PasswordComesFromThePasswordFileAndIsStoredThereOnly)
{
  TModuleEnvironment env;
  TPasswordCluster cluster;
  ASSERT_TRUE(cluster.Started());
  TestSupport::TKeptTempDir tmp;
  const QString passFile = tmp.FilePath("pgpass");
  // PGPASSFILE is the libpq variable naming the password file, here one in a temporary directory.
  qputenv("PGPASSFILE", QFile::encodeName(passFile));
  TTestUserInterface ui;
  SportDataModule = new TSportDataModule();
  SportDataModule->SetUserInterface(&ui);

  TDbConnectionParams p = cluster.Params("postgres", "falsch");
  // A wrong password throws and asks no question, so it is not mistaken for a missing database.
  EXPECT_THROW(SportDataModule->TryConnect(p), EDatabaseError);
  EXPECT_TRUE(ui.Questions.isEmpty()) << "a wrong password was taken for a missing database";

  // The right password: the database Rudern is created and the password kept
  // in the password file, never in the settings.
  p = cluster.Params("Rudern", TPasswordCluster::AdminPassword);
  ui.Answers = {TDbAnswer::Yes};
  ASSERT_TRUE(SportDataModule->TryConnect(p));
  // The password is found in the password file under server, port, Rudern and user admin, and the
  // settings text is checked not to contain it.
  EXPECT_EQ(TPgPassFile(passFile).Lookup(p.Server, p.Port, "Rudern", "admin"), TPasswordCluster::AdminPassword);
  EXPECT_FALSE(AppIniFile->GetStrings().join('\n').contains("Geheim"));
  delete SportDataModule;

  // The next start connects with the stored settings and the password file.
  SportDataModule = new TSportDataModule();
  SportDataModule->SetUserInterface(&ui);
  // The next module holds no password in its settings, yet it connects through the password file
  // without a login dialog.
  EXPECT_TRUE(SportDataModule->Settings().Password.isEmpty());
  EXPECT_EQ(SportDataModule->Connect(false), crSuccess);
  EXPECT_EQ(ui.LoginDialogs, 0);
  delete SportDataModule;
  SportDataModule = nullptr;
  // Unset so later tests use the default password file.
  qunsetenv("PGPASSFILE");
}

TEST_F(TModuleTest, RestoreReplacesTheDatabaseFromABackupInOneGo)
{
  const QString name = NewName("restore");
  CloneSchema(name);
  const TDbConnectionParams p = ServerParams(name);
  ASSERT_TRUE(SportDataModule->TryConnect(p));
  SportDataModule->CommitSQL(TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {"Vorher"}));

  TestSupport::TKeptTempDir tmp;
  const QString backup = tmp.FilePath("regatta.backup");
  // The backup is taken while Vorher is the only club.
  PgClient::BackupDatabase(p, backup);

  SportDataModule->CommitSQL(TSqlStatement("UPDATE Club SET Club_Name = ?", {"Nachher"}));
  SportDataModule->CommitSQL(TSqlStatement("CREATE TABLE added_later (x int)"));
  SportDataModule->Disconnect();
  // After disconnecting, the restore brings the club name back to Vorher.
  TSportDataModule::RestoreDatabase(p, backup);
  ASSERT_TRUE(SportDataModule->TryConnect(p));
  EXPECT_EQ(SportDataModule->FetchColumn(TSqlStatement("SELECT Club_Name FROM Club"), 0), QStringList({"Vorher"}));
  // Matching 'ger' to GER shows the column still compares without regard to case after the
  // restore.
  EXPECT_EQ(SportDataModule->FetchColumn(TSqlStatement("SELECT Nation_IOC_Code FROM Nation WHERE Nation_IOC_Code = ?", {"ger"}), 0),
            QStringList({"GER"}));

  // A broken backup changes nothing.
  QFile broken(tmp.FilePath("broken.backup"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("PGDMP garbage");
  broken.close();
  SportDataModule->Disconnect();
  // Both a corrupt file and a missing one throw, and the database keeps the Vorher state.
  EXPECT_THROW(TSportDataModule::RestoreDatabase(p, broken.fileName()), Exception);
  EXPECT_THROW(TSportDataModule::RestoreDatabase(p, tmp.FilePath("missing")), Exception);
  ASSERT_TRUE(SportDataModule->TryConnect(p));
  EXPECT_EQ(SportDataModule->FetchColumn(TSqlStatement("SELECT Club_Name FROM Club"), 0), QStringList({"Vorher"}));
}

TEST_F(TModuleTest, SplashShowsTheStepUntilTheFirstConnectIsOver)
{
  // The first splash message opens a visible top-level widget named SplashWindow.
  SportDataModule->SplashMessage("Lade Erweiterungen");
  EXPECT_EQ(SportDataModule->LastSplashMessage(), "Lade Erweiterungen");
  QWidget* splash = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "SplashWindow")
      splash = w;
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  Ui.LoginResult = crSkip;
  AppIniFile->WriteString(DBConnectionIni::Section, DBConnectionIni::KeyServer, ServerParams().Server);
  AppIniFile->WriteInteger(DBConnectionIni::Section, DBConnectionIni::KeyPort, ServerParams().Port);
  AppIniFile->WriteString(DBConnectionIni::Section, DBConnectionIni::KeyDatabase, "mv_none_here");
  // Connect(true) is pointed at a database that does not exist. The step shown last is the connect
  // step, and once the login is skipped no SplashWindow is left.
  EXPECT_EQ(SportDataModule->Connect(true), crSkip);
  EXPECT_EQ(SportDataModule->LastSplashMessage(), "Verbinde mit Datenbank");
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_NE(w->objectName(), "SplashWindow");
}
