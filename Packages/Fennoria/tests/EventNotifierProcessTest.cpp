// The event bus between real processes over real sockets: a TCP relay on
// loopback (ncat in broker mode) between this test's bus and a second
// process, and UDP broadcast between two processes in network namespaces of
// their own, joined by a veth pair (UDP never leaves those namespaces).
#include "BusTestSupport.h"
#include "Connector.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "MemIniFile.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace BusTest;

namespace {

const QString Key = QStringLiteral("Schlüssel der Regatta 2026");
const QString Prefix = QStringLiteral("{0C4C8B2E-5E55-4F0B-9E1D-2B6A4E8F1D11}");
const QString Umlauts = QStringLiteral("Müller-Lüdenscheidt Ärger ß €");

// Records what the test's own bus delivers: "<code hex>|<args joined by |>".
struct TSink {
  QStringList Events;
  void OnEvent(quint32 code, const QStringList& args)
  {
    Events << QString::number(code, 16).toUpper() + u'|' + args.join(u'|');
  }
};

class EventBusTcpTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Relay.Start()) << Relay.Error.toStdString();
    SavedIni = AppIniFile;
    AppIniFile = &Ini;
    Ini.WriteString(FennoriaIni::SectionEventNotifier, FennoriaIni::KeyEventServer, QStringLiteral("127.0.0.1"));
    Ini.WriteInteger(FennoriaIni::SectionEventNotifier, FennoriaIni::KeyEventPort, Relay.Port);
    Bus = std::make_unique<TEventNotifier>(true, 0);
    AppIniFile = SavedIni;
    Bus->RegisterGlobalHandler(APP_ANY_EVENT, TGlobalEventNotifyEvent(&Sink, &TSink::OnEvent), &Sink);
    Bus->SetAuthenticationKey(Key.toUtf8());
    Bus->SetGlobalPrefix(Prefix);
    Bus->SetActive(true);

    ASSERT_TRUE(Peer.Start({QStringLiteral("tcp"), QStringLiteral("127.0.0.1"), QString::number(Relay.Port)}))
      << Peer.Diagnostics().toStdString();
    Peer.Command(QStringLiteral("key\t") + Key);
    Peer.Command(QStringLiteral("prefix\t") + Prefix);
    Peer.Command(QStringLiteral("active\t1"));
    ASSERT_TRUE(Peer.WaitFor([&] { return Peer.Lines.contains(QStringLiteral("state\t3")); }, 10000))
      << Peer.Diagnostics().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Bus->Connector()->State() == csConnected; }, 10000));
    // A raw client of the relay that sees every line and can write its own.
    Spy.connectToHost(QStringLiteral("127.0.0.1"), quint16(Relay.Port));
    ASSERT_TRUE(Spy.waitForConnected(5000));
  }

  void TearDown() override
  {
    Peer.Stop();
    Bus.reset();
  }

  // Lines the spy saw so far.
  QList<QByteArray> SpyLines()
  {
    FSpyBuffer += Spy.readAll();
    QList<QByteArray> lines = FSpyBuffer.split('\n');
    QList<QByteArray> result;
    for (QByteArray& l : lines)
      if (l.endsWith('\r'))
        result << l.chopped(1);
    return result;
  }

  // Marker event from the test's bus: when the peer has it, everything
  // raised before it has arrived too (one sender, one ordered stream).
  void SyncPeer(int n)
  {
    const QString marker = QStringLiteral("recv\t2000\t1\tmarker%1").arg(n);
    Bus->RaiseGlobalEvent(APP_SCHEDULE_CHANGED, {QStringLiteral("marker%1").arg(n)}, GEF_NO_LOCAL, nullptr);
    ASSERT_TRUE(Peer.WaitFor([&] { return Peer.Lines.contains(marker); }, 5000)) << Peer.Diagnostics().toStdString();
  }
  void SyncBus(int n)
  {
    const QString marker = QStringLiteral("2000|back%1").arg(n);
    Peer.Command(QStringLiteral("raise\t2000\t2\tback%1").arg(n));
    ASSERT_TRUE(WaitUntil([&] { return Sink.Events.contains(marker); }, 5000)) << Sink.Events.join(u'\n').toStdString();
  }

  TRelay Relay;
  TMemIniFile Ini;
  TMemIniFile* SavedIni = nullptr;
  TSink Sink;
  std::unique_ptr<TEventNotifier> Bus;
  TPeerProcess Peer;
  QTcpSocket Spy;
  QByteArray FSpyBuffer;
};

} // namespace

