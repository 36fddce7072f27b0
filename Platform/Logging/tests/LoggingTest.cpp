/*
 * Checks the Log4D translation end to end: key and class mapping, a file appender configured from
 * Log4D keys with a per-logger level, a broken section that warns yet keeps logging, and the
 * preservation of a root appender named "null". Configuring tests call LogManager::shutdown before
 * reading their file, closing the appenders.
 */
#include "Logging.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <log4cxx/fileappender.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/simplelayout.h>

TEST(Logging, MapsLog4DKeysAndClasses)
{
  struct {
    const char* key;
    const char* mapped;
  } keys[] = {
    {"log4d.rootLogger", "log4j.rootLogger"},
    {"LOG4D.ROOTLOGGER", "log4j.rootLogger"},
    {"log4d.logger.LineProtocol", "log4j.logger.LineProtocol"},
    {"log4d.category.UDPBcast", "log4j.logger.UDPBcast"},
    {"log4d.additive.WeighCheck", "log4j.additivity.WeighCheck"},
    {"log4d.threshold", "log4j.threshold"},
    {"log4d.appender.F", "log4j.appender.F"},
    {"log4d.appender.F.fileName", "log4j.appender.F.File"},
    {"log4d.appender.F.append", "log4j.appender.F.Append"},
    {"log4d.appender.F.layout", "log4j.appender.F.layout"},
    {"log4d.appender.F.layout.pattern", "log4j.appender.F.layout.ConversionPattern"},
    {"log4j.appender.X.File", "log4j.appender.X.File"}, // native keys pass
    {"log4d.appender.F.colour", ""},
    {"log4d.loggerFactory", ""},
    {"rootLogger", ""},
  };
  // An empty expected string means the key is not accepted: an unknown appender property, a key
  // that merely starts with "logger", and a key without prefix.
  for (const auto& k : keys)
    EXPECT_EQ(MapLoggingKey(k.key), QString(k.mapped)) << k.key;
  EXPECT_EQ(MapLoggingClass("TLogFileAppender"), "org.apache.log4j.FileAppender");
  EXPECT_EQ(MapLoggingClass("TLogPatternLayout"), "org.apache.log4j.PatternLayout");
  EXPECT_EQ(MapLoggingClass("TLogMemoAppender"), "");
}

TEST(Logging, ConfiguresAFileAppenderFromLog4DKeys)
{
  TestSupport::TKeptTempDir dir;
  const QString file = dir.FilePath("merovane.log");
  const auto warnings = ConfigureLogging({
    "log4d.rootLogger=INFO, Datei",
    "log4d.logger.LineProtocol=ERROR",
    "log4d.appender.Datei=TLogFileAppender",
    "log4d.appender.Datei.fileName=" + file,
    "log4d.appender.Datei.layout=TLogPatternLayout",
    "log4d.appender.Datei.layout.pattern=%p %c %m%n",
  });
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
  LOG4CXX_INFO(MvLogger("Start"), "Startup " << QString::fromUtf8("Müller"));
  // This is below the ERROR level set for this logger, so it is absent from the expected text even
  // though the root is at INFO.
  LOG4CXX_WARN(MvLogger("LineProtocol"), "unterdrückt");
  LOG4CXX_ERROR(MvLogger("LineProtocol"), "sichtbar");
  log4cxx::LogManager::shutdown();
  const QString text = QString::fromUtf8(TestSupport::ReadFileBytes(file));
  // The pattern "%p %c %m%n" gives level, logger name and message per line, and the non-ASCII text
  // arrives as UTF-8.
  EXPECT_EQ(text, QString::fromUtf8("INFO Start Startup Müller\nERROR LineProtocol sichtbar\n"));
}

TEST(Logging, BrokenSectionWarnsAndKeepsLogging)
{
  TestSupport::TKeptTempDir dir;
  const QString file = dir.FilePath("ok.log");
  const auto warnings = ConfigureLogging({
    "das ist keine Zeile",
    "log4d.rootLogger=DEBUG, Gut, Weg",
    "log4d.appender.Weg=TLogMemoAppender",
    "log4d.appender.Weg.fileName=/nirgends",
    "log4d.appender.Gut=TLogFileAppender",
    "log4d.appender.Gut.fileName=" + file,
    "log4d.appender.Gut.layout=TLogPatternLayout",
    "log4d.appender.Gut.layout.pattern=%m%n",
    "log4d.unbekannt=1",
  });
  // Three warnings: the line without '=', the unknown class of Weg, and the unknown key. Weg's
  // fileName line is dropped silently.
  EXPECT_EQ(warnings.size(), 3) << warnings.join("\n").toStdString();
  LOG4CXX_DEBUG(MvLogger("X"), "weiter");
  log4cxx::LogManager::shutdown();
  const QString text = QString::fromUtf8(TestSupport::ReadFileBytes(file));
  // endsWith rather than equality, because the three warnings are also logged to root and land in
  // the same file first.
  EXPECT_TRUE(text.endsWith("weiter\n")) << text.toStdString();
}

TEST(Logging, KeepsTheRootLoggersNullAppender)
{
  // An appender named "null" on the root logger (the connector package's)
  // survives a configuration from the settings.
  auto root = log4cxx::Logger::getRootLogger();
  auto layout = std::make_shared<log4cxx::SimpleLayout>();
  // Any appender will do here; ConfigureLogging recognises it only by the name "null".
  auto discard = std::make_shared<log4cxx::FileAppender>(layout, LOG4CXX_STR("/dev/null"), true);
  discard->setName(LOG4CXX_STR("null"));
  root->addAppender(discard);
  TestSupport::TKeptTempDir dir;
  ConfigureLogging({"log4d.rootLogger=INFO, F", "log4d.appender.F=TLogFileAppender",
                    "log4d.appender.F.fileName=" + dir.FilePath("x.log")});
  // The same object, not a new one, is on the root afterwards, next to the configured F.
  EXPECT_EQ(root->getAppender(LOG4CXX_STR("null")), discard);
  EXPECT_TRUE(root->getAppender(LOG4CXX_STR("F")));
  // Removed so that later tests in the process do not find it on the root.
  root->removeAppender(discard);
  log4cxx::LogManager::shutdown();
}
