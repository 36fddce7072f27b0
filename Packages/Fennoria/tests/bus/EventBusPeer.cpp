// A second workstation for the event bus tests and the benchmark: a process
// with its own bus, driven through standard input, telling on standard
// output what its bus delivers.
//
//   EventBusPeer tcp <host> <port>     bus over the TCP relay
//   EventBusPeer udp <port>            bus over UDP broadcast
//
// Commands (one per line, fields separated by TAB, UTF-8):
//   key <text>  prefix <text>  active 0|1  raise <code hex> <flags> [arg...]
//   line (prints "line<TAB><hex>": the last line the bus built)  quit
// Each command is answered with "done<TAB><command>". Output lines:
//   state<TAB><connector state>                  on every state change
//   recv<TAB><code hex><TAB><count>[<TAB>arg...]  every global event delivered
//   time<TAB><code hex><TAB><arg 1><TAB><ns>      the same, with the monotonic
//                                                 clock, when the first argument
//                                                 starts with "t" (benchmark)
#include "Connector.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "Logging.h"
#include "MemIniFile.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

void Print(const QString& line)
{
  const QByteArray bytes = line.toUtf8() + '\n';
  fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  fflush(stdout);
}

qint64 MonotonicNs()
{
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class TPeer {
public:
  explicit TPeer(TEventNotifier* bus) : FBus(bus)
  {
    FBus->RegisterGlobalHandler(APP_ANY_EVENT, TGlobalEventNotifyEvent(this, &TPeer::OnEvent), this);
    if (FBus->Connector())
      FBus->Connector()->StateListeners().RegisterListener(TNotifyEvent(this, &TPeer::OnState));
  }

  void OnEvent(quint32 code, const QStringList& args)
  {
    const QString hex = QString::number(code, 16).toUpper();
    if (!args.isEmpty() && args.first().startsWith(u't')) {
      const qint64 now = MonotonicNs();
      Print(QStringLiteral("time\t%1\t%2\t%3").arg(hex, args.first()).arg(now));
      return;
    }
    QStringList fields{QStringLiteral("recv"), hex, QString::number(args.size())};
    Print((fields + args).join(u'\t'));
  }

  void OnState(TObject*) { Print(QStringLiteral("state\t%1").arg(int(FBus->Connector()->State()))); }

  void Command(const QString& line)
  {
    const QStringList f = line.split(u'\t');
    const QString& cmd = f.first();
    if (cmd == QLatin1StringView("key"))
      FBus->SetAuthenticationKey(f.value(1).toUtf8());
    else if (cmd == QLatin1StringView("prefix"))
      FBus->SetGlobalPrefix(f.value(1));
    else if (cmd == QLatin1StringView("active"))
      FBus->SetActive(f.value(1) == QLatin1StringView("1"));
    else if (cmd == QLatin1StringView("raise"))
      FBus->RaiseGlobalEvent(f.value(1).toUInt(nullptr, 16), f.mid(3), f.value(2).toUInt(), nullptr);
    else if (cmd == QLatin1StringView("line"))
      Print(QStringLiteral("line\t") + QString::fromLatin1(FBus->LastLine().toHex()));
    else if (cmd == QLatin1StringView("quit")) {
      Print(QStringLiteral("done\tquit"));
      QCoreApplication::quit();
      return;
    }
    Print(QStringLiteral("done\t") + cmd);
  }

private:
  TEventNotifier* FBus;
};

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const bool tcp = args.value(1) == QLatin1StringView("tcp");
  if (args.size() < (tcp ? 4 : 3)) {
    fprintf(stderr, "usage: EventBusPeer tcp <host> <port> | udp <port>\n");
    return 2;
  }
  ConfigureLogging({}); // warnings to standard error, where the tests look for them
  AppIniFile = new TMemIniFile();
  AppIniFile->WriteString(FennoriaIni::SectionEventNotifier, FennoriaIni::KeyEventServer, tcp ? args[2] : QString());
  AppIniFile->WriteString(FennoriaIni::SectionEventNotifier, FennoriaIni::KeyEventPort, tcp ? args[3] : args[2]);

  int rc = 0;
  {
    TEventNotifier bus(tcp, 0);
    TPeer peer(&bus);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
      char buffer[4096];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) { // the test went away
        input.setEnabled(false);
        QCoreApplication::quit();
        return;
      }
      pending.append(buffer, n);
      qsizetype end;
      while ((end = pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending.left(end));
        pending.remove(0, end + 1);
        peer.Command(line);
      }
    });
    Print(QStringLiteral("ready"));
    rc = app.exec();
  }
  delete AppIniFile;
  AppIniFile = nullptr;
  return rc;
}
