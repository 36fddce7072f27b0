// Backup and restore through pg_dump and pg_restore, the backup dialog with
// the database module around it, and maintenance scripts, on the test
// server; and the splitting and listing helpers.
#include "BackupRestoreFormUnit.h"
#include "DatabaseMaintenance.h"
#include "PgClientTools.h"
#include "DbTestFixture.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "MainMaintenanceFormUnit.h"
#include "MemIniFile.h"
#include "SportDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace DbTest;

namespace {

// Splits on semicolons that lie outside quotes, comments and dollar-quoted bodies. Empty
// statements from ";;" are dropped and surrounding whitespace is trimmed. A comment stays with the
// statement that follows it, and a final statement without a semicolon is kept. The script
// therefore yields five statements.
TEST(DbMaintenanceTools, StatementsSplitOutsideQuotesCommentsAndDollarBodies)
{
  const QString script = "CREATE TABLE t (x text DEFAULT 'a;b');\n"
                         "-- a comment; still a comment\n"
                         "INSERT INTO t VALUES ('c'';d');  /* block; comment */\n"
                         "CREATE FUNCTION f() RETURNS int AS $body$ BEGIN RETURN 1; END; $body$ LANGUAGE plpgsql;\n"
                         "DO $$ BEGIN PERFORM 1; END $$;\n"
                         ";;\n"
                         "VACUUM t";
  const QStringList parts = DbMaintenance::SplitSqlStatements(script);
  // On failure the message prints the pieces separated by "|".
  ASSERT_EQ(parts.size(), 5) << parts.join("\n|\n").toStdString();
  EXPECT_EQ(parts[0], "CREATE TABLE t (x text DEFAULT 'a;b')");
  EXPECT_TRUE(parts[1].startsWith("-- a comment; still a comment\n"));
  EXPECT_TRUE(parts[1].endsWith("INSERT INTO t VALUES ('c'';d')"));
  EXPECT_TRUE(parts[2].startsWith("/* block; comment */"));
  EXPECT_TRUE(parts[2].endsWith("$body$ LANGUAGE plpgsql"));
  // An untagged $$ body hides its semicolons as well as a tagged one does.
  EXPECT_EQ(parts[3], "DO $$ BEGIN PERFORM 1; END $$");
  EXPECT_EQ(parts[4], "VACUUM t");
}

TEST(DbMaintenanceTools, FolderListingAndNavigation)
{
  TestSupport::TKeptTempDir tmp;
  ASSERT_TRUE(QDir().mkpath(tmp.FilePath("Sicherungen")));
  // The temporary QFile creates an empty file and closes it at the end of the statement.
  QFile(tmp.FilePath("a.dump")).open(QIODevice::WriteOnly);
  // "[..]" comes first, subfolders are shown in brackets, then the files.
  EXPECT_EQ(DbMaintenance::ListFolder(tmp.Path()), QStringList({"[..]", "[Sicherungen]", "a.dump"}));
  EXPECT_EQ(DbMaintenance::FolderOfItem(tmp.Path(), "[Sicherungen]"), tmp.FilePath("Sicherungen"));
  // A bracketed "[..]" leads to the cleaned parent path. A plain file name is not a folder and
  // yields an empty string.
  EXPECT_EQ(DbMaintenance::FolderOfItem(tmp.FilePath("Sicherungen"), "[..]"), QDir::cleanPath(tmp.Path()));
  EXPECT_EQ(DbMaintenance::FolderOfItem("/", "[..]"), "/"); // the root lists itself again
  EXPECT_EQ(DbMaintenance::FolderOfItem(tmp.Path(), "a.dump"), "");
  // Even an empty path lists "[..]" first.
  EXPECT_EQ(DbMaintenance::ListFolder("").first(), "[..]");
  // The name is "BU_", the date as yyyyMMdd, "_", the time as hhmm, and a trailing "_".
  EXPECT_EQ(DbMaintenance::ProposeBackupName(QDateTime(QDate(2026, 5, 3), QTime(7, 9))), "BU_20260503_0709_");
  TDbConnectionParams p;
  p.Server = "/run/pg sock";
  p.User = "o'brien";
  // Every value is single-quoted, with quotes and backslashes escaped by a backslash. The port
  // defaults to 5432 and connect_timeout is 5. The second argument replaces the database name.
  EXPECT_EQ(PgClient::ConnInfo(p, "a=b c"),
            "host='/run/pg sock' port='5432' user='o\\'brien' dbname='a=b c' connect_timeout='5'");
  // Encryption appends sslmode verify-full and the CA file; the CA path's backslash shows up
  // doubled.
  p.Encrypted = true;
  p.CAFile = "/etc/ca\\x.pem";
  p.Database = "Rudern";
  EXPECT_EQ(PgClient::ConnInfo(p),
            "host='/run/pg sock' port='5432' user='o\\'brien' dbname='Rudern' connect_timeout='5' "
            "sslmode='verify-full' sslrootcert='/etc/ca\\\\x.pem'");
}

// Records the connect and disconnect events in the order they arrive, and unregisters the handlers
// before the base fixture tears down.
class TMaintenanceDbTest : public TConnectedModuleTest {
protected:
  void SetUp() override
  {
    TConnectedModuleTest::SetUp();
    for (quint32 code : {APP_DB_CONNECTED, APP_DB_DISCONNECTED})
      AppEventNotifier->RegisterHandler(code, TNotifyEvent::FromFunction([this, code](TObject*) { Events << code; }), this);
  }
  void TearDown() override
  {
    AppEventNotifier->UnRegisterHandler(APP_DB_CONNECTED, this);
    AppEventNotifier->UnRegisterHandler(APP_DB_DISCONNECTED, this);
    TConnectedModuleTest::TearDown();
  }
  // Host and port as one "server:port" text, the form the dialog's server field takes.
  QString ServerText() const
  {
    const TDbConnectionParams p = ServerParams();
    return p.Server + ":" + QString::number(p.Port);
  }
  int EventCount() { return SportDataModule->GetSQLResultField("SELECT count(*) FROM Event").toInt(); }
  template <class T>
  T* Child(QWidget* w, const char* name)
  {
    return w->findChild<T*>(QLatin1String(name));
  }

