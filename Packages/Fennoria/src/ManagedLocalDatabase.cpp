/*
 * Runs a private PostgreSQL cluster under one root folder by calling the PostgreSQL command-line
 * tools. Acquire creates the folder and runs initdb when PG_VERSION is missing. It then starts the
 * server with pg_ctl unless a live postmaster already owns the pid file. Each acquired object
 * holds a shared flock on users.lock until it lets go. Every start, stop and release also holds an
 * exclusive flock on control.lock, so these steps never overlap between instances. Release gives
 * up its shared lock and stops the server only when a non-blocking exclusive lock on users.lock
 * succeeds, that is, when no holder is left. As root, the folders are handed to the postgres
 * account and each tool drops to that account before exec.
 */
#include "ManagedLocalDatabase.h"

#include "Logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const auto& Logger()
{
  // Created on the first call and shared by every later one.
  static const auto logger = MvLogger("LocalDatabase");
  return logger;
}

// Checks the effective uid, so a set-uid start also counts as root.
bool IsRoot() { return ::geteuid() == 0; }

struct TPostgresAccount {
  uid_t Uid = 0;
  gid_t Gid = 0;
  bool Found = false;
};

// Looked up again on each call. Found stays false when no account named postgres exists; callers
// then either skip the chown or refuse to run.
TPostgresAccount PostgresAccount()
{
  TPostgresAccount a;
  if (const passwd* pw = ::getpwnam("postgres")) {
    a.Uid = pw->pw_uid;
    a.Gid = pw->pw_gid;
    a.Found = true;
  }
  return a;
}

// Hands a path to the account the server runs under.
void GiveToServerAccount(const QString& path)
{
  // As an ordinary user the server runs under this same account, so the folder already belongs to
  // it and nothing changes hands.
  if (!IsRoot())
    return;
  const TPostgresAccount a = PostgresAccount();
  // A missing postgres account is skipped silently. A failing chown only logs a warning, and the
  // caller carries on.
  if (a.Found && ::chown(QFile::encodeName(path).constData(), a.Uid, a.Gid) != 0)
    LOG4CXX_WARN(Logger(), "Besitzer von " << path << " nicht änderbar");
}

// An open file with a lock on it; the lock goes with the descriptor.
int OpenLockFile(const QString& path)
{
  // O_CLOEXEC keeps the descriptor, and with it the flock, out of child processes such as pg_ctl
  // and the server it starts.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    throw Exception(QStringLiteral("Sperrdatei %1 kann nicht geöffnet werden").arg(path));
  return fd;
}

void Flock(int fd, int op)
{
  // A blocking flock can be interrupted by a signal while it waits. EINTR retries; any other error
  // raises an Exception.
  while (::flock(fd, op) != 0) {
    if (errno != EINTR)
      throw Exception(QStringLiteral("Sperre der lokalen Datenbank nicht erhältlich"));
  }
}

// Holds the exclusive lock on control.lock for its scope. The constructor blocks until no other
// holder is left, and closing the descriptor in the destructor releases the lock, also when an
// exception leaves the scope.
class TControlLock {
public:
  explicit TControlLock(const QString& path) : FFd(OpenLockFile(path)) { Flock(FFd, LOCK_EX); }
  ~TControlLock() { ::close(FFd); }
  TControlLock(const TControlLock&) = delete;
  TControlLock& operator=(const TControlLock&) = delete;

private:
  int FFd;
};

// Quotes a value for postgresql.conf by doubling each single quote, e.g. /a/b'c becomes '/a/b''c'.
QString QuoteConf(const QString& value)
{
  QString v = value;
  v.replace(u'\'', QStringLiteral("''"));
  return u'\'' + v + u'\'';
}

// The pid in a postmaster.pid file, 0 when unreadable.
qint64 PidFromFile(const QString& pidFile)
{
  QFile f(pidFile);
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  bool ok = false;
  // Only the first line holds the pid. A non-number, such as an empty file, gives 0, which
  // IsPostgresProcess rejects.
  const qint64 pid = QString::fromLatin1(f.readLine()).trimmed().toLongLong(&ok);
  return ok ? pid : 0;
}

