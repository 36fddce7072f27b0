// The main window with the database module: connected panels and caption,
// disconnecting (with and without database windows), the about box's schema
// version, a cancelled or skipped login at start; and the program started as
// a process on the managed local database.
#include "BackupRestoreFormUnit.h"
#include "DbTestFixture.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "MainAboutFormUnit.h"
#include "MainFormUnit.h"
#include "ManagedLocalDatabase.h"
#include "MemIniFile.h"
#include "SportDialogs.h"
#include "SportMdiDbFormUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>

using namespace DbTest;

namespace {

// Each test gets a fresh data module on the test user interface, a database name unique per
// process and test, and recording dialog handlers; TearDown undoes these in reverse order and
// drops the database.
class TMainFormDbTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    SportDataModule = new TSportDataModule();
    SportDataModule->SetUserInterface(&Ui);
    SportDataModule->SetLocalDatabaseRoot(Env.DataDirectory() + "never-used");
    // The name joins the process id and the lower-cased test name cut to 30 characters, e.g. pid
    // 4711 and ConnectedPanelsCaptionAndDisconnecting give
    // "mv_4711_connectedpanelscaptionanddisco".
    Name = QStringLiteral("mv_%1_%2")
             .arg(QCoreApplication::applicationPid())
             .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower().left(30));
    // Messages are collected instead of shown, and each question is recorded and answered with
    // Answer, which stays No unless a test changes it.
    OldHandlers = SetSportDialogHandlers({[this](QWidget*, TSportMessageKind, const QString& text) { Messages << text; },
                                          [this](QWidget*, const QString& text) {
                                            Questions << text;
                                            return Answer;
                                          }});
  }
  void TearDown() override
  {
    // The form goes first, while the data module it may still use exists.
    Form.reset();
    SetSportDialogHandlers(OldHandlers);
    delete SportDataModule;
    SportDataModule = nullptr;
    DropDatabase(Name);
  }
  void Connect()
  {
    // The schema is copied into the test's own database before logging in; an ASSERT failing
    // inside this helper ends only the helper, not the calling test.
    CloneSchema(Name);
    ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(Name)));
  }
  // Finds an action by object name, or gives nullptr when no child has that name.
  QAction* Action(const char* name) const { return Form->findChild<QAction*>(QLatin1String(name)); }

  TModuleEnvironment Env;
  TTestUserInterface Ui;
  QString Name;
  QStringList Messages, Questions;
  QMessageBox::StandardButton Answer = QMessageBox::No;
  TSportDialogHandlers OldHandlers;
  std::unique_ptr<TMainForm> Form;
};

TEST_F(TMainFormDbTest, ConnectedPanelsCaptionAndDisconnecting)
{
  Connect();
  // The event is committed and the event table refreshed before the form is built, so that it can
  // be selected below.
  SportDataModule->CommitSQL(TSqlStatement("INSERT INTO Event (Event_Title, Event_StartDate, Event_EndDate) VALUES (?, now(), now())",
                                           {"Frühregatta"}));
  SportDataModule->RefreshEventTable();
  Form = std::make_unique<TMainForm>();
  Form->show();
  EXPECT_EQ(Form->PanelText(TMainForm::spServer), "DB-Server: " + ServerParams().Server);
  EXPECT_EQ(Form->PanelText(TMainForm::spDatabase), Name);
  EXPECT_FALSE(Action("acDBConnect")->isEnabled());
  EXPECT_TRUE(Action("acDBDisconnect")->isEnabled());
  // Selecting the newest event puts its title into the caption after the program name.
  SportDataModule->SetCurrentEventByID(SportDataModule->GetSQLResultField("SELECT max(Event_ID) FROM Event").toInt(), true);
  EXPECT_EQ(Form->windowTitle(), "Merovane - Frühregatta");

  // The own announcement reaches the own neighbour list.
  SportDataModule->NeighborTimerTick();
  EXPECT_EQ(Form->PanelText(TMainForm::spNeighbors), "1 NBA");

  {
    TMainAboutForm about(false, Form.get());
    // The about box must show the PatchLevel value from the MetaData table.
    const QString patch = SportDataModule->GetSQLResultField("SELECT MetaData_Value FROM MetaData WHERE MetaData_Key = 'PatchLevel'").toString();
    EXPECT_FALSE(patch.isEmpty());
    EXPECT_EQ(about.findChild<QLabel*>("lblDbVersion")->text(), "DB-Version " + patch);
  }

  // With a database window open the question comes; No keeps everything.
  QPointer<TSportMdiDbForm> dbForm = new TSportMdiDbForm();
  ShowSportForm(dbForm);
  // With Answer still No, this first disconnect is refused; the QPointer turns null only if the
  // database window is destroyed.
  Action("acDBDisconnect")->trigger();
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_TRUE(SportDataModule->Connected());
  EXPECT_FALSE(dbForm.isNull());
  // Yes lets the second disconnect close the database window and then the connection.
  Answer = QMessageBox::Yes;
  Action("acDBDisconnect")->trigger();
  EXPECT_TRUE(dbForm.isNull());
  EXPECT_FALSE(SportDataModule->Connected());
  EXPECT_EQ(Form->PanelText(TMainForm::spServer), "nicht verbunden");
  EXPECT_EQ(Form->PanelText(TMainForm::spDatabase), "");
  EXPECT_EQ(Form->windowTitle(), "Merovane");
  EXPECT_TRUE(Action("acDBConnect")->isEnabled());
  {
    TMainAboutForm about(false, Form.get());
    EXPECT_EQ(about.findChild<QLabel*>("lblDbVersion")->text(), "nicht verbunden");
  }

  // Without database windows no question is asked.
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(Name)));
  Questions.clear();
  Action("acDBDisconnect")->trigger();
  EXPECT_TRUE(Questions.isEmpty());
  EXPECT_FALSE(SportDataModule->Connected());
}

