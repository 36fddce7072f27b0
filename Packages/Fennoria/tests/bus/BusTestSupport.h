#pragma once
// Helpers of the event bus tests and the benchmark: the second process (a
// bus driven through its standard input), the TCP relay (ncat in broker
// mode on loopback) and a pair of network namespaces joined by a veth pair.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace BusTest {

// Runs the event loop until Condition holds or Ms milliseconds have passed.
bool WaitUntil(const std::function<bool()>& condition, int ms);

class TPeerProcess {
public:
  TPeerProcess();
  ~TPeerProcess();
  TPeerProcess(const TPeerProcess&) = delete;
  TPeerProcess& operator=(const TPeerProcess&) = delete;

  // Starts the peer program with Args, prefixed by Wrapper (e.g. "ip netns
  // exec <name>"), and waits for its "ready".
  bool Start(const QStringList& args, const QStringList& wrapper = {});
  // Sends one command and waits for its "done".
  bool Command(const QString& line);
  bool WaitFor(const std::function<bool()>& condition, int ms) { return WaitUntil(condition, ms); }
  void Stop();
  QString Diagnostics() const;

  QStringList Lines; // standard output, line by line
  QString Err;       // standard error

private:
  void ReadOutput();
  QProcess FProcess;
  QByteArray FPending;
  int FDone = 0;
};

class TRelay {
public:
  ~TRelay();
  bool Start();
  int Port = 0;
  QString Error;

private:
  QProcess FProcess;
};

class TNamespacePair {
public:
  ~TNamespacePair();
  // Two namespaces with 10.231.7.1/24 and 10.231.7.2/24 on the ends of a veth pair.
  bool Create();
  QStringList Prefix(int i) const;
  // Sends Data as one UDP broadcast datagram from inside namespace I.
  bool SendBroadcast(int i, const QString& address, const QString& port, const QByteArray& data);
  QString Error;

private:
  bool Run(const QStringList& args);
  QStringList FNames;
};

} // namespace BusTest
