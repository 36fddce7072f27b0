#pragma once
// The program's own PostgreSQL cluster for a single workstation: kept in a
// folder of the user's, initialised (UTF-8, C.UTF-8 locale) on first use,
// started when an instance needs it, reachable only through a Unix socket in
// a private folder, and stopped when the last instance using it lets go.
//
// Instances of the program (and several objects in one process) count as
// users through a shared lock on a file in the folder; start and stop are
// serialised by an exclusive lock on another one. A postmaster.pid left by
// a crashed server is recognised and removed.
//
// PostgreSQL refuses to run as root: as root the cluster runs under the
// "postgres" account, which then owns the folder (keep it outside /root).
#include "DbAccess.h"

#include <QString>

class TManagedLocalDatabase {
public:
  // Root: the folder that holds data/, socket/ and the lock files.
  explicit TManagedLocalDatabase(QString root);
  ~TManagedLocalDatabase(); // releases
  TManagedLocalDatabase(const TManagedLocalDatabase&) = delete;
  TManagedLocalDatabase& operator=(const TManagedLocalDatabase&) = delete;

  // Initialises the cluster when needed and makes sure it runs; this object
  // counts as a user until Release(). Raises Exception with the tool's
  // output when initdb or the server start fails.
  void Acquire();
  // Gives up this object's use; the server stops when no user is left.
  void Release();
  // Starts the server again when it stopped under an acquired object.
  void EnsureRunning();
  bool Acquired() const { return FUsersFd >= 0; }

  const QString& Root() const { return FRoot; }
  QString DataDirectory() const;
  QString SocketDirectory() const;
  static constexpr int Port = 5432; // socket file name only: no TCP
  // The superuser of the cluster (trust on the private socket: no password).
  static QString SuperUser() { return QStringLiteral("merovane"); }
  // Connection data of the cluster for Database.
  TDbConnectionParams Params(const QString& database) const;

  // True when a postmaster of this cluster is running.
  bool IsRunning() const;

  // The folder of the PostgreSQL programs (pg_config --bindir, else the
  // newest /usr/lib/postgresql/*/bin); empty when there is none.
  static QString BinDirectory();
  // The default root for the per-user data folder: a folder in it, or, as
  // root, one of /var/lib/merovane named after it.
  static QString DefaultRoot(const QString& appDataDirectory);

private:
  void Initialise();
  void Start();
  void Stop();
  void RemoveStalePidFile();
  int RunTool(const QString& tool, const QStringList& args, QString* output, int timeoutMs) const;

  QString FRoot;
  int FUsersFd = -1;
};
