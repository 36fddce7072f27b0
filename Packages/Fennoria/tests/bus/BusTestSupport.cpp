/*
 * Test helpers that run external programs through QProcess and wait by polling with WaitUntil,
 * which pumps the event loop so that QProcess signals are delivered meanwhile. TPeerProcess
 * gathers the peer's standard output into Lines and counts its "done" answers, so that Command can
 * wait for the reply to each line it writes. Start must succeed before Command is used, and Stop
 * ends the peer with a quit line or a kill. TRelay finds a free loopback port and starts the relay
 * there, retrying when it does not come up. TNamespacePair records each namespace it creates, so
 * its destructor deletes exactly those; Prefix and SendBroadcast run commands inside one of them.
 */
#include "BusTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <unistd.h>

namespace BusTest {

// The condition is checked before any waiting, so one that already holds returns true at once. The
// function returns false only once more than ms milliseconds have passed. processEvents is needed
// because QProcess output and state changes arrive through the event loop, and the short sleep
// keeps the loop from spinning.
bool WaitUntil(const std::function<bool()>& condition, int ms)
{
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::usleep(200);
  }
  return true;
}

TPeerProcess::TPeerProcess()
{
  // Output is taken through signals, so Lines only grows while something pumps events (WaitUntil)
  // or Stop drains it.
  QObject::connect(&FProcess, &QProcess::readyReadStandardOutput, [this] { ReadOutput(); });
  QObject::connect(&FProcess, &QProcess::readyReadStandardError,
                   [this] { Err += QString::fromUtf8(FProcess.readAllStandardError()); });
}

TPeerProcess::~TPeerProcess() { Stop(); }

// A partial line stays in FPending until its newline arrives. For example, "rea" followed by
// "dy\ndone\tkey\n" yields "ready" and "done\tkey", and FDone goes up by one.
void TPeerProcess::ReadOutput()
{
  FPending += FProcess.readAllStandardOutput();
  qsizetype end;
  while ((end = FPending.indexOf('\n')) >= 0) {
    const QString line = QString::fromUtf8(FPending.left(end));
    FPending.remove(0, end + 1);
    if (line.startsWith(QLatin1StringView("done\t")))
      ++FDone;
    Lines << line;
  }
}

// The first element of wrapper is the program to run; the rest of it comes before the peer path.
// The result is false when the peer exits before "ready" or the ten seconds pass.
bool TPeerProcess::Start(const QStringList& args, const QStringList& wrapper)
{
  const QString peer = QStringLiteral(MEROVANE_BUS_PEER);
  if (wrapper.isEmpty())
    FProcess.start(peer, args);
  else
    FProcess.start(wrapper.first(), wrapper.mid(1) + QStringList{peer} + args);
  if (!FProcess.waitForStarted(5000))
    return false;
  return WaitUntil([this] { return Lines.contains(QStringLiteral("ready")) || FProcess.state() == QProcess::NotRunning; }, 10000) &&
         FProcess.state() == QProcess::Running;
}

bool TPeerProcess::Command(const QString& line)
{
  const int before = FDone;
  FProcess.write(line.toUtf8() + '\n');
  // Any new "done" counts, so replies are assumed to come in command order. The result is false
  // when the peer exits, or when five seconds pass without a reply.
  return WaitUntil([&] { return FDone > before || FProcess.state() == QProcess::NotRunning; }, 5000) && FDone > before;
}

void TPeerProcess::Stop()
{
  if (FProcess.state() == QProcess::NotRunning)
    return;
  FProcess.write("quit\n");
  // Closing the write channel also gives the peer end of input, which ends it if it misses the
  // quit line.
  FProcess.closeWriteChannel();
  if (!FProcess.waitForFinished(3000)) {
    FProcess.kill();
    FProcess.waitForFinished(3000);
  }
  // Draining after the exit keeps the last lines and errors for Diagnostics.
  ReadOutput();
  Err += QString::fromUtf8(FProcess.readAllStandardError());
}

QString TPeerProcess::Diagnostics() const
{
  // The two-string arg substitutes both placeholders in one pass, so a "%2" inside the peer's
  // output is not replaced by the error text.
  return QStringLiteral("output:\n%1\nerrors:\n%2\nstate %3, %4")
    .arg(Lines.join(u'\n'), Err)
    .arg(int(FProcess.state()))
    .arg(FProcess.errorString());
}

namespace {
// Port 0 lets the system choose a port. The server closes it on return, so the relay may still
// find it taken, which Start's retries cover. The result is 0 when listening fails.
int FreeLoopbackPort()
{
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0))
    return 0;
  return server.serverPort();
}
} // namespace

TRelay::~TRelay()
{
  if (FProcess.state() != QProcess::NotRunning) {
    FProcess.kill();
    FProcess.waitForFinished(3000);
  }
}