  TestSupport::TKeptTempDir Tmp;
  QList<quint32> Events;
};

TEST_F(TMaintenanceDbTest, BackupThenRestoreOverTheDatabaseWithTheModuleReconnected)
{
  SportDataModule->CommitSQL(TSqlStatement("INSERT INTO Event (Event_Title, Event_StartDate, Event_EndDate) VALUES (?, now(), now())",
                                           {"Vorher"}));
  const int before = EventCount();
  TBackupRestoreForm dialog;
  // The dialog starts with the database name of the main connection.
  EXPECT_EQ(Child<QLineEdit>(&dialog, "edDatabase")->text(), Name); // taken from the main connection
  Child<QLineEdit>(&dialog, "edServer")->setText(ServerText());
  Child<QLineEdit>(&dialog, "edUser")->setText(ServerParams().User);
  dialog.btnConnectClick();
  ASSERT_TRUE(dialog.Connected()) << Messages.join('\n').toStdString();
  EXPECT_EQ(dialog.FieldState(), TAdminConnectionDialog::fsConnected);
  // A successful connect stores the user in the restore section of the settings.
  EXPECT_EQ(AppIniFile->ReadString(RestoreIni::Section, RestoreIni::KeyUser, ""), ServerParams().User);
  // The listed folder becomes the backup target; its path is stored as KeyPath after the backup.
  dialog.ListFolder(Tmp.Path());
  Child<QLineEdit>(&dialog, "edFileName")->setText("sicherung.dump");
  Child<QPushButton>(&dialog, "btnBackup")->click();
  ASSERT_TRUE(QFile::exists(Tmp.FilePath("sicherung.dump"))) << Messages.join('\n').toStdString();
  EXPECT_TRUE(Messages.last().startsWith("Backup erfolgreich erzeugt")) << Messages.last().toStdString();
  EXPECT_EQ(AppIniFile->ReadString(RestoreIni::Section, RestoreIni::KeyPath, ""), Tmp.Path());
  EXPECT_TRUE(Child<QListWidget>(&dialog, "lbSrvFiles")->findItems("sicherung.dump", Qt::MatchExactly).size() == 1);

  // A row added after the backup, which the restore must remove again.
  SportDataModule->CommitSQL(TSqlStatement("INSERT INTO Event (Event_Title, Event_StartDate, Event_EndDate) VALUES (?, now(), now())",
                                           {"Danach"}));
  ASSERT_EQ(EventCount(), before + 1);
  Events.clear();
  Messages.clear();
  Child<QPushButton>(&dialog, "btnRestore")->click();
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_EQ(Messages[0], "Backup erfolgreich in Datenbank " + Name + " wiederhergestellt.");
  // The restore first disconnects the main module and then reconnects it.
  EXPECT_EQ(Events, (QList<quint32>{APP_DB_DISCONNECTED, APP_DB_CONNECTED}));
  ASSERT_TRUE(SportDataModule->Connected());
  EXPECT_EQ(EventCount(), before);
  EXPECT_EQ(SportDataModule->GetSQLResultField("SELECT count(*) FROM Event WHERE Event_Title = 'Danach'").toInt(), 0);
}

TEST_F(TMaintenanceDbTest, RestoreIsRefusedWhileAnotherWorkstationIsConnected)
{
  const QString file = Tmp.FilePath("b.dump");
  DbMaintenance::Backup(ServerParams(), Name, file);
  SportDataModule->CommitSQL(TSqlStatement("INSERT INTO Event (Event_Title, Event_StartDate, Event_EndDate) VALUES (?, now(), now())",
                                           {"Bleibt"}));
  // A second open connection to the database makes the restore refuse, with a reason in the
  // message.
  QSqlDatabase other = Db::OpenConnection(ServerParams(Name), "other");
  TBackupRestoreForm dialog;
  Child<QLineEdit>(&dialog, "edServer")->setText(ServerText());
  Child<QLineEdit>(&dialog, "edUser")->setText(ServerParams().User);
  dialog.btnConnectClick();
  dialog.ListFolder(Tmp.Path());
  Child<QLineEdit>(&dialog, "edFileName")->setText("b.dump");
  Events.clear();
  Child<QPushButton>(&dialog, "btnRestore")->click();
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].startsWith("Backup konnte nicht wiederhergestellt werden. Grund:")) << Messages[0].toStdString();
  EXPECT_TRUE(Events.isEmpty()); // this instance kept its connection
  EXPECT_TRUE(SportDataModule->Connected());
  EXPECT_EQ(SportDataModule->GetSQLResultField("SELECT count(*) FROM Event WHERE Event_Title = 'Bleibt'").toInt(), 1);

  // Missing names are reported, both at once.
  Messages.clear();
  // A name of only a space counts as missing; both missing fields are reported by one click.
  Child<QLineEdit>(&dialog, "edFileName")->setText(" ");
  Child<QLineEdit>(&dialog, "edDatabase")->setText("");
  Child<QPushButton>(&dialog, "btnBackup")->click();
  EXPECT_EQ(Messages, QStringList({"Keine Datenbank angegeben", "Keine Datei angebeben."}));
}

