// The discarding appender: on the root logger from the package's start, and
// known to the logging configuration by its settings class name.
#include "Logging.h"
#include "NullAppender.h"

#include <gtest/gtest.h>
#include <log4cxx/logger.h>

TEST(NullAppender, OnTheRootLoggerAndUsableFromTheSettings)
{
  auto root = log4cxx::Logger::getRootLogger();
  auto null = root->getAppender(LOG4CXX_STR("null"));
  ASSERT_TRUE(null);
  EXPECT_TRUE(log4cxx::cast<mvlog::NullAppender>(null));

  const QStringList warnings =
    ConfigureLogging({"log4d.rootLogger=DEBUG, quiet", "log4d.appender.quiet=TLogNullAppender"});
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
  auto quiet = root->getAppender(LOG4CXX_STR("quiet"));
  ASSERT_TRUE(quiet);
  EXPECT_TRUE(log4cxx::cast<mvlog::NullAppender>(quiet));
  LOG4CXX_ERROR(MvLogger("LineProtocol"), "discarded"); // goes nowhere, breaks nothing
  // Back to silence at INFO for the rest of the run.
  root->setLevel(log4cxx::Level::getInfo());
}
