/*
 * Supplies the database fixtures for the tests. It gives connection parameters for the test
 * server, runs admin statements that create and drop databases, builds a schema template once per
 * process from the initial script and clones it into a new database for each test. It also sets up
 * the global module environment and runs a throw-away PostgreSQL cluster that demands passwords.
 * TSchemaTest and TConnectedModuleTest name their clone after the process ID and the test name and
 * drop it in TearDown. CloneSchema() builds the template before the first clone.
 */
#include "DbTestFixture.h"

#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "Logging.h"
#include "MemIniFile.h"
#include "SportMdiFormUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include "ManagedLocalDatabase.h"
#include <unistd.h>

namespace DbTest {

namespace {

// The process ID in the name keeps the templates of parallel test runs apart, e.g. mv_tpl_4711.
QString TemplateName() { return QStringLiteral("mv_tpl_%1").arg(QCoreApplication::applicationPid()); }

QMutex TemplateLock;
bool TemplateReady = false;

void BuildTemplate()
{
  // Under the lock, threads build the template only once; TemplateReady is set only after a full
  // build, so a failure lets the next call try again.
  QMutexLocker lock(&TemplateLock);
  if (TemplateReady)
    return;
  const QString tpl = TemplateName();
  // Drops a leftover database of the same name first.
  DropDatabase(tpl);
  CreateEmptyDatabase(tpl);
  {
    QSqlDatabase db = Db::OpenConnection(ServerParams(tpl), QStringLiteral("template-build"));
    QFile f(InitialScript());
    if (!f.open(QIODevice::ReadOnly))
      throw Exception(QStringLiteral("%1 fehlt").arg(f.fileName()));
    // citext and the script run in one transaction, so a failing script leaves no half-built
    // schema behind.
    TDbTransaction tx(db);
    Db::Exec(db, TSqlStatement(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")));
    Db::Exec(db, TSqlStatement(QString::fromUtf8(f.readAll())));
    tx.Commit();
  }
  // The block above ends first, so no QSqlDatabase handle is alive when the connection is removed.
  Db::RemoveConnection(QStringLiteral("template-build"));
  TemplateReady = true;
}

} // namespace

TDbConnectionParams ServerParams(const QString& database)
{
  // Host, port and user come from the environment, and the password stays empty.
  const auto server = TestSupport::TPgTestServer::FromEnvironment();
  if (!server.IsAvailable())
    throw Exception(QStringLiteral("Der PostgreSQL-Testserver fehlt (MEROVANE_TEST_PGHOST)"));
  TDbConnectionParams p;
  p.Server = server.Host;
  p.Port = server.Port;
  p.User = server.User;
  p.Database = database;
  return p;
}

QString InitialScript() { return QStringLiteral(MEROVANE_BIN_DIR "/Data/SQL/create_database.sql"); }

void AdminExec(const QString& sql)
{
  const QString name = QStringLiteral("admin");
  {
    // The connection is opened and removed again for each statement, under the fixed name "admin".
    QSqlDatabase db = Db::OpenConnection(ServerParams(), name);
    Db::Exec(db, TSqlStatement(sql));
  }
  Db::RemoveConnection(name);
}

void DropDatabase(const QString& name)
{
  // WITH (FORCE) ends other sessions on the database, so a connection left open does not stop the
  // drop.
  AdminExec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
}

void CreateEmptyDatabase(const QString& name)
{
  // Built from template0 so that its encoding and its ICU de-DE collation can differ from the
  // server's defaults; the template and every clone carry this collation.
  AdminExec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER icu "
                           "ICU_LOCALE 'de-DE' LOCALE 'C.UTF-8'")
              .arg(name));
}

void CloneSchema(const QString& name)
{
  BuildTemplate();
  DropDatabase(name);
  // PostgreSQL refuses to copy a template while others are connected to it, which is why
  // BuildTemplate() removes its own connection.
  AdminExec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(name, TemplateName()));
}

void TSchemaTest::SetUp()
{
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Example: process 4711 running BatchIsAllOrNothing gives mv_4711_batchisallornothing. The test
  // name is cut to 30 characters to stay under PostgreSQL's identifier length.
  DbName = QStringLiteral("mv_%1_%2").arg(QCoreApplication::applicationPid()).arg(QString::fromLatin1(info->name()).toLower().left(30));
  // Parameterised test names contain '/', which is replaced.
  DbName.replace(u'/', u'_');
  CloneSchema(DbName);
  Db = Db::OpenConnection(ServerParams(DbName), QStringLiteral("test"));
}

void TSchemaTest::TearDown()
{
  // Drops the handle before the connection is removed by name.
  Db = QSqlDatabase();
  Db::RemoveConnection(QStringLiteral("test"));
  DropDatabase(DbName);
}

void TConnectedModuleTest::SetUp()
{
  SportDataModule = new TSportDataModule();
  SportDataModule->SetUserInterface(&Ui);
  SportDataModule->SetLocalDatabaseRoot(Env.DataDirectory() + "never-used");
  Name = QStringLiteral("mv_%1_%2")
           .arg(QCoreApplication::applicationPid())
           .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower().left(30));
  CloneSchema(Name);
  // ASSERT in SetUp ends the test early when connecting fails.
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(Name)));
  // Dialog messages are collected in Messages and every question is answered Yes; TearDown puts
  // the old handlers back.
  OldHandlers = SetSportDialogHandlers({[this](QWidget*, TSportMessageKind, const QString& text) { Messages << text; },
                                        [](QWidget*, const QString&) { return QMessageBox::Yes; }});
}

