// The managed local database on a fresh per-user folder: initialised and
// started on first use, shared by several users, stopped with the last one,
// started again after a crash, and a server restart under a connected module.
#include "DbTestFixture.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "ManagedLocalDatabase.h"
#include "MemIniFile.h"
#include "SportDataModuleUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>

using namespace DbTest;

namespace {

qint64 PostmasterPid(const TManagedLocalDatabase& db)
{
  QFile f(db.DataDirectory() + "/postmaster.pid");
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  return QString::fromLatin1(f.readLine()).trimmed().toLongLong();
}

// Gone, or a zombie waiting for its parent.
bool ProcessGone(qint64 pid)
{
  // A pid of 0 or below counts as gone; kill with 0 would otherwise signal the process group.
  // ESRCH means no such process, while any other kill failure falls through to the /proc check.
  if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
    return true;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return true;
  const QByteArray line = stat.readAll();
  // The state letter follows ") " after the command name. lastIndexOf copes with a ')' inside the
  // name. In "1234 (postgres) Z 1", close is 14 and index 16 holds 'Z'. An unreadable stat file
  // means the process vanished meanwhile.
  const int close = line.lastIndexOf(')');
  return close > 0 && close + 2 < line.size() && line.at(close + 2) == 'Z';
}

} // namespace

TEST(ManagedLocalDatabase, FreshFolderIsInitialisedSharedAndStoppedWithTheLastUser)
{
  TServerFolder folder;
  const QString root = folder.Path() + "/Database";
  TManagedLocalDatabase first(root);
  ASSERT_NO_THROW(first.Acquire());
  EXPECT_TRUE(first.IsRunning());
  {
    QSqlDatabase db = Db::OpenConnection(first.Params("postgres"), "local");
    EXPECT_EQ(Db::SelectValue(db, TSqlStatement("SHOW server_encoding")).toString(), "UTF8");
    // An empty listen_addresses means the server accepts only its Unix socket.
    EXPECT_EQ(Db::SelectValue(db, TSqlStatement("SHOW listen_addresses")).toString(), "") << "reachable over TCP";
  }
  Db::RemoveConnection("local");
  // The socket folder must not be readable by group or others, nor searchable by others.
  EXPECT_EQ(QFile::permissions(first.SocketDirectory()) & (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup), 0);

  // A second user (another instance) shares the running server.
  TManagedLocalDatabase second(root);
  second.Acquire();
  // Both objects must report the same postmaster. The first Release must leave it running; the
  // second stops it, and the process may take up to 10 s to exit.
  const qint64 pid = PostmasterPid(first);
  first.Release();
  EXPECT_TRUE(second.IsRunning()) << "stopped while another instance used it";
  EXPECT_EQ(PostmasterPid(second), pid);
  second.Release();
  EXPECT_FALSE(second.IsRunning());
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(pid); }, 10000));

  // The next start reuses the initialised folder.
  TManagedLocalDatabase third(root);
  third.Acquire();
  EXPECT_TRUE(third.IsRunning());
}

TEST(ManagedLocalDatabase, SecondProgramSharesTheServerUntilItEnds)
{
  TServerFolder folder;
  const QString root = folder.Path() + "/Database";
  QProcess other;
  // A helper program holds the database until a line arrives or its standard input closes. The 60
  // s wait covers initialising the folder on first start.
  other.start(QStringLiteral(MEROVANE_LOCAL_DB_USER), {root});
  ASSERT_TRUE(other.waitForStarted(5000));
  ASSERT_TRUE(WaitFor([&] { return other.readAllStandardOutput().contains("ready"); }, 60000)) << other.readAllStandardError().toStdString();

  TManagedLocalDatabase own(root);
  own.Acquire();
  const qint64 pid = PostmasterPid(own);
  own.Release();
  EXPECT_TRUE(own.IsRunning()) << "stopped while the other program used it";

  // Writing a line and closing stdin makes the helper release and exit with 0. As the last user it
  // stops the server.
  other.write("quit\n");
  other.closeWriteChannel();
  ASSERT_TRUE(other.waitForFinished(60000));
  EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(pid); }, 10000)) << "the last program left the server running";

  // A program that dies without letting go does not keep it alive.
  QProcess crashed;
  crashed.start(QStringLiteral(MEROVANE_LOCAL_DB_USER), {root});
  ASSERT_TRUE(WaitFor([&] { return crashed.readAllStandardOutput().contains("ready"); }, 60000));
  // QProcess::kill sends SIGKILL, so the helper never releases. The next last user must still stop
  // the server.
  crashed.kill();
  crashed.waitForFinished(5000);
  TManagedLocalDatabase last(root);
  last.Acquire();
  const qint64 pid2 = PostmasterPid(last);
  last.Release();
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(pid2); }, 10000));
}

