// The package loader against real package files built for these tests.
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "Logging.h"
#include "PackageLoader.h"
#include "PlugIns.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <log4cxx/logmanager.h>

namespace {

// Build-time directory of the prebuilt test packages; SetUp copies from it so each test loads
// copies in its own directory, while the ReadPackageInfo test reads the files here in place.
const QString PackageDir = QStringLiteral(MEROVANE_TEST_PACKAGE_DIR);

// Every test gets a fresh plugins directory holding three real packages, a file with a .so name
// that is no library and a file without that extension, plus its own trace file, log file, plug-in
// list and event notifier.
class PackageLoaderTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Ends in a slash, so file names are appended by plain concatenation throughout.
    Plugins = Tmp.FilePath("plugins/");
    QDir().mkpath(Plugins);
    for (const char* name : {"TestPlugInProvider", "TestPlugInDependent", "TestPlugInBroken"})
      ASSERT_TRUE(QFile::copy(PackageDir + "/" + name + ".so", Plugins + name + ".so")) << name;
    // Matches the package mask by its extension but holds plain text, so loading it fails; the
    // first test expects a log line naming it.
    QFile junk(Plugins + "Junk.so");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("das ist keine Bibliothek");
    junk.close();
    // Opening for writing creates it empty and the destructor closes it, giving the directory a
    // file without the .so extension.
    QFile other(Plugins + "liesmich.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));

    TracePath = Tmp.FilePath("trace.txt");
    // The test packages write their init and fini lines to the file this variable names;
    // TraceLines reads them back in order.
    qputenv("MEROVANE_TEST_TRACE", TracePath.toUtf8());
    LogPath = Tmp.FilePath("loader.log");
    // Root logger at DEBUG into LogPath; the pattern leaves just level and message on each line,
    // so tests can search for whole messages with contains.
    ConfigureLogging({"log4d.rootLogger=DEBUG, F", "log4d.appender.F=TLogFileAppender",
                      "log4d.appender.F.fileName=" + LogPath, "log4d.appender.F.layout=TLogPatternLayout",
                      "log4d.appender.F.layout.pattern=%p %m%n"});

    // The tests read these globals after loading; new ones per test keep registrations and
    // handlers from one test out of the next.
    AppPlugIns = new TPlugIns();
    AppEventNotifier = new TEventNotifier(false, 0);
  }

  void TearDown() override
  {
    // Deleted in reverse order of creation and set to nullptr so nothing left over reaches freed
    // objects.
    delete AppEventNotifier;
    AppEventNotifier = nullptr;
    delete AppPlugIns;
    AppPlugIns = nullptr;
    // Clears the trace variable and hands ConfigureLogging an empty list, undoing what SetUp set
    // for this test.
    qunsetenv("MEROVANE_TEST_TRACE");
    ConfigureLogging({});
  }

  QStringList TraceLines() const
  {
    // SkipEmptyParts drops the empty piece after the final newline, so a trace of two lines gives
    // exactly two entries.
    return QString::fromUtf8(TestSupport::ReadFileBytes(TracePath)).split('\n', Qt::SkipEmptyParts);
  }
  QString Log() const
  {
    log4cxx::LogManager::getRootLogger()->getAllAppenders(); // keep the appender alive
    return QString::fromUtf8(TestSupport::ReadFileBytes(LogPath));
  }
  // Class names in the order AppPlugIns iterates them; the first test expects the provider's
  // before the dependent's.
  static QStringList Registered()
  {
    QStringList names;
    for (const TPlugInClass* c : *AppPlugIns)
      names << c->ClassName();
    return names;
  }
  // Package names by index; the first test shows this order is load order, not file-name order.
  static QStringList Loaded(const TExternalPlugInManager& m)
  {
    QStringList names;
    for (int i = 0; i < m.Packages().Count(); ++i)
      names << m.Packages().GetItem(i)->Name();
    return names;
  }

  TestSupport::TKeptTempDir Tmp;
  QString Plugins, TracePath, LogPath;
};

} // namespace

