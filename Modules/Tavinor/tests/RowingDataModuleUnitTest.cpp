// The patch level check and the patch runner against clones of the schema,
// with patch folders made per test.
#include "DbTestFixture.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "MemIniFile.h"
#include "RowingDataModuleUnit.h"

#include <QDir>
#include <QFile>
#include <thread>

namespace {

// A failing ASSERT_TRUE here returns only from this helper, not from the calling test. The test
// then goes on with a missing file.
void Write(const QString& path, const QByteArray& text)
{
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

} // namespace

TEST(RowingDataModuleUnit, ExtractVersion)
{
  struct TCase {
    const char* Text;
    char Sep;
    int Level;
  } cases[] = {{"3.24", '.', 792}, {"324", '.', 0}, {"3.x", '.', 768}, {"3_24", '_', 792}, {"1.300", '.', 256 + 44}, {"", '.', 0}};
  for (const TCase& c : cases)
    EXPECT_EQ(TRowingDataModule::ExtractVersion(c.Text, QChar(c.Sep)), c.Level) << c.Text;
  EXPECT_EQ(TRowingDataModule::PatchFileLevel("/x/Data/SQL/patch_3_24_labels.sql"), 792);
  // The leading zero of "07" parses as 7, so the result is 2 * 256 + 7 = 519.
  EXPECT_EQ(TRowingDataModule::PatchFileLevel("patch_2_07_a.sql"), 2 * 256 + 7);
}

TEST(RowingDataModuleUnit, SplitScriptCases)
{
  using T = TRowingDataModule;
  // Lines ending with ";" run one by one; a trailing GO after ";" sends nothing.
  EXPECT_EQ(T::SplitScript({"CREATE TABLE a (x int);", "  INSERT INTO a VALUES (1);  ", "GO"}),
            QStringList({"CREATE TABLE a (x int);\r\n", "INSERT INTO a VALUES (1);\r\n"}));
  // A procedure definition runs as one batch up to the next GO.
  EXPECT_EQ(T::SplitScript({"CREATE PROCEDURE p AS", "SELECT 1;", "SELECT 2;", "GO", "SELECT 3;"}),
            QStringList({"CREATE PROCEDURE p AS\r\nSELECT 1;\r\nSELECT 2;\r\n", "SELECT 3;\r\n"}));
  // "go" in lower case is text of the batch, not a separator.
  EXPECT_EQ(T::SplitScript({"SELECT 1", "go", "SELECT 2"}), QStringList({"SELECT 1\r\ngo\r\nSELECT 2\r\n"}));
  // A function body between $$ is never split at its ";" lines.
  EXPECT_EQ(T::SplitScript({"CREATE FUNCTION f() RETURNS int AS $$", "BEGIN", "RETURN 1;", "END;", "$$ LANGUAGE plpgsql;", "SELECT f();"}),
            QStringList({"CREATE FUNCTION f() RETURNS int AS $$\r\nBEGIN\r\nRETURN 1;\r\nEND;\r\n$$ LANGUAGE plpgsql;\r\n",
                         "SELECT f();\r\n"}));
  // Blank lines add only "\r\n", which trims to nothing, and the GO is not stored, so no batch is
  // sent.
  EXPECT_TRUE(T::SplitScript({"", "  ", "GO"}).isEmpty());
}

class RowingPatchTest : public DbTest::TSchemaTest {
protected:
  void SetUp() override
  {
    // The base fixture supplies the schema clone in Db, with 'PatchLevel' at the required level,
    // which the first check of LevelDecidesWhichScriptsRun relies on.
    TSchemaTest::SetUp();
    Dir = Tmp.Path() + "/SQL/";
    QDir().mkpath(Dir);
    // The test scripts insert their names into patch_log, and its serial id records the order in
    // which they ran.
    Db::Exec(Db, TSqlStatement("CREATE TABLE patch_log (id serial PRIMARY KEY, name text)"));
    Module.SetConnection(Db);
    Module.SetPatchDirectory(Dir);
    // Errors are collected instead of going to a user interface, so the tests can count and read
    // them.
    Module.OnError = [this](const QString& t) { Errors << t; };
  }
  void SetLevel(const QString& level)
  {
    Db::Exec(Db, TSqlStatement("UPDATE MetaData SET MetaData_Value = ? WHERE MetaData_Key = 'PatchLevel'", {level}));
  }
  void TearDown() override
  {
    // Clears the module's copy of the connection before the base fixture tears down the database.
    Module.SetConnection(QSqlDatabase());
    TSchemaTest::TearDown();
  }
  QStringList Log() { return Db::SelectColumn(Db, TSqlStatement("SELECT name FROM patch_log ORDER BY id")); }
  // Three scripts: one at 3.23 and two at 3.24, the later one by name setting the level.
  void WriteStandardScripts()
  {
    // At level 3.23 this script sits exactly at the level, so it runs only when the level is below
    // 3.23.
    Write(Dir + "patch_3_23_old.sql", "INSERT INTO patch_log (name) VALUES ('old');\n");
    // Sorting ignores case, so this file sorts after PATCH_3_24_a.sql, and its level update is the
    // last step of a full run.
    Write(Dir + "patch_3_24_b.sql", "INSERT INTO patch_log (name) VALUES ('b');\n"
                                    "UPDATE MetaData SET MetaData_Value = '3.24' WHERE MetaData_Key = 'PatchLevel';\n");
    Write(Dir + "PATCH_3_24_a.sql", "INSERT INTO patch_log (name) VALUES ('a');\n");
    // Does not match the patch mask, so it must never run.
    Write(Dir + "readme.txt", "not a patch");
  }