TEST(ManagedLocalDatabase, StalePidFileOfAKilledServerIsHandled)
{
  TServerFolder folder;
  const QString root = folder.Path() + "/Database";
  {
    TManagedLocalDatabase db(root);
    db.Acquire();
    const qint64 pid = PostmasterPid(db);
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return ProcessGone(pid); }, 10000));
    ASSERT_TRUE(QFile::exists(db.DataDirectory() + "/postmaster.pid"));
    EXPECT_FALSE(db.IsRunning());
    // The acquired object brings it back.
    db.EnsureRunning();
    EXPECT_TRUE(db.IsRunning());
  }
  // A pid file naming a live process that is no server.
  TManagedLocalDatabase db(root);
  QFile pidFile(db.DataDirectory() + "/postmaster.pid");
  ASSERT_TRUE(pidFile.open(QIODevice::WriteOnly));
  // The pid file names this live test process and the data directory. Acquire must still start a
  // real server.
  pidFile.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n" + db.DataDirectory().toUtf8() + "\n");
  pidFile.close();
  ASSERT_NO_THROW(db.Acquire());
  EXPECT_TRUE(db.IsRunning());
}

TEST(ManagedLocalDatabase, ModuleRunsOnTheLocalDatabaseAndSurvivesAServerRestart)
{
  TModuleEnvironment env;
  TServerFolder folder;
  TTestUserInterface ui;
  SportDataModule = new TSportDataModule();
  SportDataModule->SetUserInterface(&ui);
  SportDataModule->SetLocalDatabaseRoot(folder.Path() + "/Database");
  ASSERT_TRUE(SportDataModule->IsManagedLocal());

  QHash<quint32, int> counts;
  // dummy serves only as the owner key for unregistering the handlers. The handlers capture counts
  // by reference and are removed before the test returns.
  int dummy = 0;
  for (quint32 code : {APP_DB_CONNECTED, APP_DB_DISCONNECTED, APP_DB_CONNECTION_LOST})
    AppEventNotifier->RegisterHandler(code, TNotifyEvent::FromFunction([&counts, code](TObject*) { counts[code]++; }), &dummy);

  // First start: the database is missing and is created with the schema.
  ui.Answers = {TDbAnswer::Yes};
  ASSERT_EQ(SportDataModule->Connect(false), crSuccess);
  EXPECT_EQ(ui.LoginDialogs, 0);
  EXPECT_EQ(SportDataModule->GetSQLResultField(TSqlStatement("SELECT MetaData_Value FROM MetaData WHERE MetaData_Key = ?", {"PatchLevel"})),
            QVariant("3.24"));
  EXPECT_FALSE(AppIniFile->ValueExists(DBConnectionIni::Section, DBConnectionIni::KeyServer)) << "the socket folder was written back as server";
  EXPECT_EQ(counts[APP_DB_CONNECTED], 1);

  SportDataModule->Disconnect();
  EXPECT_EQ(counts[APP_DB_DISCONNECTED], 1);
  ASSERT_TRUE(SportDataModule->TryConnect(SportDataModule->Settings()));
  EXPECT_EQ(counts[APP_DB_CONNECTED], 2);
  SportDataModule->CommitSQL(TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {"Vor dem Neustart"}));

  // The server goes down (fast shutdown): the next statement fails, the
  // module reports the loss and connects again by itself.
  TManagedLocalDatabase probe(SportDataModule->LocalDatabaseRoot());
  const qint64 pid = PostmasterPid(probe);
  ::kill(pid_t(pid), SIGINT);
  ASSERT_TRUE(WaitFor([&] { return ProcessGone(pid); }, 20000));
  EXPECT_THROW(SportDataModule->CommitSQL(TSqlStatement("SELECT 1")), EDatabaseError);
  EXPECT_TRUE(WaitFor([&] { return counts[APP_DB_CONNECTION_LOST] == 1; }, 5000));
  EXPECT_EQ(counts[APP_DB_DISCONNECTED], 2);
  EXPECT_TRUE(WaitFor([&] { return SportDataModule->Connected(); }, 30000));
  EXPECT_EQ(counts[APP_DB_CONNECTED], 3);
  // The row committed before the restart is read back over the new connection.
  EXPECT_EQ(SportDataModule->GetSQLResultField(TSqlStatement("SELECT Club_Name FROM Club")), QVariant("Vor dem Neustart"));

  for (quint32 code : {APP_DB_CONNECTED, APP_DB_DISCONNECTED, APP_DB_CONNECTION_LOST})
    AppEventNotifier->UnRegisterHandler(code, &dummy);
  // The module is the last user, so deleting it must stop the server.
  delete SportDataModule;
  SportDataModule = nullptr;
  EXPECT_FALSE(probe.IsRunning()) << "the last instance left the server running";
}
