#pragma once
// Databases for the tests on the throwaway cluster of the "pg" fixture: the
// schema is built once per test program into a template database, and each
// test gets a clone of it (a quarter of a second instead of a new schema).
// TModuleEnvironment sets up the process globals the database module needs,
// with the event bus in TCP mode towards loopback only.
#include "DbAccess.h"
#include "SportDataModuleUnit.h"
#include "SportDialogs.h"
#include "TestSupport.h"

#include <QString>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace DbTest {

// The test server's connection data for Database.
TDbConnectionParams ServerParams(const QString& database = QStringLiteral("postgres"));
// The schema script installed beside the program.
QString InitialScript();
// Makes a fresh copy of the schema template under Name (dropping an old one).
void CloneSchema(const QString& name);
// An empty UTF-8/ICU database (no schema).
void CreateEmptyDatabase(const QString& name);
void DropDatabase(const QString& name);
// Runs SQL on the maintenance database.
void AdminExec(const QString& sql);

// A clone of the schema per test, with an open connection "test".
class TSchemaTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  QString DbName;
  QSqlDatabase Db;
};


// Answers what the database module asks, and records what it shows.
class TTestUserInterface : public TDbUserInterface {
public:
  QList<TDbAnswer> Answers; // taken from the front; No when empty
  QStringList Questions, Errors, Infos;
  QString AdminUser, AdminPassword; // empty user: the admin login is declined
  int TerminatedWith = -1;
  TDBConnectResult LoginResult = crCancel;
  int LoginDialogs = 0;

  TDbAnswer Ask(const QString& text) override
  {
    Questions << text;
    return Answers.isEmpty() ? TDbAnswer::No : Answers.takeFirst();
  }
  void ShowError(const QString& text) override { Errors << text; }
  void ShowInfo(const QString& text) override { Infos << text; }
  bool AskAdminLogin(const QString&, QString& user, QString& password) override
  {
    user = AdminUser;
    password = AdminPassword;
    return !AdminUser.isEmpty();
  }
  TDBConnectResult ShowLoginDialog(TSportDataModule*) override
  {
    ++LoginDialogs;
    return LoginResult;
  }
  void Terminate(int exitCode) override { TerminatedWith = exitCode; }
};

// Globals of the process for a database module: settings in memory, the bus
// in TCP mode to a closed loopback port, AppDirectory = the program folder.
class TModuleEnvironment {
public:
  TModuleEnvironment();
  ~TModuleEnvironment();
  QString DataDirectory() const { return FTmp.Path() + QStringLiteral("/appdata/"); }

private:
  TestSupport::TKeptTempDir FTmp;
  QString FOldAppDirectory;
  QString FOldDataDirectory;
};

// Processes events until Condition holds or TimeoutMs passed.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs);

// A folder the server account can enter (as root the cluster runs under
// "postgres"): a kept temporary folder opened up for it.
class TServerFolder {
public:
  TServerFolder();
  QString Path() const { return FTmp.Path(); }

private:
  TestSupport::TKeptTempDir FTmp;
};

// A cluster of its own that asks for passwords (the fixture's trusts
// everybody): superuser "admin" with password AdminPassword.
class TPasswordCluster {
public:
  static inline const QString AdminPassword = QStringLiteral("Geheim:42\\x");
  TPasswordCluster();
  ~TPasswordCluster();
  TDbConnectionParams Params(const QString& database, const QString& password) const;
  bool Started() const { return FStarted; }

private:
  int Run(const QStringList& args, QString* out = nullptr) const;
  TServerFolder FFolder;
  int FPort;
  bool FStarted = false;
};

// The database module (SportDataModule) connected to a fresh clone of the
// schema named after the test (Name), with the program's message boxes
// collected in Messages and its questions answered Yes.
class TConnectedModuleTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  TModuleEnvironment Env;
  TTestUserInterface Ui;
  QString Name;
  QStringList Messages;
  TSportDialogHandlers OldHandlers;
};

} // namespace DbTest