TEST_F(TMaintenanceDbTest, DatabaseNameWithEqualsSignAndBracketIsOneName)
{
  // An '=' and a ']' in the name must survive the backup, the restore and the listing as one name.
  const QString odd = Name.left(20) + "_a=b]c";
  DropDatabase(odd);
  CreateEmptyDatabase(odd);
  {
    QSqlDatabase db = Db::OpenConnection(ServerParams(odd), "odd");
    Db::Exec(db, "CREATE TABLE Probe (x int)");
    Db::Exec(db, "INSERT INTO Probe VALUES (1), (2)");
  }
  // Each QSqlDatabase copy goes out of scope first, because Qt warns when a connection that is
  // still in use is removed.
  Db::RemoveConnection("odd");
  const QString file = Tmp.FilePath("odd.dump");
  DbMaintenance::Backup(ServerParams(), odd, file);
  {
    QSqlDatabase db = Db::OpenConnection(ServerParams(odd), "odd");
    Db::Exec(db, "DELETE FROM Probe");
  }
  Db::RemoveConnection("odd");
  // The restore uses an admin connection to "postgres", since the target database itself is
  // replaced.
  QSqlDatabase admin = Db::OpenConnection(ServerParams("postgres"), "admin");
  DbMaintenance::Restore(ServerParams(), admin, odd, file);
  {
    QSqlDatabase db = Db::OpenConnection(ServerParams(odd), "odd");
    EXPECT_EQ(Db::SelectValue(db, "SELECT count(*) FROM Probe").toInt(), 2);
  }
  Db::RemoveConnection("odd");
  Db::RemoveConnection("admin");
  DropDatabase(odd);
}