  TestSupport::TKeptTempDir Tmp;
  QString Dir;
  TRowingDataModule Module;
  QStringList Errors;
};

TEST_F(RowingPatchTest, LevelDecidesWhichScriptsRun)
{
  WriteStandardScripts();
  // 3.24: nothing runs.
  EXPECT_TRUE(Module.CheckDbPatchLevel(false));
  EXPECT_TRUE(Log().isEmpty());
  // 3.23: the scripts above it, in name order without regard to case.
  SetLevel("3.23");
  EXPECT_TRUE(Module.CheckDbPatchLevel(false));
  // The upper-case "PATCH_3_24_a.sql" ran before "b", which shows that both the directory mask and
  // the sort ignore case.
  EXPECT_EQ(Log(), QStringList({"a", "b"}));
  // 3.25: nothing matches, the check fails.
  SetLevel("3.25");
  // No file is above 3.25, so nothing runs and the second read still differs. No error message is
  // produced, because no script failed.
  EXPECT_FALSE(Module.CheckDbPatchLevel(false));
  EXPECT_EQ(Log().size(), 2);
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(RowingPatchTest, MissingPatchLevelRowCountsAsLevelZero)
{
  WriteStandardScripts();
  // Without the row, UPDATE statements in the scripts would change nothing, so the next write
  // replaces "b" with one that inserts the row.
  Db::Exec(Db, TSqlStatement("DELETE FROM MetaData WHERE MetaData_Key = 'PatchLevel'"));
  EXPECT_EQ(Module.ReadPatchLevel(), 0);
  Write(Dir + "patch_3_24_b.sql", "INSERT INTO patch_log (name) VALUES ('b');\n"
                                  "INSERT INTO MetaData VALUES ('PatchLevel', '3.24');\n");
  EXPECT_TRUE(Module.CheckDbPatchLevel(false));
  // From level 0 every script runs, including the 3.23 one, in case-insensitive name order.
  EXPECT_EQ(Log(), QStringList({"old", "a", "b"}));
}

TEST_F(RowingPatchTest, OtherReadFailureIsADatabaseErrorNotAnOldLevel)
{
  WriteStandardScripts();
  // Renaming the column gives a different SQL state than a missing table. ReadPatchLevel rethrows
  // it, so no script runs.
  Db::Exec(Db, TSqlStatement("ALTER TABLE MetaData RENAME COLUMN MetaData_Value TO Renamed"));
  EXPECT_THROW(Module.CheckDbPatchLevel(false), EDatabaseError);
  EXPECT_TRUE(Log().isEmpty());
  // Only a missing table counts as level 0.
  Db::Exec(Db, TSqlStatement("DROP TABLE MetaData"));
  EXPECT_EQ(Module.ReadPatchLevel(), 0);
}

TEST_F(RowingPatchTest, FailingScriptLeavesTheDatabaseAsItWas)
{
  SetLevel("3.23");
  // The third statement fails after two statements already succeeded. The transaction must undo
  // the row in patch_log and the new table.
  Write(Dir + "patch_3_24_a.sql", "INSERT INTO patch_log (name) VALUES ('a');\n"
                                  "CREATE TABLE half_done (x int);\n"
                                  "INSERT INTO no_such_table VALUES (1);\n"
                                  "UPDATE MetaData SET MetaData_Value = '3.24' WHERE MetaData_Key = 'PatchLevel';\n");
  Write(Dir + "patch_3_24_b.sql", "INSERT INTO patch_log (name) VALUES ('b');\n");
  // ApplyDbPatches stops at "a", so "b" never runs, and the level stays at 3.23.
  EXPECT_FALSE(Module.CheckDbPatchLevel(false));
  EXPECT_TRUE(Log().isEmpty()) << "statements of the failed script or of the following one stayed";
  EXPECT_FALSE(Db::SelectValue(Db, TSqlStatement("SELECT to_regclass('half_done') IS NOT NULL")).toBool());
  // The level update in the failed script was never reached, so the level is still 3 * 256 + 23 =
  // 791.
  EXPECT_EQ(Module.ReadPatchLevel(), 3 * 256 + 23);
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].startsWith("Datenbankaktualisierung patch_3_24_a.sql konnte nicht eingespielt werden: ")) << Errors[0].toStdString();
  EXPECT_TRUE(Errors[0].contains("no_such_table"));
}