bool IsPostgresProcess(qint64 pid)
{
  if (pid <= 0)
    return false;
  // Signal 0 only probes for the process, and ESRCH means there is none. Any other failure, such
  // as EPERM for a process of another account, leaves the decision to the /proc check.
  if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
    return false;
  // /proc/<pid>/stat: "pid (name) state ..."; a zombie has ended already.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return false;
  const QByteArray line = stat.readAll();
  // The name may itself hold parentheses or blanks, so it runs from the first '(' to the last ')'.
  // The state letter sits two bytes after that, past the blank: "123 (postgres) S 1 ..." gives the
  // name postgres and state S.
  const int open = line.indexOf('('), close = line.lastIndexOf(')');
  if (open < 0 || close < open || close + 2 >= line.size())
    return false;
  const QByteArray name = line.mid(open + 1, close - open - 1);
  const char state = line.at(close + 2);
  // Checking the name matters because a pid left by a crashed server may now belong to an
  // unrelated process.
  return state != 'Z' && state != 'X' && (name.startsWith("postgres") || name.startsWith("postmaster"));
}

} // namespace

// cleanPath removes a trailing slash and doubled separators, so paths built by appending "/data",
// "/socket" or a lock file name come out well formed.
TManagedLocalDatabase::TManagedLocalDatabase(QString root) : FRoot(QDir::cleanPath(std::move(root))) {}

TManagedLocalDatabase::~TManagedLocalDatabase()
{
  // A destructor must not throw, so a failing stop is only logged.
  try {
    Release();
  } catch (const Exception& e) {
    LOG4CXX_ERROR(Logger(), "Lokale Datenbank nicht freigegeben: " << e.Message());
  }
}

QString TManagedLocalDatabase::DataDirectory() const { return FRoot + QStringLiteral("/data"); }

QString TManagedLocalDatabase::SocketDirectory() const { return FRoot + QStringLiteral("/socket"); }

TDbConnectionParams TManagedLocalDatabase::Params(const QString& database) const
{
  TDbConnectionParams p;
  p.Server = SocketDirectory();
  p.Port = Port;
  p.Database = database;
  p.User = SuperUser();
  return p;
}

QString TManagedLocalDatabase::BinDirectory()
{
  QProcess p;
  p.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
  // pg_config is tried first, and its answer counts only when an executable initdb sits in that
  // folder.
  if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
    const QString dir = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    if (QFileInfo(dir + QStringLiteral("/initdb")).isExecutable())
      return dir;
  }
  QDir base(QStringLiteral("/usr/lib/postgresql"));
  QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Sorts the folder names as numbers, highest first, so 16 comes before 9; a name that is not a
  // number counts as 0.
  std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
  for (const QString& v : versions) {
    const QString dir = base.filePath(v + QStringLiteral("/bin"));
    if (QFileInfo(dir + QStringLiteral("/initdb")).isExecutable())
      return dir;
  }
  return QString();
}

QString TManagedLocalDatabase::DefaultRoot(const QString& appDataDirectory)
{
  const QString dir = QDir::cleanPath(appDataDirectory);
  if (IsRoot()) {
    // The server account cannot enter /root, nor most folders of other users.
    const QByteArray hash = QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("/var/lib/merovane/") + QString::fromLatin1(hash);
  }
  return dir + QStringLiteral("/Database");
}