TEST_F(PackageLoaderTest, LoadsRequirementsFirstSkipsBrokenFilesAndReleasesEverything)
{
  {
    // Scoped to the inner block so the loader's destructor runs before the checks that follow it.
    TExternalPlugInManager loader(AppPlugIns);
    // No whitelist is set and the third argument is false, so every file the mask matches is
    // tried, Broken and Junk included.
    loader.LoadPlugIns(Plugins, TExternalPlugInManager::PackageFileMask(), false);

    // "Dependent" sorts first but needs "Provider": Provider's init runs first.
    EXPECT_EQ(Loaded(loader), QStringList({"TestPlugInProvider", "TestPlugInDependent"}));
    EXPECT_EQ(Registered(), QStringList({"TTestPlugInProvider", "TTestPlugInDependent"}));
    // A lowercase bare file name still matches the loaded provider, while the full path of the
    // failed Broken package does not.
    EXPECT_TRUE(loader.Packages().IsFileLoaded("testpluginprovider.so"));
    EXPECT_FALSE(loader.Packages().IsFileLoaded(Plugins + "TestPlugInBroken.so"));

    // The broken package's class and handler are gone again.
    EXPECT_EQ(ClassRegistry::GetClass("TTestBrokenClass"), nullptr);
    EXPECT_EQ(AppEventNotifier->HandlerCount(), 1); // the bus's own ping handler
    // Asking by the provider's class yields two entries, so the dependent's class is counted under
    // the provider's.
    auto dependents = AppPlugIns->GetPlugIns(ClassRegistry::FindClass("TTestPlugInProvider"));
    EXPECT_EQ(dependents->Count(), 2);

    const QString log = Log();
    EXPECT_TRUE(log.contains(Plugins + "Junk.so kann nicht geladen werden")) << log.toStdString();
    EXPECT_TRUE(log.contains("Initialisierung des Pakets " + Plugins + "TestPlugInBroken.so fehlgeschlagen: Absichtlicher Fehler"))
      << log.toStdString();

    // Empties the package list while the loader still exists.
    loader.ReleasePackages();
    EXPECT_EQ(loader.Packages().Count(), 0);
  }
  // With the loader gone, no class remains in the plug-in list or the class registry.
  EXPECT_EQ(AppPlugIns->Count(), 0);
  EXPECT_EQ(ClassRegistry::GetClass("TTestPlugInProvider"), nullptr);
  EXPECT_EQ(ClassRegistry::GetClass("TTestPlugInDependent"), nullptr);
  // Broken sorts first and inits first, and its failure gives no fini; Provider inits before
  // Dependent though it sorts after, and fini runs the other way round: Dependent, then Provider.
  EXPECT_EQ(TraceLines(), QStringList({"TestPlugInBroken init", "TestPlugInProvider init", "TestPlugInDependent init",
                                       "TestPlugInDependent fini", "TestPlugInProvider fini"}));
}

TEST_F(PackageLoaderTest, WhitelistRestrictsLoadingAndRefusesAnUnlistedRequirement)
{
  // Each case: the whitelist, the package names expected loaded in order, and a log fragment to
  // find or nullptr.
  struct {
    const char* title;
    QStringList whitelist;
    QStringList loaded;
    const char* logged;
  } cases[] = {
    {"requirement not whitelisted", {"TestPlugInDependent"}, {},
     "TestPlugInDependent.so wird nicht geladen: es benötigt das Paket TestPlugInProvider, das nicht in der Whitelist steht"},
    {"both, any spelling", {"testplugindependent.SO", "TESTPLUGINPROVIDER", "Ergebnisse"},
     {"TestPlugInProvider", "TestPlugInDependent"}, nullptr},
    {"provider alone", {"TestPlugInProvider"}, {"TestPlugInProvider"}, nullptr},
    {"empty list loads nothing", {}, {}, nullptr},
  };
  // Case one refuses Dependent because its requirement Provider is unlisted; case two shows
  // entries match ignoring case, with or without .so, and that unknown names are passed over; an
  // empty list loads nothing even though the third argument is true.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // A new loader per case, but AppPlugIns and the log file are shared, so each case must release
    // everything it registered.
    TExternalPlugInManager loader(AppPlugIns);
    loader.Whitelist() = c.whitelist;
    loader.LoadPlugIns(Plugins, TExternalPlugInManager::PackageFileMask(), true);
    EXPECT_EQ(Loaded(loader), c.loaded);
    if (c.logged)
      EXPECT_TRUE(Log().contains(QString::fromUtf8(c.logged))) << Log().toStdString();
    loader.ReleasePackages();
    EXPECT_EQ(AppPlugIns->Count(), 0);
  }
  // Broken was never whitelisted, so unlike in the first test its init never ran.
  EXPECT_FALSE(TraceLines().contains("TestPlugInBroken init"));
}