TEST_F(EventBusTcpTest, BothDirectionsFlagsAndUmlauts)
{
  // To the other process, with umlauts, an empty argument between others
  // and one empty argument alone (read as none).
  Bus->RaiseGlobalEvent(RO_SCALE_STATE, {Umlauts, QString(), QStringLiteral("x")}, 0, nullptr);
  Bus->RaiseGlobalEvent(RO_INFO_SCHEDULE_CHANGED, {QString()}, 0, nullptr);
  SyncPeer(1);
  EXPECT_TRUE(Peer.Lines.contains(QStringLiteral("recv\t80001904\t3\t") + Umlauts + QStringLiteral("\t\tx")));
  EXPECT_TRUE(Peer.Lines.contains(QStringLiteral("recv\t80001600\t0")));
  EXPECT_TRUE(Sink.Events.contains(QStringLiteral("80001904|") + Umlauts + QStringLiteral("||x"))); // own delivery

  // And back.
  Peer.Command(QStringLiteral("raise\t80000803\t0\t12\t9223372036854775807\t") + Umlauts);
  ASSERT_TRUE(WaitUntil([&] { return Sink.Events.contains(QStringLiteral("80000803|12|9223372036854775807|") + Umlauts); }, 5000))
    << Sink.Events.join(u'\n').toStdString();

  // Flag 2: only the others; 4: only the own; 6: nobody.
  Sink.Events.clear();
  Bus->RaiseGlobalEvent(RO_COMP_STATE_CHANGED, {QStringLiteral("flag2")}, 2, nullptr);
  Bus->RaiseGlobalEvent(RO_COMP_STATE_CHANGED, {QStringLiteral("flag4")}, 4, nullptr);
  Bus->RaiseGlobalEvent(RO_COMP_STATE_CHANGED, {QStringLiteral("flag6")}, 6, nullptr);
  SyncPeer(2);
  EXPECT_TRUE(Peer.Lines.contains(QStringLiteral("recv\t80000800\t1\tflag2")));
  EXPECT_FALSE(Peer.Lines.contains(QStringLiteral("recv\t80000800\t1\tflag4")));
  EXPECT_FALSE(Peer.Lines.contains(QStringLiteral("recv\t80000800\t1\tflag6")));
  EXPECT_EQ(Sink.Events, QStringList({"80000800|flag4"}));

  // The same from the other side.
  Peer.Command(QStringLiteral("raise\t80000800\t2\tp2"));
  Peer.Command(QStringLiteral("raise\t80000800\t4\tp4"));
  Peer.Command(QStringLiteral("raise\t80000800\t6\tp6"));
  SyncBus(1);
  EXPECT_TRUE(Sink.Events.contains(QStringLiteral("80000800|p2")));
  EXPECT_FALSE(Sink.Events.contains(QStringLiteral("80000800|p4")));
  EXPECT_FALSE(Sink.Events.contains(QStringLiteral("80000800|p6")));
  EXPECT_TRUE(Peer.Lines.contains(QStringLiteral("recv\t80000800\t1\tp4")));
  EXPECT_FALSE(Peer.Lines.contains(QStringLiteral("recv\t80000800\t1\tp2")));
  EXPECT_FALSE(Peer.Lines.contains(QStringLiteral("recv\t80000800\t1\tp6")));
  // The wire carries 8-bit text (Windows-1252).
  const QByteArray ansi("|M\xFCller-L\xFC" "denscheidt \xC4rger \xDF \x80");
  bool found = false;
  for (const QByteArray& line : SpyLines())
    found = found || line.contains(ansi);
  EXPECT_TRUE(found);
}

TEST_F(EventBusTcpTest, InactiveBusAndOtherRegatta)
{
  // The other process inactive: it closes its connection and hears nothing.
  // Raise only once it has taken the command, or the line may overtake it.
  const auto activeCommandsDone = [&] { return Peer.Lines.count(QStringLiteral("done\tactive")); };
  const auto doneBefore = activeCommandsDone();
  Peer.Command(QStringLiteral("active\t0"));
  ASSERT_TRUE(Peer.WaitFor([&] { return activeCommandsDone() > doneBefore; }, 10000));
  Bus->RaiseGlobalEvent(RO_WEIGH_LOG_ITEM, {QStringLiteral("while inactive")}, 0, nullptr);
  Peer.Command(QStringLiteral("active\t1"));
  ASSERT_TRUE(Peer.WaitFor([&] { return Peer.Lines.count(QStringLiteral("state\t3")) >= 2; }, 10000));
  SyncPeer(1);
  EXPECT_FALSE(Peer.Lines.contains(QStringLiteral("recv\t80001903\t1\twhile inactive")));

  // The own bus inactive: nothing goes out and nothing is delivered here.
  Sink.Events.clear();
  Bus->SetActive(false);
  Bus->RaiseGlobalEvent(RO_WEIGH_LOG_ITEM, {QStringLiteral("own inactive")}, 0, nullptr);
  EXPECT_TRUE(Sink.Events.isEmpty());
  Bus->SetActive(true);
  ASSERT_TRUE(WaitUntil([&] { return Bus->Connector()->State() == csConnected; }, 10000));
  SyncPeer(2);
  EXPECT_FALSE(Peer.Lines.contains(QStringLiteral("recv\t80001903\t1\town inactive")));

  // Another regatta's prefix is not heard; two without any prefix hear each other.
  Peer.Command(QStringLiteral("prefix\t{ANDERE-REGATTA}"));
  Bus->RaiseGlobalEvent(RO_WEIGH_LOG_ITEM, {QStringLiteral("other regatta")}, 0, nullptr);
  Peer.Command(QStringLiteral("prefix\t"));
  Bus->SetGlobalPrefix(QString());
  SyncPeer(3);
  EXPECT_FALSE(Peer.Lines.contains(QStringLiteral("recv\t80001903\t1\tother regatta")));
}