TEST_F(RowingPatchTest, TwoWorkstationsPatchingAtOnceRunTheScriptOnce)
{
  SetLevel("3.23");
  // pg_sleep keeps the first worker inside its transaction long enough for the second to wait on
  // the advisory lock.
  Write(Dir + "patch_3_24_slow.sql", "INSERT INTO patch_log (name) VALUES ('slow');\n"
                                     "SELECT pg_sleep(0.5);\n"
                                     "UPDATE MetaData SET MetaData_Value = '3.24' WHERE MetaData_Key = 'PatchLevel';\n");
  bool results[2] = {false, false};
  std::thread workers[2];
  for (int i = 0; i < 2; ++i) {
    workers[i] = std::thread([this, i, &results] {
      const QString name = QStringLiteral("ws%1").arg(i);
      try {
        // Each thread opens its own named connection, because a QSqlDatabase connection is bound
        // to the thread that created it.
        QSqlDatabase db = Db::OpenConnection(DbTest::ServerParams(DbName), name);
        TRowingDataModule m;
        m.SetConnection(db);
        m.SetPatchDirectory(Dir);
        m.OnError = [](const QString&) {};
        // The second worker gets the lock only after the first has committed, reads 3.24 again,
        // and skips the script.
        results[i] = m.CheckDbPatchLevel(false);
      } catch (const Exception&) {
      }
      // The connection is removed after db and m have gone out of scope inside the try block, so
      // no handle to it is left when it is removed.
      Db::RemoveConnection(name);
    });
  }
  for (auto& w : workers)
    w.join();
  EXPECT_TRUE(results[0]);
  EXPECT_TRUE(results[1]);
  // "slow" appears exactly once, so only one of the two workers ran the script.
  EXPECT_EQ(Log(), QStringList({"slow"}));
}

TEST_F(RowingPatchTest, ShippedScriptsBringLevel323UpTo324)
{
  // Uses the scripts in the build's binary folder, so those scripts themselves must take a 3.23
  // database to the required level.
  Module.SetPatchDirectory(QStringLiteral(MEROVANE_BIN_DIR "/Data/SQL/"));
  SetLevel("3.23");
  EXPECT_TRUE(Module.CheckDbPatchLevel(false));
  EXPECT_EQ(Module.ReadPatchLevel(), TRowingDataModule::RequiredPatchLevel);
}