int TManagedLocalDatabase::RunTool(const QString& tool, const QStringList& args, QString* output, int timeoutMs) const
{
  const QString bin = BinDirectory();
  if (bin.isEmpty())
    throw Exception(QStringLiteral("PostgreSQL ist nicht installiert (initdb nicht gefunden)"));
  QProcess p;
  // Merged channels give one output text that callers put into their error messages.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setWorkingDirectory(FRoot);
  if (IsRoot()) {
    const TPostgresAccount a = PostgresAccount();
    if (!a.Found)
      throw Exception(QStringLiteral("Das Konto \"postgres\" fehlt: als root kann die lokale Datenbank nicht laufen"));
    // Runs in the child between fork and exec. It drops supplementary groups, then the gid, then
    // the uid, because setgid is no longer permitted once the uid is dropped. Exit code 126 turns
    // any failure into a non-zero result instead of running the tool as root.
    p.setChildProcessModifier([a]() {
      if (::setgroups(0, nullptr) != 0 || ::setgid(a.Gid) != 0 || ::setuid(a.Uid) != 0)
        ::_exit(126);
    });
  }
  p.start(bin + u'/' + tool, args);
  if (!p.waitForStarted(10000))
    throw Exception(QStringLiteral("%1 kann nicht gestartet werden").arg(tool));
  // Output is read even after a timeout so that it can be reported. A run that does not finish in
  // time is killed and returns -1, as does a crash.
  const bool finished = p.waitForFinished(timeoutMs);
  if (output)
    *output = QString::fromLocal8Bit(p.readAll());
  if (!finished) {
    p.kill();
    p.waitForFinished(5000);
    return -1;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TManagedLocalDatabase::Acquire()
{
  // An object that is already acquired returns at once and keeps its one shared lock.
  if (Acquired())
    return;
  if (!QDir().mkpath(FRoot))
    throw Exception(QStringLiteral("Ordner %1 der lokalen Datenbank kann nicht angelegt werden").arg(FRoot));
  // Owner-only access (0700) keeps other users out of the data, the socket and the log.
  QFile::setPermissions(FRoot, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  GiveToServerAccount(FRoot);

  // The exclusive control lock comes before the shared users lock. A Release in another instance
  // probes only under the control lock, so it cannot count zero users and stop the server between
  // this check and the start.
  TControlLock control(FRoot + QStringLiteral("/control.lock"));
  const int users = OpenLockFile(FRoot + QStringLiteral("/users.lock"));
  try {
    // Many instances hold this shared lock at once. Its only effect is to make another object's
    // exclusive probe in Release fail.
    Flock(users, LOCK_SH);
    // Without PG_VERSION the folder goes through Initialise, which first removes whatever data
    // folder is there.
    if (!QFileInfo::exists(DataDirectory() + QStringLiteral("/PG_VERSION")))
      Initialise();
    if (!IsRunning()) {
      RemoveStalePidFile();
      Start();
    }
  } catch (...) {
    ::close(users);
    throw;
  }
  // Set last, so Acquired() turns true only once the server is running.
  FUsersFd = users;
}

void TManagedLocalDatabase::EnsureRunning()
{
  // The unlocked check is a cheap early exit. It is repeated under the control lock because
  // another instance may have started the server in the meantime.
  if (!Acquired() || IsRunning())
    return;
  TControlLock control(FRoot + QStringLiteral("/control.lock"));
  if (!IsRunning()) {
    RemoveStalePidFile();
    Start();
  }
}

void TManagedLocalDatabase::Release()
{
  if (!Acquired())
    return;
  TControlLock control(FRoot + QStringLiteral("/control.lock"));
  ::close(FUsersFd); // drops the shared lock
  // Marks the object as released before the probe, so a Stop failure below cannot lead to closing
  // the same descriptor twice.
  FUsersFd = -1;
  // A second open of users.lock is a separate lock holder for flock. Its non-blocking exclusive
  // attempt succeeds only when no object in this or any other process still holds the shared lock.
  const int probe = OpenLockFile(FRoot + QStringLiteral("/users.lock"));
  // When the attempt fails, other users remain and the server keeps running.
  if (::flock(probe, LOCK_EX | LOCK_NB) == 0) {
    try {
      Stop();
    } catch (...) {
      ::close(probe);
      throw;
    }
  }
  ::close(probe);
}

bool TManagedLocalDatabase::IsRunning() const
{
  const QString pidFile = DataDirectory() + QStringLiteral("/postmaster.pid");
  // A pid file alone proves nothing: it must name a live postgres process that is not a zombie.
  return QFileInfo::exists(pidFile) && IsPostgresProcess(PidFromFile(pidFile));
}

// Called only while IsRunning was false under the control lock, so any pid file present belongs to
// a server that has ended. Its socket and socket lock file are removed with it.
void TManagedLocalDatabase::RemoveStalePidFile()
{
  const QString pidFile = DataDirectory() + QStringLiteral("/postmaster.pid");
  if (!QFileInfo::exists(pidFile))
    return;
  LOG4CXX_WARN(Logger(), "Verwaiste Datei " << pidFile << " eines beendeten Servers wird entfernt");
  QFile::remove(pidFile);
  QFile::remove(SocketDirectory() + QStringLiteral("/.s.PGSQL.%1.lock").arg(Port));
  QFile::remove(SocketDirectory() + QStringLiteral("/.s.PGSQL.%1").arg(Port));
}

void TManagedLocalDatabase::Initialise()
{
  LOG4CXX_INFO(Logger(), "Lokale Datenbank wird in " << FRoot << " eingerichtet");
  // initdb needs an empty or missing folder, so the whole data folder goes first.
  QDir(DataDirectory()).removeRecursively(); // a half-made folder of an interrupted run
  for (const QString& dir : {DataDirectory(), SocketDirectory()}) {
    if (!QDir().mkpath(dir))
      throw Exception(QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(dir));
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    GiveToServerAccount(dir);
  }
  QString out;
  // --auth=trust together with SuperUser() lets any connection through the socket log in without a
  // password. Access therefore rests on the 0700 folders and on unix_socket_permissions.
  const int rc = RunTool(QStringLiteral("initdb"),
                         {QStringLiteral("-D"), DataDirectory(), QStringLiteral("-E"), QStringLiteral("UTF8"),
                          QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-U"), SuperUser(),
                          QStringLiteral("--auth=trust")},
                         &out, 120000);
  // A failed initdb leaves no data folder behind, so the next Acquire initialises again.
  if (rc != 0) {
    QDir(DataDirectory()).removeRecursively();
    throw Exception(QStringLiteral("Die lokale Datenbank konnte nicht eingerichtet werden: %1").arg(out.trimmed()));
  }
  // Reachable only through the socket in the private folder.
  QFile conf(DataDirectory() + QStringLiteral("/postgresql.conf"));
  // The appended settings come after initdb's own, and PostgreSQL uses the last setting of a name,
  // so these override the defaults.
  if (!conf.open(QIODevice::Append | QIODevice::Text))
    throw Exception(QStringLiteral("%1 kann nicht geschrieben werden").arg(conf.fileName()));
  // An empty listen_addresses turns TCP off; the port only names the socket file, here
  // .s.PGSQL.5432.
  const QString extra = QStringLiteral("\n# Managed by Merovane\nlisten_addresses = ''\nport = %1\n"
                                       "unix_socket_directories = %2\nunix_socket_permissions = 0700\n")
                          .arg(Port)
                          .arg(QuoteConf(SocketDirectory()));
  conf.write(extra.toUtf8());
}

void TManagedLocalDatabase::Start()
{
  QDir().mkpath(SocketDirectory());
  GiveToServerAccount(SocketDirectory());
  // -w waits until the server accepts connections, for at most 60 s (-t 60); the 90 s tool timeout
  // leaves room beyond that.
  const QStringList args = {QStringLiteral("-D"), DataDirectory(), QStringLiteral("-l"),
                            FRoot + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-t"),
                            QStringLiteral("60"), QStringLiteral("start")};
  QString out;
  int rc = RunTool(QStringLiteral("pg_ctl"), args, &out, 90000);
  // There is one retry, after a pause and a cleanup of any stale pid file.
  if (rc != 0) {
    // The processes of a killed server may still be ending.
    QThread::msleep(1500);
    RemoveStalePidFile();
    rc = RunTool(QStringLiteral("pg_ctl"), args, &out, 90000);
  }
  if (rc != 0) {
    QFile log(FRoot + QStringLiteral("/server.log"));
    QString tail;
    if (log.open(QIODevice::ReadOnly))
      tail = QString::fromLocal8Bit(log.readAll().right(2000));
    throw Exception(QStringLiteral("Die lokale Datenbank konnte nicht gestartet werden: %1 %2").arg(out.trimmed(), tail.trimmed()));
  }
  LOG4CXX_INFO(Logger(), "Lokale Datenbank gestartet");
}

void TManagedLocalDatabase::Stop()
{
  // Reached only from Release under the control lock, once no users are left.
  if (!IsRunning())
    return;
  QString out;
  const QStringList base = {QStringLiteral("-D"), DataDirectory(), QStringLiteral("-w"), QStringLiteral("-t"),
                            QStringLiteral("60"), QStringLiteral("-m")};
  // Fast mode is tried first for a clean shutdown. Immediate mode runs only when fast mode fails.
  // The exception carries the output of the last attempt.
  if (RunTool(QStringLiteral("pg_ctl"), base + QStringList{QStringLiteral("fast"), QStringLiteral("stop")}, &out, 90000) != 0 &&
      RunTool(QStringLiteral("pg_ctl"), base + QStringList{QStringLiteral("immediate"), QStringLiteral("stop")}, &out, 90000) != 0)
    throw Exception(QStringLiteral("Die lokale Datenbank konnte nicht angehalten werden: %1").arg(out.trimmed()));
  LOG4CXX_INFO(Logger(), "Lokale Datenbank angehalten");
}
