// The background query thread: follows events 16 and 17, works on its own
// connection when woken, survives a failing statement and a lost
// connection, and stops cleanly.
#include "DbTestFixture.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "SportQueryThread.h"

#include <QElapsedTimer>
#include <QMutex>

using namespace DbTest;

namespace {

// Runs the statements queued for it, one step draining the queue.
class TTestWorker : public TSportQueryThread {
public:
  // The statement is added under the lock, and the worker is woken only after the lock is
  // released.
  void Queue(const QString& sql)
  {
    {
      QMutexLocker lock(&FQueueLock);
      FQueue << sql;
    }
    Wakeup();
  }
  int Done() const { return FDone.load(); }
  int BackendPid() const { return FBackendPid.load(); }
  QStringList Errors; // main thread only

protected:
  QString GetName() const override { return QStringLiteral("TTestWorker"); }
  // Each step first records the server process of the worker's own connection, which the tests
  // compare with the main connection's and later end on the server.
  void PerformStep() override
  {
    {
      QSqlQuery q = CreateQuery(TSqlStatement("SELECT pg_backend_pid()"));
      if (q.next())
        FBackendPid = q.value(0).toInt();
    }
    // The lock is held only to peek at and to remove the head, not while the statement runs, so
    // queuing from the main thread never waits for a query.
    for (;;) {
      QString sql;
      {
        QMutexLocker lock(&FQueueLock);
        if (FQueue.isEmpty())
          return;
        sql = FQueue.first();
      }
      CreateQuery(TSqlStatement(sql)); // raises: the item stays queued
      {
        QMutexLocker lock(&FQueueLock);
        FQueue.removeFirst();
      }
      // Only statements that ran without raising are counted.
      ++FDone;
    }
  }
  void OnError(const QString& message) override { Errors << message; }

private:
  QMutex FQueueLock;
  QStringList FQueue;
  // Atomic because the worker thread writes these while the main thread reads them through Done
  // and BackendPid.
  std::atomic<int> FDone{0};
  std::atomic<int> FBackendPid{0};
};

class QueryThreadTest : public TSchemaTest {
protected:
  void SetUp() override
  {
    TSchemaTest::SetUp();
    SportDataModule = new TSportDataModule();
    SportDataModule->SetUserInterface(&Ui);
  }
  void TearDown() override
  {
    delete SportDataModule;
    SportDataModule = nullptr;
    TSchemaTest::TearDown();
  }
  int Clubs() { return Db::SelectValue(Db, TSqlStatement("SELECT COUNT(*) FROM Club")).toInt(); }
  TModuleEnvironment Env;
  TTestUserInterface Ui;
};

} // namespace

TEST_F(QueryThreadTest, FollowsTheMainConnectionAndWorksWhenWoken)
{
  TTestWorker worker;
  worker.start();
  worker.Queue("INSERT INTO Club (Club_Name) VALUES ('idle')");
  // Without a connection the queued insert must not run: the worker stays idle and takes no step.
  QThread::msleep(200);
  EXPECT_EQ(worker.State(), qtsIdle);
  EXPECT_EQ(worker.StepCount(), 0) << "a step ran without a connection";

  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(DbName))); // event 16
  ASSERT_TRUE(WaitFor([&] { return worker.State() == qtsConnected; }, 10000));
  // Once connected, waking the worker runs the insert queued earlier.
  worker.Wakeup();
  ASSERT_TRUE(WaitFor([&] { return worker.Done() == 1; }, 10000));
  EXPECT_EQ(Clubs(), 1);
  // Different server processes show that the worker uses a connection of its own.
  EXPECT_NE(worker.BackendPid(), SportDataModule->GetSQLResultField(TSqlStatement("SELECT pg_backend_pid()")).toInt());

  SportDataModule->Disconnect(); // event 17
  ASSERT_TRUE(WaitFor([&] { return worker.State() == qtsIdle; }, 10000));
  const int steps = worker.StepCount();
  worker.Queue("INSERT INTO Club (Club_Name) VALUES ('after')");
  QThread::msleep(200);
  // After the disconnect, queuing and waking lead to no further step.
  EXPECT_EQ(worker.StepCount(), steps);

  QElapsedTimer t;
  t.start();
  // Stop must return with the thread finished in under three seconds.
  worker.Stop();
  EXPECT_TRUE(worker.isFinished());
  EXPECT_LT(t.elapsed(), 3000);
}

TEST_F(QueryThreadTest, ConnectThenDisconnectBeforeTheWorkerRanEndsIdle)
{
  TTestWorker worker;
  // Both calls come before the thread runs; the worker must end up idle without errors.
  worker.OnDBConnected(nullptr);
  worker.OnDBDisconnected(nullptr);
  worker.start();
  QThread::msleep(300);
  EXPECT_EQ(worker.State(), qtsIdle);
  EXPECT_EQ(worker.ErrorCount(), 0);
  worker.Stop();
}

TEST_F(QueryThreadTest, SurvivesAFailingStatementAndALostConnection)
{
  TTestWorker worker;
  worker.start();
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(DbName)));
  ASSERT_TRUE(WaitFor([&] { return worker.State() == qtsConnected; }, 10000));

  worker.Queue("INSERT INTO NoSuchTable VALUES (1)");
  ASSERT_TRUE(WaitFor([&] { return !worker.Errors.isEmpty(); }, 10000));
  EXPECT_TRUE(worker.Errors[0].contains("nosuchtable", Qt::CaseInsensitive)) << worker.Errors[0].toStdString();
  // A failing statement is reported with the table name but leaves the worker connected.
  EXPECT_EQ(worker.State(), qtsConnected);
  worker.Errors.clear();
  // The failed item blocks the queue in this worker: replace the queue by
  // starting over with a working statement.
  worker.Stop();

  TTestWorker second;
  second.start();
  // The main module is already connected, so the second worker is told so directly instead of by
  // an event.
  second.OnDBConnected(nullptr);
  ASSERT_TRUE(WaitFor([&] { return second.State() == qtsConnected; }, 10000));
  second.Queue("INSERT INTO Club (Club_Name) VALUES ('eins')");
  ASSERT_TRUE(WaitFor([&] { return second.Done() == 1; }, 10000));

  // The server ends the worker's session, as a restart does.
  Db::Exec(Db, TSqlStatement("SELECT pg_terminate_backend(?)", {second.BackendPid()}));
  second.Queue("INSERT INTO Club (Club_Name) VALUES ('zwei')");
  // After the session is ended the worker must reconnect and finish the second insert; at least
  // one error is counted on the way, and the table holds "eins" and "zwei".
  ASSERT_TRUE(WaitFor([&] { return second.Done() == 2; }, 20000)) << "the worker did not come back";
  EXPECT_GE(second.ErrorCount(), 1);
  EXPECT_EQ(Clubs(), 2);
  second.Stop();
}
