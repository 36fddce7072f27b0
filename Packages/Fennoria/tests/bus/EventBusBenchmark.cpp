// Latency of a global event from RaiseGlobalEvent in this process to the
// handler in another process, over the TCP relay on loopback (ncat in broker
// mode). Both processes read the same monotonic clock; the other process
// notes the time in its handler.
//
//   EventBusBenchmark [count]      (default 2000 events, one every millisecond)
//
// Prints the median, the 99th percentile and the extremes in microseconds.
#include "BusTestSupport.h"
#include "Connector.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "Logging.h"
#include "MemIniFile.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace BusTest;

namespace {
// The peer reads the same clock, so a difference between its handler time and this send time is a
// latency across processes.
qint64 MonotonicNs()
{
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The index is rounded to the nearest rank and clamped to the last element; the result is in
// microseconds. With 2000 values, 0.99 gives index 1979 (0.99·1999 + 0.5 = 1979.51) and 0.5 gives
// index 1000. The list must not be empty, which main checks first.
double Percentile(const QList<qint64>& sorted, double p)
{
  const qsizetype index = qMin(sorted.size() - 1, qsizetype(p * double(sorted.size() - 1) + 0.5));
  return double(sorted.at(index)) / 1000.0;
}
} // namespace

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  // A count that does not parse becomes 0: nothing is sent, and the run then fails with "nothing
  // arrived".
  const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
  ConfigureLogging({});
  const QString key = QStringLiteral("Benchmark-Schlüssel");
  const QString prefix = QStringLiteral("{BENCH}");

  TRelay relay;
  if (!relay.Start()) {
    fprintf(stderr, "relay: %s\n", qPrintable(relay.Error));
    return 1;
  }
  TMemIniFile ini;
  ini.WriteString(FennoriaIni::SectionEventNotifier, FennoriaIni::KeyEventServer, QStringLiteral("127.0.0.1"));
  ini.WriteInteger(FennoriaIni::SectionEventNotifier, FennoriaIni::KeyEventPort, relay.Port);
  // The notifier is built while AppIniFile points at the local settings that hold the relay's
  // address and port; the pointer is cleared right after, before ini goes away.
  AppIniFile = &ini;
  TEventNotifier bus(true, 0);
  AppIniFile = nullptr;
  bus.SetAuthenticationKey(key.toUtf8());
  bus.SetGlobalPrefix(prefix);
  bus.SetActive(true);

  TPeerProcess peer;
  if (!peer.Start({QStringLiteral("tcp"), QStringLiteral("127.0.0.1"), QString::number(relay.Port)})) {
    fprintf(stderr, "peer: %s\n", qPrintable(peer.Diagnostics()));
    return 1;
  }
  // The peer takes the same key and prefix as this bus, one command at a time, each waiting for
  // its "done".
  peer.Command(QStringLiteral("key\t") + key);
  peer.Command(QStringLiteral("prefix\t") + prefix);
  peer.Command(QStringLiteral("active\t1"));
  // The benchmark starts only when the peer has reported its connector state and this bus's
  // connector is csConnected.
  if (!peer.WaitFor([&] { return peer.Lines.contains(QStringLiteral("state\t3")); }, 10000) ||
      !WaitUntil([&] { return bus.Connector()->State() == csConnected; }, 10000)) {
    fprintf(stderr, "no connection to the relay\n%s\n", qPrintable(peer.Diagnostics()));
    return 1;
  }

  QHash<QString, qint64> sent;
  for (int i = 0; i < count; ++i) {
    const QString tag = QStringLiteral("t%1").arg(i);
    // The send time is keyed by the tag; the peer echoes it as the first field after the code in
    // its "time" line.
    sent.insert(tag, MonotonicNs());
    bus.RaiseGlobalEvent(RO_SPLIT_RESULT, {tag, QStringLiteral("17"), QStringLiteral("4711"), QStringLiteral("3"),
                                           QStringLiteral("12"), QStringLiteral("7:02,31"), QStringLiteral("1"),
                                           QString(), QStringLiteral("2"), QStringLiteral("2")},
                         GEF_NO_LOCAL, nullptr);
    // A condition that never holds makes WaitUntil a short pump of the event loop, which paces the
    // events and lets the bus write.
    WaitUntil([] { return false; }, 1); // let the event loop write, one event per millisecond
  }
  auto arrived = [&] {
    return std::count_if(peer.Lines.begin(), peer.Lines.end(), [](const QString& l) { return l.startsWith(u"time\t"); });
  };
  WaitUntil([&] { return arrived() >= count; }, 10000);

  QList<qint64> latencies;
  for (const QString& line : std::as_const(peer.Lines)) {
    const QStringList f = line.split(u'\t');
    // A "time" line has four fields: "time", the code, the tag and the nanoseconds. Lines whose
    // tag was never sent are ignored.
    if (f.size() == 4 && f[0] == QLatin1StringView("time") && sent.contains(f[2]))
      latencies << f[3].toLongLong() - sent.value(f[2]);
  }
  peer.Stop();
  if (latencies.isEmpty()) {
    fprintf(stderr, "nothing arrived\n%s\n", qPrintable(peer.Diagnostics()));
    return 1;
  }
  std::sort(latencies.begin(), latencies.end());
  printf("events sent %d, received %lld\n", count, qlonglong(latencies.size()));
  printf("latency (us): median %.1f, 99th percentile %.1f, min %.1f, max %.1f\n", Percentile(latencies, 0.5),
         Percentile(latencies, 0.99), double(latencies.first()) / 1000.0, double(latencies.last()) / 1000.0);
  // The exit status is 1 when any event was lost, even though the figures are printed.
  return latencies.size() == count ? 0 : 1;
}
