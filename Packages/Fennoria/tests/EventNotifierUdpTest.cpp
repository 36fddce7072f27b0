// The event bus over UDP broadcast between two processes, each in a network
// namespace of its own, the two joined by a veth pair: the broadcasts never
// leave those namespaces.
#include "BusTestSupport.h"
#include "EventNotifier.h"

#include <gtest/gtest.h>

using namespace BusTest;

namespace {
const QString Key = QStringLiteral("Schlüssel der Regatta 2026");
const QString Prefix = QStringLiteral("{0C4C8B2E-5E55-4F0B-9E1D-2B6A4E8F1D11}");
const QString Umlauts = QStringLiteral("Müller-Lüdenscheidt Ärger ß €");
} // namespace

// UDP broadcast between two namespaces joined by a veth pair.
TEST(EventBusUdpTest, TwoProcessesInNetworkNamespaces)
{
  TNamespacePair net;
  ASSERT_TRUE(net.Create()) << net.Error.toStdString();
  const QString port = QString::number(TEventNotifier::DefaultPort);
  TPeerProcess a, b;
  ASSERT_TRUE(a.Start({QStringLiteral("udp"), port}, net.Prefix(0))) << a.Diagnostics().toStdString();
  ASSERT_TRUE(b.Start({QStringLiteral("udp"), port}, net.Prefix(1))) << b.Diagnostics().toStdString();
  for (TPeerProcess* p : {&a, &b}) {
    p->Command(QStringLiteral("key\t") + Key);
    p->Command(QStringLiteral("prefix\t") + Prefix);
    p->Command(QStringLiteral("active\t1"));
    ASSERT_TRUE(p->WaitFor([&] { return p->Lines.contains(QStringLiteral("state\t3")); }, 10000)) << p->Diagnostics().toStdString();
  }
  // Both directions, with umlauts; flags 2, 4 and 6.
  auto exchange = [&](TPeerProcess& from, TPeerProcess& to, const QString& tag) {
    from.Command(QStringLiteral("raise\t80001904\t2\t%1 %2").arg(tag, Umlauts));
    from.Command(QStringLiteral("raise\t80001904\t4\t%1 flag4").arg(tag));
    from.Command(QStringLiteral("raise\t80001904\t6\t%1 flag6").arg(tag));
    from.Command(QStringLiteral("raise\t80001904\t2\t%1 end").arg(tag));
    const QString end = QStringLiteral("recv\t80001904\t1\t%1 end").arg(tag);
    ASSERT_TRUE(to.WaitFor([&] { return to.Lines.contains(end); }, 5000)) << to.Diagnostics().toStdString();
    EXPECT_TRUE(to.Lines.contains(QStringLiteral("recv\t80001904\t1\t%1 %2").arg(tag, Umlauts)));
    EXPECT_FALSE(to.Lines.contains(QStringLiteral("recv\t80001904\t1\t%1 flag4").arg(tag)));
    EXPECT_FALSE(to.Lines.contains(QStringLiteral("recv\t80001904\t1\t%1 flag6").arg(tag)));
    // The own broadcast comes back to the sender and is ignored; flag 4 stays here.
    EXPECT_FALSE(from.Lines.contains(QStringLiteral("recv\t80001904\t1\t%1 end").arg(tag)));
    EXPECT_TRUE(from.Lines.contains(QStringLiteral("recv\t80001904\t1\t%1 flag4").arg(tag)));
  };
  exchange(a, b, QStringLiteral("a"));
  exchange(b, a, QStringLiteral("b"));
  // Another regatta is not heard.
  b.Command(QStringLiteral("prefix\t{ANDERE}"));
  a.Command(QStringLiteral("raise\t80001903\t2\tother"));
  b.Command(QStringLiteral("prefix\t") + Prefix);
  a.Command(QStringLiteral("raise\t80001903\t2\tsame"));
  ASSERT_TRUE(b.WaitFor([&] { return b.Lines.contains(QStringLiteral("recv\t80001903\t1\tsame")); }, 5000));
  EXPECT_FALSE(b.Lines.contains(QStringLiteral("recv\t80001903\t1\tother")));

  // An inactive bus hears nothing.
  const qsizetype connects = b.Lines.count(QStringLiteral("state\t3"));
  b.Command(QStringLiteral("active\t0"));
  a.Command(QStringLiteral("raise\t80001903\t2\tinactive"));
  b.Command(QStringLiteral("active\t1"));
  ASSERT_TRUE(b.WaitFor([&] { return b.Lines.count(QStringLiteral("state\t3")) > connects; }, 10000));
  a.Command(QStringLiteral("raise\t80001903\t2\tactive again"));
  ASSERT_TRUE(b.WaitFor([&] { return b.Lines.contains(QStringLiteral("recv\t80001903\t1\tactive again")); }, 5000));
  EXPECT_FALSE(b.Lines.contains(QStringLiteral("recv\t80001903\t1\tinactive")));

  // A host in the first namespace replays a real line and sends a changed
  // copy of it: both refused (and logged), the real one delivered once.
  a.Command(QStringLiteral("raise\t80001904\t2\t81500"));
  a.Command(QStringLiteral("line"));
  QByteArray real;
  for (const QString& l : std::as_const(a.Lines))
    if (l.startsWith(QLatin1StringView("line\t")))
      real = QByteArray::fromHex(l.mid(5).toLatin1());
  ASSERT_TRUE(real.contains("|80001904|81500|")) << real.constData();
  QByteArray changed = real;
  changed.replace("|81500|", "|99500|");
  for (const QByteArray& datagram : {real, changed})
    ASSERT_TRUE(net.SendBroadcast(0, QStringLiteral("10.231.7.255"), port, datagram)) << net.Error.toStdString();
  a.Command(QStringLiteral("raise\t80001904\t2\tend"));
  ASSERT_TRUE(b.WaitFor([&] { return b.Lines.contains(QStringLiteral("recv\t80001904\t1\tend")); }, 5000));
  ASSERT_TRUE(b.WaitFor([&] { return b.Err.contains(QStringLiteral("schon einmal empfangen")); }, 3000)) << b.Diagnostics().toStdString();
  ASSERT_TRUE(b.WaitFor([&] { return b.Err.contains(QStringLiteral("Authentifizierung fehlt oder ist falsch")); }, 3000))
    << b.Diagnostics().toStdString();
  EXPECT_EQ(b.Lines.count(QStringLiteral("recv\t80001904\t1\t81500")), 1);
  EXPECT_FALSE(b.Lines.contains(QStringLiteral("recv\t80001904\t1\t99500")));
  a.Stop();
  b.Stop();
}