TEST_F(TMainFormDbTest, CancelledLoginEndsTheProgramSkippedOneRunsWithoutConnection)
{
  // Stored settings that do not connect: the login dialog comes.
  AppIniFile->WriteString(DBConnectionIni::Section, DBConnectionIni::KeyServer, "127.0.0.1");
  AppIniFile->WriteInteger(DBConnectionIni::Section, DBConnectionIni::KeyPort, 1);
  // A new data module is made after writing, so it starts from these settings.
  delete SportDataModule;
  SportDataModule = new TSportDataModule();
  SportDataModule->SetUserInterface(&Ui);
  // Cancel at the login dialog makes the form request termination; Skip below lets it start
  // without a connection.
  Ui.LoginResult = crCancel;
  Form = std::make_unique<TMainForm>();
  EXPECT_EQ(Ui.LoginDialogs, 1);
  EXPECT_TRUE(Form->TerminateRequested());
  Form.reset();

  Ui.LoginResult = crSkip;
  Form = std::make_unique<TMainForm>();
  EXPECT_EQ(Ui.LoginDialogs, 2);
  EXPECT_FALSE(Form->TerminateRequested());
  EXPECT_TRUE(Action("acDBConnect")->isEnabled());
  EXPECT_EQ(Form->PanelText(TMainForm::spServer), "nicht verbunden");
  // The section is erased so later tests do not start from these settings.
  AppIniFile->EraseSection(DBConnectionIni::Section);
}

// The program as a process on the managed local database of its settings
// folder (prepared beforehand, so that no question about creating it comes).
TEST(MainProgramLocalDb, StartsOnTheManagedLocalDatabaseAndEndsWritingItsSettings)
{
  TServerFolder server; // as root the cluster's account must reach the folder
  const QString config = server.Path() + "/config";
  // The temporary folder for the backup file and for the process's TMPDIR.
  TestSupport::TKeptTempDir tmp;
  const QString dataDir = config + "/Merovane/";
  ASSERT_TRUE(QDir().mkpath(dataDir));
  ASSERT_TRUE(QDir().mkpath(tmp.FilePath("tmp")));
  // The root of the managed local database inside the settings folder the process will use.
  const QString root = TManagedLocalDatabase::DefaultRoot(dataDir);
  {
    TModuleEnvironment env;
    AppDataDirectory = dataDir;
    TTestUserInterface ui;
    // The first two questions the module asks are answered Yes.
    ui.Answers = {TDbAnswer::Yes, TDbAnswer::Yes};
    auto* module = new TSportDataModule();
    SportDataModule = module;
    module->SetUserInterface(&ui);
    // Connect(false) prepares the managed local database here, so the process later finds it
    // ready.
    ASSERT_EQ(module->Connect(false), crSuccess) << ui.Errors.join('\n').toStdString();
    {
      // A backup of the managed local database with the login proposed for it.
      QStringList messages;
      const TSportDialogHandlers old =
        SetSportDialogHandlers({[&](QWidget*, TSportMessageKind, const QString& text) { messages << text; }, {}});
      TBackupRestoreForm dialog;
      // The backup dialog must propose the managed database's superuser as login.
      EXPECT_EQ(dialog.findChild<QLineEdit*>("edUser")->text(), TManagedLocalDatabase::SuperUser());
      dialog.btnConnectClick();
      EXPECT_TRUE(dialog.Connected()) << messages.join('\n').toStdString();
      dialog.ListFolder(tmp.Path());
      dialog.findChild<QLineEdit*>("edFileName")->setText("lokal.dump");
      dialog.btnBackupClick();
      EXPECT_TRUE(QFile::exists(tmp.FilePath("lokal.dump"))) << messages.join('\n').toStdString();
      SetSportDialogHandlers(old);
    }
    delete module;
    SportDataModule = nullptr;
  }
  {
    // The settings file given to the process sets the event notifier to TCP on the loopback
    // address.
    QFile ini(dataDir + "Merovane.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[EventNotifier]\nUseTcp=1\nServer=127.0.0.1\nPort=9\n");
  }
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  // XDG_CONFIG_HOME gives the process its settings folder below config, TMPDIR moves its
  // single-instance folder into the temporary folder, and the offscreen platform runs without a
  // display.
  env.insert("XDG_CONFIG_HOME", config);
  env.insert("TMPDIR", tmp.FilePath("tmp"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral(MEROVANE_BIN_DIR "/Merovane"), QStringList());
  ASSERT_TRUE(p.waitForStarted(10000));
  // The process must still be running after 8 seconds; ending earlier fails the test and prints
  // its output.
  EXPECT_FALSE(p.waitForFinished(8000)) << p.readAll().constData();
  ::kill(pid_t(p.processId()), SIGTERM);
  // SIGTERM goes through TTerminationSignal to a normal shutdown, which must end within 30 seconds
  // with exit code 0.
  EXPECT_TRUE(p.waitForFinished(30000));
  const QString out = QString::fromUtf8(p.readAll());
  EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("Lokale Datenbank")) << out.toStdString();
  EXPECT_FALSE(out.contains("fehlgeschlagen")) << out.toStdString();
  const QString ini = QString::fromUtf8(TestSupport::ReadFileBytes(dataDir + "Merovane.ini"));
  EXPECT_TRUE(ini.contains("[DBConnection]")) << ini.toStdString(); // written back after connecting
  // The last user stopped the server; the folder can go.
  EXPECT_FALSE(TManagedLocalDatabase(root).IsRunning());
  // Removes the local database folder made for this test.
  QDir(root).removeRecursively();
}

} // namespace
