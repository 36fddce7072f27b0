/*
 * Implements the single-instance guard with a QLockFile and a QLocalServer in a per-user folder.
 * Acquire creates the folder, tries the lock without waiting, and either becomes the server on the
 * socket or, when a live process holds the lock, sends the activation message to it through
 * SendActivation. A listening instance emits ActivationRequested for each connection whose data
 * starts with "activate". The destructor closes the server and releases the lock, so both last as
 * long as the guard object.
 */
#include "SingleInstance.h"

#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <unistd.h>

namespace {
const auto& Logger()
{
  static const auto logger = MvLogger("SingleInstance");
  return logger;
}
const QByteArray ActivateMessage = "activate\n";
} // namespace

TSingleInstanceGuard::TSingleInstanceGuard(QString folder, QObject* parent) : QObject(parent), FFolder(std::move(folder)) {}

TSingleInstanceGuard::~TSingleInstanceGuard()
{
  if (FServer)
    FServer->close();
  if (FLock)
    FLock->unlock();
}

QString TSingleInstanceGuard::DefaultFolder()
{
  // getuid makes the folder name differ per user account below the temporary folder.
  return QDir::tempPath() + QStringLiteral("/merovane-%1").arg(getuid());
}

bool TSingleInstanceGuard::HasMultiSwitch(const QStringList& arguments)
{
  // Index 0 is the program itself and is skipped; an argument without a prefix never matches, e.g.
  // "multi" alone is ignored while "--MULTI" and "/multi" match.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    QString a = arguments[i];
    if (a.startsWith(QStringLiteral("--")))
      a = a.mid(2);
    else if (a.startsWith(u'-') || a.startsWith(u'/'))
      a = a.mid(1);
    else
      continue;
    if (a.compare(QStringLiteral("multi"), Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

TSingleInstanceGuard::TOutcome TSingleInstanceGuard::Acquire()
{
  QDir dir(FFolder);
  if (!dir.exists() && !QDir().mkpath(FFolder)) {
    LOG4CXX_WARN(Logger(), "Ordner " << FFolder << " kann nicht angelegt werden; Start ohne Einzelinstanz-Schutz");
    return ioUnguarded;
  }
  // Rights are restricted to the owner even when the folder already existed.
  QFile::setPermissions(FFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  FLock = std::make_unique<QLockFile>(dir.filePath(QStringLiteral("AppStart.lock")));
  FLock->setStaleLockTime(0); // stale only when its owner no longer runs
  // LockFailedError means another running process holds the lock; any other error makes the lock
  // unusable and the start goes on unguarded.
  if (!FLock->tryLock(0)) {
    if (FLock->error() == QLockFile::LockFailedError) {
      if (!SendActivation())
        LOG4CXX_WARN(Logger(), "Die laufende Instanz antwortet nicht");
      return ioOtherRunning;
    }
    LOG4CXX_WARN(Logger(), "Sperrdatei in " << FFolder << " nicht nutzbar; Start ohne Einzelinstanz-Schutz");
    FLock.reset();
    return ioUnguarded;
  }

  const QString socketPath = dir.filePath(QStringLiteral("AppStart.sock"));
  // Only the lock holder gets here, so removing the old socket file cannot cut off a running
  // instance.
  QLocalServer::removeServer(socketPath); // left behind by a crashed instance
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  // A failed listen still returns ioFirst: the lock is held, only activation requests cannot
  // arrive.
  if (!FServer->listen(socketPath)) {
    LOG4CXX_WARN(Logger(), "Lokaler Socket " << socketPath << " nicht verfügbar: " << FServer->errorString());
    return ioFirst;
  }
  connect(FServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = FServer->nextPendingConnection()) {
      connect(s, &QLocalSocket::readyRead, this, [this, s] {
        // The data is compared with the message minus its trailing newline, and the connection is
        // closed after the first read whatever it held.
        if (s->readAll().startsWith(ActivateMessage.trimmed()))
          Q_EMIT ActivationRequested();
        s->disconnectFromServer();
      });
      // Each accepted socket deletes itself once disconnected.
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  return ioFirst;
}

bool TSingleInstanceGuard::SendActivation() const
{
  QLocalSocket socket;
  socket.connectToServer(QDir(FFolder).filePath(QStringLiteral("AppStart.sock")));
  // Both waits are limited to 2000 ms, so a first instance that does not answer delays the second
  // one only briefly before it ends anyway.
  if (!socket.waitForConnected(2000))
    return false;
  socket.write(ActivateMessage);
  const bool ok = socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  return ok;
}