void TConnectedModuleTest::TearDown()
{
  SetSportDialogHandlers(OldHandlers);
  // Open forms are deleted before the data module.
  for (TSportMdiForm* f : TSportMdiForm::OpenForms())
    delete f;
  delete SportDataModule;
  SportDataModule = nullptr;
  Db::RemoveConnection(QStringLiteral("other"));
  DropDatabase(Name);
}

TModuleEnvironment::TModuleEnvironment()
{
  // The globals are saved so the destructor can restore them.
  FOldAppDirectory = AppDirectory;
  FOldDataDirectory = AppDataDirectory;
  AppDirectory = QStringLiteral(MEROVANE_BIN_DIR "/");
  QDir().mkpath(DataDirectory());
  AppDataDirectory = DataDirectory();
  AppIniFile = new TMemIniFile();
  // Logging is configured once per process through a static, however many environments are built.
  static const bool logging = [] {
    // Warnings and errors of the units to standard error.
    ConfigureLogging({QStringLiteral("log4d.rootLogger=WARN, E"), QStringLiteral("log4d.appender.E=TLogStreamAppender"),
                      QStringLiteral("log4d.appender.E.layout=TLogSimpleLayout")});
    return true;
  }();
  Q_UNUSED(logging);
  // The bus talks TCP to a relay on loopback (nothing listens there): no
  // broadcast ever leaves the test.
  AppIniFile->WriteBool(FennoriaIni::SectionEventNotifier, FennoriaIni::KeyUseTcp, true);
  AppIniFile->WriteString(FennoriaIni::SectionEventNotifier, QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
  AppIniFile->WriteInteger(FennoriaIni::SectionEventNotifier, QStringLiteral("Port"), 9);
  AppEventNotifier = new TEventNotifier(true, 0);
}

TModuleEnvironment::~TModuleEnvironment()
{
  delete AppEventNotifier;
  AppEventNotifier = nullptr;
  delete AppIniFile;
  AppIniFile = nullptr;
  AppDirectory = FOldAppDirectory;
  AppDataDirectory = FOldDataDirectory;
}

// Pumps events in 50 ms slices with a 10 ms sleep between checks, and returns false once more than
// timeoutMs has passed; the condition is always checked at least once.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > timeoutMs)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

TServerFolder::TServerFolder()
{
  // Sets mode 755 on the folder, so users other than its owner can enter and read it.
  QFile::setPermissions(FTmp.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                       QFileDevice::ExeOther);
}

int TPasswordCluster::Run(const QStringList& args, QString* out) const
{
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  QStringList all = args;
  // The program name gets the server's binary directory in front of it.
  all[0] = TManagedLocalDatabase::BinDirectory() + u'/' + all[0];
  if (::geteuid() == 0)
    all = QStringList({QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")}) + all;
  p.start(::geteuid() == 0 ? QStringLiteral("runuser") : all.takeFirst(), all);
  // Waits up to two minutes; a process that did not exit normally gives -1 instead of an exit
  // code.
  p.waitForFinished(120000);
  if (out)
    *out = QString::fromLocal8Bit(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The port is 55000 plus the process ID modulo 900, so parallel runs mostly get different ports;
// e.g. PID 4711 gives 55211.
TPasswordCluster::TPasswordCluster() : FPort(55000 + int(QCoreApplication::applicationPid() % 900))
{
  const QString root = FFolder.Path();
  const QString data = root + QStringLiteral("/data");
  const QString pwfile = root + QStringLiteral("/pw");
  QFile pw(pwfile);
  if (pw.open(QIODevice::WriteOnly)) {
    // This file feeds initdb's --pwfile and so sets the admin user's password.
    pw.write(AdminPassword.toUtf8() + "\n");
    pw.close();
  }
  if (::geteuid() == 0) {
    // As root, the whole folder is handed to postgres so the server user can write its data, log
    // and socket there.
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("postgres:postgres"), root});
  }
  QString out;
  if (Run({QStringLiteral("initdb"), QStringLiteral("-D"), data, QStringLiteral("-E"), QStringLiteral("UTF8"),
           QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-U"), QStringLiteral("admin"),
           QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--pwfile=") + pwfile},
          &out) != 0) {
    // A failed step records a test failure and leaves FStarted false.
    ADD_FAILURE() << "initdb: " << out.toStdString();
    return;
  }
  // With no TCP listener the server listens only on a Unix socket in the folder, for port FPort;
  // fsync is off because the data is thrown away.
  const QString opts = QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -p %2 -c fsync=off").arg(root).arg(FPort);
  if (Run({QStringLiteral("pg_ctl"), QStringLiteral("-D"), data, QStringLiteral("-l"), root + QStringLiteral("/log"),
           QStringLiteral("-w"), QStringLiteral("-o"), opts, QStringLiteral("start")},
          &out) != 0) {
    ADD_FAILURE() << "pg_ctl: " << out.toStdString();
    return;
  }
  FStarted = true;
}

TPasswordCluster::~TPasswordCluster()
{
  // Stops immediately, since the data is discarded anyway.
  if (FStarted)
    Run({QStringLiteral("pg_ctl"), QStringLiteral("-D"), FFolder.Path() + QStringLiteral("/data"), QStringLiteral("-m"),
         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

TDbConnectionParams TPasswordCluster::Params(const QString& database, const QString& password) const
{
  TDbConnectionParams p;
  // A path as the server makes libpq connect through the Unix socket in that folder.
  p.Server = FFolder.Path();
  p.Port = FPort;
  p.User = QStringLiteral("admin");
  p.Password = password;
  p.Database = database;
  return p;
}

} // namespace DbTest