// Lines written into the relay by a host that is not a workstation of the
// regatta: a made-up line, one with a wrong code, a replay of a real line
// (also back to its sender, as a relay that echoes would do). None is
// delivered; the refusals are logged.
TEST_F(EventBusTcpTest, ForgedAndReplayedLinesAreRefused)
{
  Bus->RaiseGlobalEvent(RO_RESULT_CHANGED, {QStringLiteral("4711"), QStringLiteral("64")}, 2, nullptr);
  SyncPeer(1);
  ASSERT_TRUE(WaitUntil([&] { return SpyLines().size() >= 2; }, 5000));
  const QByteArray real = SpyLines().first();
  ASSERT_TRUE(real.contains("|80000803|4711|64|")) << real.constData();
  EXPECT_TRUE(Peer.Lines.contains(QStringLiteral("recv\t80000803\t2\t4711\t64")));

  const QByteArray body = "NTFYv2|" + Prefix.toLatin1() + "|{DEADBEEF-0000-0000-0000-000000000000}|80001904|99999";
  QByteArray wrongCode = real;
  wrongCode.replace("|4711|", "|4712|"); // changed, authentication code left as it was
  const qsizetype dot = real.lastIndexOf('.');
  QByteArray badMac = real.left(dot + 1) + QByteArray(64, 'a');
  const QList<QByteArray> bad = {
    body,                                   // no authentication at all
    body + "|1765700000000.0123456789abcdef", // made-up field
    wrongCode,
    badMac,
    real,                                   // replayed
  };
  for (const QByteArray& line : bad)
    Spy.write(line + "\r\n");
  Spy.flush();
  SyncPeer(2);
  SyncBus(1);
  EXPECT_EQ(Peer.Lines.count(QStringLiteral("recv\t80000803\t2\t4711\t64")), 1);
  EXPECT_FALSE(Peer.Lines.join(u'\n').contains(QStringLiteral("4712")));
  EXPECT_FALSE(Peer.Lines.join(u'\n').contains(QStringLiteral("99999")));
  // The replay reached the sender too: its own line, ignored.
  EXPECT_FALSE(Sink.Events.contains(QStringLiteral("80000803|4711|64")));
  ASSERT_TRUE(Peer.WaitFor([&] { return Peer.Err.contains(QStringLiteral("schon einmal empfangen")); }, 3000))
    << Peer.Diagnostics().toStdString();
  EXPECT_TRUE(Peer.Err.contains(QStringLiteral("Authentifizierung fehlt oder ist falsch")));
  // Rate-limited: four forged lines, one warning.
  EXPECT_EQ(Peer.Err.count(QStringLiteral("Authentifizierung fehlt")), 1) << Peer.Err.toStdString();
}

TEST_F(EventBusTcpTest, WithoutKeyNothingIsSent)
{
  Peer.Command(QStringLiteral("key\t"));
  Peer.Command(QStringLiteral("raise\t80000401\t0\tfrom\tkeyless"));
  Peer.Command(QStringLiteral("raise\t80000401\t0\tagain\tkeyless"));
  // Without a key the peer closed its connection; with it again it reconnects.
  const qsizetype connects = Peer.Lines.count(QStringLiteral("state\t3"));
  Peer.Command(QStringLiteral("key\t") + Key);
  ASSERT_TRUE(Peer.WaitFor([&] { return Peer.Lines.count(QStringLiteral("state\t3")) > connects; }, 10000));
  SyncBus(1); // the peer's lines arrive in order: the keyless ones would be here by now
  EXPECT_FALSE(Sink.Events.contains(QStringLiteral("80000401|from|keyless")));
  for (const QByteArray& line : SpyLines())
    EXPECT_FALSE(line.contains("keyless")) << line.constData();
  EXPECT_TRUE(Peer.Lines.contains(QStringLiteral("recv\t80000401\t2\tfrom\tkeyless"))); // own delivery goes on
  EXPECT_EQ(Peer.Err.count(QStringLiteral("Kein Schlüssel")), 1) << Peer.Err.toStdString(); // logged once
}