TEST_F(PackageLoaderTest, APackageLoadedByOneLoaderSatisfiesAnother)
{
  const QString modules = Tmp.FilePath("modules/");
  QDir().mkpath(modules);
  // Moves Provider out, so the plugins directory offers Dependent without its requirement.
  ASSERT_TRUE(QFile::rename(Plugins + "TestPlugInProvider.so", modules + "TestPlugInProvider.so"));
  // The dependent links the provider by name; the dynamic linker takes the one
  // the module loader brought in.

  TExternalPlugInManager moduleLoader(AppPlugIns);
  TExternalPlugInManager plugInLoader(AppPlugIns);
  moduleLoader.LoadPlugIns(modules, TExternalPlugInManager::PackageFileMask(), false);
  plugInLoader.Whitelist() = {"TestPlugInDependent"};
  // Provider is not on this whitelist, yet Dependent loads because the other loader already holds
  // Provider; compare case one of the whitelist test.
  plugInLoader.LoadPlugIns(Plugins, TExternalPlugInManager::PackageFileMask(), true);
  EXPECT_EQ(Loaded(moduleLoader), QStringList({"TestPlugInProvider"}));
  EXPECT_EQ(Loaded(plugInLoader), QStringList({"TestPlugInDependent"}));
  // The dependent's loader is released first, before the package it needs.
  plugInLoader.ReleasePackages();
  moduleLoader.ReleasePackages();
  EXPECT_EQ(AppPlugIns->Count(), 0);
}

// Entries are trimmed and compared, ignoring case, against the file name with or without its
// extension; a prefix or an empty entry matches nothing.
TEST(PackageLoader, WhitelistEntriesMatchNameWithOrWithoutExtension)
{
  EXPECT_TRUE(TExternalPlugInManager::WhitelistEntryMatches("Kestrune", "/x/plugins/Kestrune.so"));
  EXPECT_TRUE(TExternalPlugInManager::WhitelistEntryMatches(" kestrune.SO ", "/x/plugins/Kestrune.so"));
  EXPECT_FALSE(TExternalPlugInManager::WhitelistEntryMatches("Kestr", "/x/plugins/Kestrune.so"));
  EXPECT_FALSE(TExternalPlugInManager::WhitelistEntryMatches("", "/x/plugins/Kestrune.so"));
}

TEST(PackageLoader, ReadsPackageInformationWithoutLoading)
{
  // One info object is reused; the second call overwrites Name and Description, and the
  // dependent's empty Description shows the old text is not kept.
  TPackageInfo info;
  ASSERT_TRUE(ReadPackageInfo(PackageDir + "/TestPlugInProvider.so", info));
  EXPECT_EQ(info.Name, "TestPlugInProvider");
  EXPECT_EQ(info.Description, QString::fromUtf8("Testpaket \"Anbieter\" für 1 Ladetest"));
  EXPECT_FALSE(info.Version.isEmpty());
  EXPECT_EQ(ClassRegistry::GetClass("TTestPlugInProvider"), nullptr); // nothing was loaded
  ASSERT_TRUE(ReadPackageInfo(PackageDir + "/TestPlugInDependent.so", info));
  EXPECT_EQ(info.Name, "TestPlugInDependent");
  EXPECT_EQ(info.Description, "");
  // A text file and a missing file both give false rather than an error.
  EXPECT_FALSE(ReadPackageInfo(QStringLiteral(MEROVANE_TEST_SOURCE_DIR) + "/PackageLoaderTest.cpp", info));
  EXPECT_FALSE(ReadPackageInfo(PackageDir + "/fehlt.so", info));
}