bool TRelay::Start()
{
  // The relay listens on loopback only.
  for (int attempt = 0; attempt < 5; ++attempt) {
    Port = FreeLoopbackPort();
    FProcess.start(QStringLiteral(MEROVANE_NCAT),
                   {QStringLiteral("-l"), QStringLiteral("--broker"), QStringLiteral("127.0.0.1"), QString::number(Port)});
    if (!FProcess.waitForStarted(5000)) {
      Error = FProcess.errorString();
      return false;
    }
    const bool up = WaitUntil(
      [&] {
        // A dead relay ends the wait early; the running check below then rejects the attempt.
        if (FProcess.state() != QProcess::Running)
          return true;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(Port));
        const bool ok = probe.waitForConnected(200);
        probe.abort();
        return ok;
      },
      5000);
    if (up && FProcess.state() == QProcess::Running)
      return true;
    Error = QString::fromUtf8(FProcess.readAllStandardError());
    FProcess.kill();
    FProcess.waitForFinished(3000);
  }
  return false;
}

TNamespacePair::~TNamespacePair()
{
  // Only namespaces that were really added are in FNames, so no delete targets one that does not
  // exist.
  for (const QString& name : FNames)
    QProcess::execute(QStringLiteral(MEROVANE_IP), {QStringLiteral("netns"), QStringLiteral("delete"), name});
}

bool TNamespacePair::Run(const QStringList& args)
{
  QProcess p;
  p.start(QStringLiteral(MEROVANE_IP), args);
  // A ten-second timeout, a crash and a non-zero exit all count as failure; each appends the
  // command and its standard error to Error.
  if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    Error += QStringLiteral("ip %1: %2%3\n").arg(args.join(u' '), QString::fromUtf8(p.readAllStandardError()), p.errorString());
    return false;
  }
  return true;
}

bool TNamespacePair::Create()
{
  static std::atomic<int> counter{0};
  // The pid keeps parallel test processes apart, and the counter keeps pairs within one process
  // apart. For pid 4242 the first call gives mvbus4242n0a and mvbus4242n0b, and the interfaces
  // mvbA1 and mvbB1, because they read the counter after the increment.
  const QString base = QStringLiteral("mvbus%1n%2").arg(getpid()).arg(counter++);
  const QString a = base + QStringLiteral("a"), b = base + QStringLiteral("b");
  const QString ifa = QStringLiteral("mvbA%1").arg(counter), ifb = QStringLiteral("mvbB%1").arg(counter);
  if (!Run({QStringLiteral("netns"), QStringLiteral("add"), a}))
    return false;
  // A name is recorded only after its add succeeded, which is all the destructor relies on.
  FNames << a;
  if (!Run({QStringLiteral("netns"), QStringLiteral("add"), b}))
    return false;
  FNames << b;
  // The veth pair is made inside the first namespace with its peer end in the
  // second: no interface ever appears in the machine's own namespace.
  return Run({QStringLiteral("-n"), a, QStringLiteral("link"), QStringLiteral("add"), ifa, QStringLiteral("type"),
              QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), ifb, QStringLiteral("netns"), b}) &&
         Run({QStringLiteral("-n"), a, QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.231.7.1/24"),
              QStringLiteral("dev"), ifa}) &&
         Run({QStringLiteral("-n"), b, QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.231.7.2/24"),
              QStringLiteral("dev"), ifb}) &&
         Run({QStringLiteral("-n"), a, QStringLiteral("link"), QStringLiteral("set"), ifa, QStringLiteral("up")}) &&
         Run({QStringLiteral("-n"), b, QStringLiteral("link"), QStringLiteral("set"), ifb, QStringLiteral("up")});
}

bool TNamespacePair::SendBroadcast(int i, const QString& address, const QString& port, const QByteArray& data)
{
  QProcess p;
  // An index out of range gives an empty namespace name, and ip then fails. socat copies standard
  // input one way into the broadcast datagram.
  p.start(QStringLiteral(MEROVANE_IP), {QStringLiteral("netns"), QStringLiteral("exec"), FNames.value(i), QStringLiteral(MEROVANE_SOCAT),
                                        QStringLiteral("-u"), QStringLiteral("STDIN"),
                                        QStringLiteral("UDP-DATAGRAM:%1:%2,broadcast").arg(address, port)});
  if (!p.waitForStarted(5000))
    return false;
  p.write(data);
  // Closing input is what lets socat send the data and exit.
  p.closeWriteChannel();
  if (!p.waitForFinished(5000) || p.exitCode() != 0) {
    Error += QStringLiteral("socat: %1\n").arg(QString::fromUtf8(p.readAllStandardError()));
    return false;
  }
  return true;
}

QStringList TNamespacePair::Prefix(int i) const
{
  // The list has the form TPeerProcess::Start takes as its wrapper, for running the peer inside
  // namespace i.
  return {QStringLiteral(MEROVANE_IP), QStringLiteral("netns"), QStringLiteral("exec"), FNames.value(i)};
}

} // namespace BusTest
