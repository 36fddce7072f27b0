// The program's start-up and shut-down, run as a real process on a copy of
// the program in a folder of its own, with test packages in modules/ and
// plugins/ and the settings in a temporary folder.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>

namespace {

// Both paths come from build-time macros; SetUp copies the program binary and the test packages
// from them into a fresh folder for each test.
const QString PackageDir = QStringLiteral(MEROVANE_TEST_PACKAGE_DIR);
const QString BinDir = QStringLiteral(MEROVANE_BIN_DIR);

// Each test gets its own kept temporary folder holding the program copy, its per-user settings and
// the trace file. Run may be called several times in one test, and each call starts from an empty
// trace.
class StartupTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The trailing slash lets the paths below be built by plain concatenation, e.g. App +
    // "modules".
    App = Tmp.FilePath("app/");
    ASSERT_TRUE(QDir().mkpath(App + "modules"));
    // The Ergebnisse folder with its empty config.xml is the only source of the entry that the
    // first test expects at the end of the seeded whitelist, after the package file names.
    ASSERT_TRUE(QDir().mkpath(App + "plugins/Ergebnisse/Reporting"));
    ASSERT_TRUE(QFile::copy(BinDir + "/Merovane", App + "Merovane"));
    ASSERT_TRUE(QFile::copy(PackageDir + "/TestModuleBase.so", App + "modules/TestModuleBase.so"));
    for (const char* name : {"TestPlugInProvider", "TestPlugInDependent", "TestPlugInBroken"})
      ASSERT_TRUE(QFile::copy(PackageDir + "/" + name + ".so", App + "plugins/" + name + ".so"));
    QFile cfg(App + "plugins/Ergebnisse/Reporting/config.xml");
    // Opening for writing creates the empty file; the QFile closes it when it leaves scope.
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    Config = Tmp.FilePath("config");
    Trace = Tmp.FilePath("trace.txt");
  }

  int Run(const QStringList& args)
  {
    // The packages append to the trace file, so it is removed first and then holds only this run's
    // lines.
    QFile::remove(Trace);
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    // XDG_CONFIG_HOME moves the per-user settings into Config, where the tests read
    // Merovane/Merovane.ini; the offscreen platform lets the window open without a display.
    env.insert("XDG_CONFIG_HOME", Config);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MEROVANE_TEST_TRACE", Trace);
    p.setProcessEnvironment(env);
    // Without a database and without the single-instance guard; the program
    // then runs until its main window closes: end it as the desktop would.
    p.start(App + "Merovane", QStringList(args) << "-noconnect" << "-multi");
    // After three seconds the process gets SIGTERM, and the expected traces still end with the
    // packages' fini lines, so the program must shut down in order on that signal.
    if (!p.waitForFinished(3000))
      ::kill(pid_t(p.processId()), SIGTERM);
    EXPECT_TRUE(p.waitForFinished(60000));
    Output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // A crash or kill yields -1 rather than an exit code, so the callers' ASSERT_EQ against 0
    // fails then.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  QStringList TraceLines() const
  {
    return QString::fromUtf8(TestSupport::ReadFileBytes(Trace)).split('\n', Qt::SkipEmptyParts);
  }

  TestSupport::TKeptTempDir Tmp;
  QString App, Config, Trace, Output;
};

void WriteFile(const QString& path, const QByteArray& text)
{
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

} // namespace

TEST_F(StartupTest, FirstStartSeedsThePlugInsWhitelistAndRaisesEventsAroundTheLoads)
{
  ASSERT_EQ(Run({}), 0) << Output.toStdString();
  // The inits follow dependencies, not the alphabetical whitelist: the provider comes before the
  // dependent that links it, and the finis run in reverse. The broken package has an init line but
  // no fini and no line from its handler.
  EXPECT_EQ(TraceLines(), QStringList({
                            "TestModuleBase init",
                            "event 10",
                            "TestPlugInBroken init",
                            "TestPlugInProvider init",
                            "TestPlugInDependent init",
                            "event 11",
                            "event 12",
                            "TestPlugInDependent fini",
                            "TestPlugInProvider fini",
                            "TestModuleBase fini",
                          }));
  EXPECT_TRUE(Output.contains("Startup")) << Output.toStdString();
  EXPECT_TRUE(Output.contains("TestPlugInBroken.so fehlgeschlagen")) << Output.toStdString();

  // The first run writes the seeded whitelist: the package file names sorted, then the folder
  // entry.
  const QString ini = QString::fromUtf8(TestSupport::ReadFileBytes(Config + "/Merovane/Merovane.ini"));
  EXPECT_EQ(ini, "[Plugins]\nWhitelist=TestPlugInBroken,TestPlugInDependent,TestPlugInProvider,Ergebnisse\n");

  // The second start keeps the user's list: a plug-in removed from it stays off.
  WriteFile(Config + "/Merovane/Merovane.ini", "[Plugins]\nWhitelist=TestPlugInProvider\n");
  ASSERT_EQ(Run({}), 0) << Output.toStdString();
  EXPECT_EQ(TraceLines(), QStringList({"TestModuleBase init", "event 10", "TestPlugInProvider init", "event 11",
                                       "event 12", "TestPlugInProvider fini", "TestModuleBase fini"}));
}

TEST_F(StartupTest, ConfigArgumentNamesTheSettingsFileAndEmptyWhitelistIsRemoved)
{
  const QString ini = Tmp.FilePath("eigene.ini");
  WriteFile(ini, "[Application]\nExpertMode=1\n\n[Modules]\nWhitelist=Keins\n\n[Plugins]\nWhitelist=\n\n[Eigenes]\nSchluessel=bleibt = so\n");
  // The [Modules] whitelist names no present module and the [Plugins] whitelist is empty, so no
  // package init runs.
  ASSERT_EQ(Run({"-config", ini}), 0) << Output.toStdString();
  EXPECT_TRUE(TraceLines().isEmpty()) << TraceLines().join(", ").toStdString(); // nothing loaded
  // On write-back only the empty Whitelist key disappears; other sections, blank lines and a value
  // that itself contains " = " are kept byte for byte.
  EXPECT_EQ(QString::fromUtf8(TestSupport::ReadFileBytes(ini)),
            "[Application]\nExpertMode=1\n\n[Modules]\nWhitelist=Keins\n\n[Plugins]\n\n[Eigenes]\nSchluessel=bleibt = so\n");
  EXPECT_TRUE(QDir(Config + "/Merovane").exists()); // the per-user folder is made all the same
  EXPECT_FALSE(QFile::exists(Config + "/Merovane/Merovane.ini"));

  WriteFile(ini, "[Plugins]\nWhitelist=TestPlugInDependent,TestPlugInProvider\n");
  ASSERT_EQ(Run({"--config=" + ini}), 0) << Output.toStdString();
  EXPECT_EQ(TraceLines(), QStringList({"TestModuleBase init", "event 10", "TestPlugInProvider init",
                                       "TestPlugInDependent init", "event 11", "event 12", "TestPlugInDependent fini",
                                       "TestPlugInProvider fini", "TestModuleBase fini"}));
}
