/*
 * Runs a background database worker that sleeps on a wait condition and, on each wake-up, acts on
 * a shared state: connect, run one PerformStep(), disconnect, or nothing. The main thread changes
 * that state through the connect and disconnect handlers and Wakeup(). run() reads the state under
 * FLock and advances it only when nobody changed it meanwhile. Errors are counted, logged and
 * queued to OnError(). A failed connect or a lost connection puts the state back to qtsDbConnect
 * and retries after RetryMs.
 */
#include "SportQueryThread.h"

#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "Logging.h"
#include "SportDataModuleUnit.h"


namespace {
const auto& Logger()
{
  static const auto logger = MvLogger("SportQueryThread");
  return logger;
}
// Pause in milliseconds before a failed connect is tried again; it is the timeout of the wait in
// run().
constexpr unsigned long RetryMs = 2000;
} // namespace

TSportQueryThread::TSportQueryThread()
{
  // The object's address in hex gives each worker a connection name of its own, e.g.
  // QueryThread-7f3a10, so the workers' connections stay apart.
  FConnectionName = QStringLiteral("QueryThread-%1").arg(quintptr(this), 0, 16);
  RegisterHandlers();
}

TSportQueryThread::~TSportQueryThread()
{
  if (AppEventNotifier && FHandlersRegistered) {
    AppEventNotifier->UnRegisterHandler(APP_DB_CONNECTED, this);
    AppEventNotifier->UnRegisterHandler(APP_DB_DISCONNECTED, this);
  }
  // Runs after unregistering, so no event can wake the worker while it ends. If a subclass already
  // called Stop(), isRunning() is false and this call does not wait.
  Stop();
}

void TSportQueryThread::RegisterHandlers()
{
  if (!AppEventNotifier)
    return;
  // The handlers forward to the virtual ones, so overrides are reached.
  AppEventNotifier->RegisterHandler(APP_DB_CONNECTED, TNotifyEvent::FromFunction([this](TObject* s) { OnDBConnected(s); }), this);
  AppEventNotifier->RegisterHandler(APP_DB_DISCONNECTED, TNotifyEvent::FromFunction([this](TObject* s) { OnDBDisconnected(s); }), this);
  FHandlersRegistered = true;
}

TSportQueryThreadState TSportQueryThread::State() const
{
  QMutexLocker lock(&FLock);
  return FState;
}

void TSportQueryThread::SetState(TSportQueryThreadState state)
{
  QMutexLocker lock(&FLock);
  FState = state;
}

void TSportQueryThread::Wakeup()
{
  QMutexLocker lock(&FLock);
  // FWoken keeps a wake-up that arrives while the worker is busy, so run() skips its next wait
  // instead of losing it.
  FWoken = true;
  FWake.wakeAll();
}

void TSportQueryThread::Stop()
{
  FTerminated = true;
  Wakeup();
  // The worker thread does not wait for itself, since a thread cannot wait for its own end.
  if (isRunning() && QThread::currentThread() != this)
    wait();
}

void TSportQueryThread::OnDBConnected(TObject*)
{
  // State first, then the wake-up, so the pass that follows sees the new state.
  SetState(qtsDbConnect);
  Wakeup();
}

void TSportQueryThread::OnDBDisconnected(TObject*)
{
  SetState(qtsDbDisconnect);
  Wakeup();
}

QSqlDatabase TSportQueryThread::Connection() const { return QSqlDatabase::database(FConnectionName, false); }

QSqlQuery TSportQueryThread::CreateQuery() const
{
  QSqlQuery q(Connection());
  q.setForwardOnly(true);
  return q;
}

QSqlQuery TSportQueryThread::CreateQuery(const TSqlStatement& statement) const { return Db::Exec(Connection(), statement); }

void TSportQueryThread::Connect()
{
  if (!SportDataModule)
    throw EDatabaseError(QStringLiteral("Kein Datenbankmodul"));
  Db::OpenConnection(SportDataModule->ConnectionParams(), FConnectionName);
}

void TSportQueryThread::Disconnect() { Db::RemoveConnection(FConnectionName); }

void TSportQueryThread::OnError(const QString& message) { LOG4CXX_WARN(Logger(), GetName() << ": " << message); }

void TSportQueryThread::run()
{
  setObjectName(GetName());
  bool retry = false;  // a failed connect is tried again after a pause
  bool resume = false; // after a lost connection: go on with the work once connected
  while (!FTerminated) {
    {
      QMutexLocker lock(&FLock);
      // With retry set, the wait ends after RetryMs even without a wake-up; this timeout drives
      // the reconnect loop.
      if (!FWoken && !FTerminated) {
        if (retry)
          FWake.wait(&FLock, RetryMs);
        else
          FWake.wait(&FLock);
      }
      FWoken = false;
    }
    LOG4CXX_TRACE(Logger(), GetName() << " woke up");
    if (FTerminated)
      break;
    retry = false;
    try {
      switch (State()) {
      case qtsDbConnect:
        Connect();
        {
          QMutexLocker lock(&FLock);
          // The state becomes connected only if no disconnect was asked for while Connect() ran; a
          // qtsDbDisconnect set meanwhile stays and is handled on the next pass.
          if (FState == qtsDbConnect)
            FState = qtsConnected;
          // After reconnecting from a lost connection, a pending wake-up is set so the failed work
          // runs again at once.
          if (resume)
            FWoken = true;
          resume = false;
        }
        break;
      case qtsConnected:
        // A closed connection is turned into an error, so it takes the catch path instead of
        // reaching PerformStep().
        if (!Connection().isOpen())
          throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank"), QStringLiteral("08003"));
        PerformStep();
        ++FStepCount;
        break;
      case qtsDbDisconnect:
        Disconnect();
        {
          QMutexLocker lock(&FLock);
          // The state becomes idle only if no connect was asked for while Disconnect() ran.
          if (FState == qtsDbDisconnect)
            FState = qtsIdle;
        }
        break;
      case qtsIdle:
        break;
      }
    } catch (const std::exception& e) {
      ++FErrorCount;
      // Only an EDatabaseError can report a connection loss; any other exception counts as not
      // lost.
      const EDatabaseError* dbError = dynamic_cast<const EDatabaseError*>(&e);
      const bool lost = dbError && dbError->IsConnectionLoss();
      const QString message = QString::fromUtf8(e.what());
      LOG4CXX_WARN(Logger(), GetName() << ": " << message);
      // Runs on the main thread, and not at all once this object is gone.
      QMetaObject::invokeMethod(this, [this, message] { OnError(message); }, Qt::QueuedConnection);
      const TSportQueryThreadState state = State();
      if (lost || state == qtsDbConnect) {
        // Make the connection again, after a pause, unless a disconnect
        // was asked for meanwhile.
        Disconnect();
        QMutexLocker lock(&FLock);
        if (FState == qtsConnected || FState == qtsDbConnect) {
          // resume is kept across failed connect attempts until one Connect() succeeds.
          resume = resume || lost;
          FState = qtsDbConnect;
          retry = true;
        }
      }
    }
  }
  // Reached after Stop(): the connection is removed on the worker thread that used it.
  Disconnect();
}
