#pragma once
// Helpers shared by the test programs.
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace TestSupport {

// A temporary folder that is kept when the current test failed, so that a
// failure on CI leaves something to look at (its path is printed then).
class TKeptTempDir {
public:
  TKeptTempDir();
  ~TKeptTempDir();
  QString Path() const;
  QString FilePath(const QString& name) const;

private:
  std::unique_ptr<QTemporaryDir> FDir;
};

// Connection data of the throwaway PostgreSQL cluster that the CTest fixture
// "pg" starts. Tests that need it fail (never skip) when it is not there.
struct TPgTestServer {
  QString Host; // socket folder
  int Port = 0;
  QString User;
  static TPgTestServer FromEnvironment();
  bool IsAvailable() const { return !Host.isEmpty(); }
};

// Reads a whole file as bytes; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);

} // namespace TestSupport