TEST_F(TMaintenanceDbTest, MaintenanceScriptRunsStatementByStatementAndShowsTheLastRows)
{
  const QString sql = Tmp.FilePath("wartung.sql");
  QFile f(sql);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("CREATE TABLE Wartung (x int);\nINSERT INTO Wartung VALUES (3), (1), (2);\nVACUUM ANALYZE Wartung;\n"
          "SELECT 'nicht diese';\nSELECT x FROM Wartung ORDER BY x;\n");
  f.close();
  TMainMaintenanceForm dialog;
  auto* exec = Child<QPushButton>(&dialog, "btnExecQry");
  Child<QLineEdit>(&dialog, "edSQLFileName")->setText(sql);
  EXPECT_FALSE(exec->isEnabled()); // not connected, even for an existing file
  Child<QLineEdit>(&dialog, "edServer")->setText(ServerText());
  Child<QLineEdit>(&dialog, "edUser")->setText(ServerParams().User);
  dialog.btnConnectClick();
  ASSERT_TRUE(dialog.Connected()) << Messages.join('\n').toStdString();
  EXPECT_TRUE(exec->isEnabled());
  exec->click();
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
  ASSERT_NE(dialog.Result(), nullptr);
  // Statements run one at a time and only the last result set is shown: three rows, sorted so the
  // first is 1.
  EXPECT_EQ(dialog.Result()->rowCount(), 3);
  EXPECT_EQ(dialog.Result()->item(0, 0)->text(), "1");
  EXPECT_EQ(Child<QLabel>(&dialog, "lblDBResult")->text(), "3 Ergebniszeilen");

  // A script without rows: the information.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // A script whose last statement returns no rows ends with an information message instead of a
  // table.
  f.write("DROP TABLE Wartung;");
  f.close();
  exec->click();
  EXPECT_EQ(Messages, QStringList({"Abfrage erfolgreich ausgeführt."}));

  // A failed login paints the fields red and reports.
  TMainMaintenanceForm failing;
  // Nothing is expected to accept a login on port 1.
  Child<QLineEdit>(&failing, "edServer")->setText("127.0.0.1:1");
  failing.btnConnectClick();
  EXPECT_FALSE(failing.Connected());
  EXPECT_EQ(failing.FieldState(), TAdminConnectionDialog::fsFailed);
}

TEST(DbMaintenancePassword, PasswordReachesTheToolsThroughAPrivateFileOnly)
{
  TPasswordCluster cluster; // asks for passwords; the admin's holds ":" and "\\"
  ASSERT_TRUE(cluster.Started());
  TestSupport::TKeptTempDir tmp;
  const TDbConnectionParams admin = cluster.Params("postgres", TPasswordCluster::AdminPassword);
  {
    QSqlDatabase db = Db::OpenConnection(admin, "pwadmin");
    Db::Exec(db, "CREATE TABLE Probe (x int)");
    Db::Exec(db, "INSERT INTO Probe VALUES (7)");
  }
  Db::RemoveConnection("pwadmin");
  // After the backup, no "merovane-pgpass-*" file may remain in the temporary folder.
  DbMaintenance::Backup(admin, "postgres", tmp.FilePath("pw.dump"));
  EXPECT_GT(QFileInfo(tmp.FilePath("pw.dump")).size(), 0);
  // No password file of ours stays behind.
  EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"merovane-pgpass-*"}, QDir::Files).isEmpty());

  TDbConnectionParams wrong = admin;
  wrong.Password = "falsch";
  // A wrong password makes the backup throw EDatabaseError and write no dump.
  EXPECT_THROW(DbMaintenance::Backup(wrong, "postgres", tmp.FilePath("nicht.dump")), EDatabaseError);
}

} // namespace
