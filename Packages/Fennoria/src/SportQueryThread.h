#pragma once
// Base of the background database workers (crew weight check, timing result
// synchroniser, info point). Each has a connection of its own, sleeps until
// woken, and runs PerformStep() on each wake-up while connected. It follows
// the main connection: event 16 makes it connect, event 17 disconnect.
//
// The worker survives errors: an error of a step is logged and handed to
// OnError() on the main thread; a lost connection is made again (every two
// seconds while it fails) and the worker goes on.
#include "Classes.h"
#include "DbAccess.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

enum TSportQueryThreadState { qtsIdle, qtsDbConnect, qtsConnected, qtsDbDisconnect };

class TSportQueryThread : public QThread, public TObject {
  Q_OBJECT
public:
  TSportQueryThread();
  // Stops the thread (terminate, wake, wait) when the subclass has not; a
  // subclass whose PerformStep uses its own members calls Stop() in its
  // destructor, before those members go.
  ~TSportQueryThread() override;

  TSportQueryThreadState State() const;
  // Sets the wake-up flag. Several wake-ups during one step collapse into one.
  virtual void Wakeup();
  // Asks the worker to end, wakes it and waits for it.
  void Stop();
  bool Terminated() const { return FTerminated.load(); }

  // The handlers of events 16 and 17 (main thread).
  virtual void OnDBConnected(TObject* sender);
  virtual void OnDBDisconnected(TObject* sender);

  // Number of steps run and of errors seen (for the owner's display).
  int StepCount() const { return FStepCount.load(); }
  int ErrorCount() const { return FErrorCount.load(); }

protected:
  void run() override;
  // Opens the own connection (worker thread). Raises on failure.
  virtual void Connect();
  // Closes it (worker thread).
  virtual void Disconnect();
  // The unit of work (worker thread).
  virtual void PerformStep() = 0;
  // Called on the main thread with the message of an error of the worker.
  virtual void OnError(const QString& message);

  // The own connection (worker thread only).
  QSqlDatabase Connection() const;
  // A query on the own connection; with a statement it is run (raises).
  QSqlQuery CreateQuery() const;
  QSqlQuery CreateQuery(const TSqlStatement& statement) const;
  virtual QString GetName() const { return QStringLiteral("TSportQueryThread"); }

private:
  void SetState(TSportQueryThreadState state);
  void RegisterHandlers();

  mutable QMutex FLock;
  QWaitCondition FWake;
  bool FWoken = false;
  TSportQueryThreadState FState = qtsIdle;
  std::atomic<bool> FTerminated{false};
  std::atomic<int> FStepCount{0};
  std::atomic<int> FErrorCount{0};
  QString FConnectionName;
  bool FHandlersRegistered = false;
};
