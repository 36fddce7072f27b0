/*
 * Implements the shared test helpers: a temporary folder kept after a failing test, the test
 * cluster's connection data read from environment variables, and whole-file reading.
 */
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <iostream>

namespace TestSupport {

TKeptTempDir::TKeptTempDir() : FDir(std::make_unique<QTemporaryDir>()) {}

TKeptTempDir::~TKeptTempDir()
{
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The result is read in the destructor, so the object must be destroyed while its test is still
  // current.
  if (info && info->result() && info->result()->Failed()) {
    FDir->setAutoRemove(false);
    std::cerr << "kept temporary folder of failed test: " << FDir->path().toStdString() << "\n";
  }
}

QString TKeptTempDir::Path() const { return FDir->path(); }

QString TKeptTempDir::FilePath(const QString& name) const { return FDir->filePath(name); }

TPgTestServer TPgTestServer::FromEnvironment()
{
  TPgTestServer s;
  s.Host = qEnvironmentVariable("MEROVANE_TEST_PGHOST");
  s.Port = qEnvironmentVariableIntValue("MEROVANE_TEST_PGPORT");
  s.User = qEnvironmentVariable("MEROVANE_TEST_PGUSER");
  return s;
}

QByteArray ReadFileBytes(const QString& path)
{
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readAll();
}

} // namespace TestSupport