TEST_F(RowingPatchTest, DatabaseFeatureIsInstalledOnceUnderItsBoundName)
{
  Write(Dir + "feature_cup.sql", "CREATE TABLE Cup (Cup_ID integer PRIMARY KEY);\nINSERT INTO patch_log (name) VALUES ('cup');\n");
  // The name looks like an SQL injection. Since it is bound as a parameter, MetaData must survive,
  // which the ReadPatchLevel check below confirms.
  const QString weird = QStringLiteral("Cup'); DELETE FROM MetaData; --");
  // Without install set, a missing feature is only reported as false, and the script does not run.
  EXPECT_FALSE(Module.CheckDatabaseFeature(weird, false, Dir + "feature_cup.sql"));
  EXPECT_TRUE(Log().isEmpty());
  EXPECT_TRUE(Module.CheckDatabaseFeature(weird, true, Dir + "feature_cup.sql"));
  // The second call finds the '1' marker and does not run the script again, so the log holds one
  // "cup".
  EXPECT_TRUE(Module.CheckDatabaseFeature(weird, true, Dir + "feature_cup.sql"));
  EXPECT_EQ(Log(), QStringList({"cup"}));
  EXPECT_EQ(Module.ReadPatchLevel(), TRowingDataModule::RequiredPatchLevel);
  EXPECT_EQ(Db::SelectValue(Db, TSqlStatement("SELECT MetaData_Value FROM MetaData WHERE MetaData_Key = ?", {"Feature:" + weird})).toString(), "1");

  // A failing feature script installs nothing; a missing one raises.
  Write(Dir + "feature_bad.sql", "CREATE TABLE Bad (x int);\nSELECT * FROM nowhere;\n");
  // The failing statement returns false and leaves no marker row, so the query without install
  // also gives false. Its empty patch file is never opened.
  EXPECT_FALSE(Module.CheckDatabaseFeature("Bad", true, Dir + "feature_bad.sql"));
  EXPECT_FALSE(Module.CheckDatabaseFeature("Bad", false, QString()));
  try {
    // The missing file raises from ApplyDbPatch, and CheckDatabaseFeature rethrows it with the
    // feature name in front.
    Module.CheckDatabaseFeature("Gone", true, Dir + "missing.sql");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Datenbank-Feature Gone konnte nicht installiert werden (")) << e.what();
  }
}

// The handler of event 16 behind a real database module.
class RowingConnectTest : public DbTest::TSchemaTest {
protected:
  void SetUp() override
  {
    TSchemaTest::SetUp();
    // The handler reads the global SportDataModule, so the fixture must set it, and TearDown must
    // reset it to nullptr after deleting it.
    SportDataModule = new TSportDataModule();
    SportDataModule->SetUserInterface(&Ui);
    // An empty temp folder, so the handler never finds any scripts to apply.
    Rowing.SetPatchDirectory(Tmp.Path());
    // Registered with &Rowing as its owner, which is the key TearDown uses to unregister it.
    AppEventNotifier->RegisterHandler(APP_DB_CONNECTED, TNotifyEvent(&Rowing, &TRowingDataModule::OnDbConnectionOpened), &Rowing);
  }
  void TearDown() override
  {
    AppEventNotifier->UnRegisterHandler(APP_DB_CONNECTED, &Rowing);
    delete SportDataModule;
    SportDataModule = nullptr;
    TSchemaTest::TearDown();
  }
  DbTest::TModuleEnvironment Env;
  DbTest::TTestUserInterface Ui;
  TestSupport::TKeptTempDir Tmp;
  TRowingDataModule Rowing;
};

TEST_F(RowingConnectTest, CurrentLevelConnectsAndSelectsTheRememberedEvent)
{
  for (const char* t : {"Frühjahr", "Herbst"})
    Db::Exec(Db, TSqlStatement("INSERT INTO Event (Event_Title, Event_StartDate, Event_EndDate) VALUES (?, '2020-01-01', '2020-01-02')", {t}));
  const int second = Db::SelectValue(Db, TSqlStatement("SELECT MAX(Event_ID) FROM Event")).toInt();
  // IDs are taken as consecutive, so second - 1 is the first event inserted. It differs from the
  // largest ID, which rules out the newest event being picked by accident.
  AppIniFile->WriteInteger("Event", "Last", second - 1);
  int changed = 0;
  auto counter = TNotifyEvent::FromFunction([&changed](TObject*) { ++changed; });
  AppEventNotifier->RegisterHandler(APP_EVENT_CHANGED, counter, &changed);
  ASSERT_TRUE(SportDataModule->TryConnect(DbTest::ServerParams(DbName)));
  // TerminatedWith must stay at -1, unlike the 1 that OnDbConnectionOpened passes on failure.
  EXPECT_EQ(Ui.TerminatedWith, -1);
  EXPECT_EQ(SportDataModule->GetCurrentEventID(), second - 1);
  // Selecting the remembered event raised APP_EVENT_CHANGED exactly once.
  EXPECT_EQ(changed, 1);
  AppEventNotifier->UnRegisterHandler(APP_EVENT_CHANGED, &changed);
}

TEST_F(RowingConnectTest, NewerLevelEndsTheProgramWithExitCodeOne)
{
  // A database newer than the program has no script above its level, so the check fails after one
  // patch attempt.
  Db::Exec(Db, TSqlStatement("UPDATE MetaData SET MetaData_Value = '3.25' WHERE MetaData_Key = 'PatchLevel'"));
  SportDataModule->TryConnect(DbTest::ServerParams(DbName));
  // The handler's failure path called Terminate(1), and its message is the last error the user
  // interface received.
  EXPECT_EQ(Ui.TerminatedWith, 1);
  ASSERT_FALSE(Ui.Errors.isEmpty());
  EXPECT_TRUE(Ui.Errors.last().startsWith("Die Datenbank ist nicht auf dem aktuellsten Stand"));
}
