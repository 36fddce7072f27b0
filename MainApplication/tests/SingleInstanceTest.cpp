#include "SingleInstance.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(SingleInstance, SecondGuardHandsOverToTheFirst)
{
  TestSupport::TKeptTempDir tmp;
  const QString folder = tmp.FilePath("guard");
  TSingleInstanceGuard first(folder);
  ASSERT_EQ(first.Acquire(), TSingleInstanceGuard::ioFirst);
  QSignalSpy activated(&first, &TSingleInstanceGuard::ActivationRequested);

  // A second process of the same user: run the check from a child process so
  // that the lock is contended across processes as it is in real use.
  QProcess child;
  child.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {folder});
  ASSERT_TRUE(child.waitForStarted());
  for (int i = 0; i < 100 && activated.isEmpty(); ++i)
    QTest::qWait(50);
  if (child.state() != QProcess::NotRunning)
    ASSERT_TRUE(child.waitForFinished(10000));
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), "other");
  EXPECT_EQ(activated.size(), 1);
}

TEST(SingleInstance, LeftoversOfAKilledInstanceDoNotBlock)
{
  TestSupport::TKeptTempDir tmp;
  const QString folder = tmp.FilePath("guard");
  QProcess child;
  child.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {folder, "hold"});
  ASSERT_TRUE(child.waitForReadyRead(10000));
  EXPECT_EQ(QString::fromUtf8(child.readLine()).trimmed(), "first");
  child.kill(); // lock file and socket stay behind
  child.waitForFinished();
  EXPECT_TRUE(QFile::exists(folder + "/AppStart.lock"));
  EXPECT_TRUE(QFile::exists(folder + "/AppStart.sock"));

  TSingleInstanceGuard next(folder);
  EXPECT_EQ(next.Acquire(), TSingleInstanceGuard::ioFirst);
}

TEST(SingleInstance, MultiSwitchAnyPrefixAnyCase)
{
  struct {
    QStringList args;
    bool multi;
  } cases[] = {
    {{"prog", "multi"}, false}, // a switch needs its prefix
    {{"prog", "/multi"}, true},
    {{"prog", "-MULTI"}, true},
    {{"prog", "--Multi"}, true},
    {{"prog", "--multiple"}, false},
    {{"/multi"}, false}, // the program path is not an argument
  };
  for (const auto& c : cases)
    EXPECT_EQ(TSingleInstanceGuard::HasMultiSwitch(c.args), c.multi) << c.args.join(' ').toStdString();
}
