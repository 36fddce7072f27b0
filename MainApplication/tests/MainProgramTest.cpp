// The program as a process: a copy in a folder of its own with a test
// package of menu commands, settings, lock and socket in temporary folders,
// offscreen, the event bus in TCP mode towards loopback. Started with
// "noconnect" (no database); ended by SIGTERM, which closes the main window
// like the user would.
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

namespace {

const QString BinDir = QStringLiteral(MEROVANE_BIN_DIR);
const QString PackageDir = QStringLiteral(MEROVANE_MAIN_TEST_PACKAGE_DIR);

class MainProgramTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    App = Tmp.FilePath("app/");
    ASSERT_TRUE(QDir().mkpath(App + "modules"));
    ASSERT_TRUE(QDir().mkpath(App + "plugins"));
    ASSERT_TRUE(QFile::copy(BinDir + "/Merovane", App + "Merovane"));
    ASSERT_TRUE(QFile::copy(PackageDir + "/TestMenuCommands.so", App + "plugins/TestMenuCommands.so"));
    Config = Tmp.FilePath("config");
    Ini = Config + "/Merovane/Merovane.ini";
    ASSERT_TRUE(QDir().mkpath(Config + "/Merovane"));
    ASSERT_TRUE(QDir().mkpath(Tmp.FilePath("tmp")));
    WriteIni("[EventNotifier]\nUseTcp=1\nEventServer=127.0.0.1\n\n[Plugins]\nWhitelist=TestMenuCommands\n");
  }
  void TearDown() override
  {
    for (QProcess* p : Started) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
      delete p;
    }
  }
  void WriteIni(const QByteArray& text)
  {
    QFile f(Ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QProcess* Start(const QStringList& args)
  {
    auto* p = new QProcess();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", Config);
    env.insert("TMPDIR", Tmp.FilePath("tmp"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(App + "Merovane", args);
    Started << p;
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
  }
  // Running with its window up: the guard's socket exists by then and the
  // process is still alive a moment later.
  static bool StaysUp(QProcess* p, int ms = 1500) { return !p->waitForFinished(ms) && p->state() == QProcess::Running; }
  static int Terminate(QProcess* p)
  {
    ::kill(pid_t(p->processId()), SIGTERM);
    EXPECT_TRUE(p->waitForFinished(20000)) << p->readAll().constData();
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
  }
  QString IniText() const { return QString::fromUtf8(TestSupport::ReadFileBytes(Ini)); }

  TestSupport::TKeptTempDir Tmp;
  QString App, Config, Ini;
  QList<QProcess*> Started;
};

TEST_F(MainProgramTest, SecondStartHandsOverMultiStartsAnotherAndSigtermEndsWritingTheSettings)
{
  QProcess* first = Start({"-noconnect"});
  ASSERT_TRUE(StaysUp(first, 3000)) << first->readAll().constData();

  // A second copy ends at once and writes no settings of its own.
  const QString secondIni = Tmp.FilePath("zweite.ini");
  QProcess* second = Start({"-noconnect", "-config", secondIni});
  ASSERT_TRUE(second->waitForFinished(20000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_FALSE(QFile::exists(secondIni));
  EXPECT_EQ(first->state(), QProcess::Running);

  // "multi" starts a real second instance.
  const QString multiIni = Tmp.FilePath("multi.ini");
  QProcess* multi = Start({"/MULTI", "-noconnect", "-config", multiIni});
  ASSERT_TRUE(StaysUp(multi)) << multi->readAll().constData();
  EXPECT_EQ(Terminate(multi), 0);
  EXPECT_TRUE(QFile::exists(multiIni));

  EXPECT_EQ(Terminate(first), 0);
  const QString ini = IniText();
  EXPECT_TRUE(ini.contains("Whitelist=TestMenuCommands")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("UseTcp=1")) << ini.toStdString();
}

TEST_F(MainProgramTest, KilledInstanceLeavesNothingThatBlocksTheNextStart)
{
  QProcess* first = Start({"-noconnect"});
  ASSERT_TRUE(StaysUp(first, 3000));
  first->kill(); // no clean-up: lock file and socket stay behind
  first->waitForFinished(5000);

  QProcess* next = Start({"-noconnect"});
  ASSERT_TRUE(StaysUp(next, 3000)) << next->readAll().constData();
  EXPECT_EQ(Terminate(next), 0);
}

} // namespace
