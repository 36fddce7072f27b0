// UDP broadcast connector. Target selection is a pure rule and is tested as
// a table; the exchange of datagrams runs only inside network namespaces the
// test makes itself: the test program starts itself again under
// "unshare -n", creates a veth pair there, moves one end into a second
// namespace where a peer (this program once more) answers pings, and talks
// to it over IPv4 broadcast and then IPv6 multicast. Nothing leaves those
// namespaces.
#include "MemIniFile.h"
#include "TestConnectors.h"
#include "UdpBroadcastConnector.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TUdpInterface Iface(const QString& name, int index, bool up, bool loopback, QList<QPair<QHostAddress, int>> ipv4, bool ipv6)
{
  TUdpInterface i;
  i.Name = name;
  i.Index = index;
  i.Up = up;
  i.Loopback = loopback;
  i.IPv4 = std::move(ipv4);
  i.HasIPv6 = ipv6;
  return i;
}

QStringList Describe(const TUdpTargetList& list)
{
  QStringList out;
  for (const TUdpTarget& t : list.Targets)
    out << t.InterfaceName + u'=' + t.Address.toString();
  return out;
}

TEST(UdpBroadcast, TargetRule)
{
  const QHostAddress a1(QStringLiteral("192.168.1.10"));
  const QHostAddress a2(QStringLiteral("10.1.2.3"));
  struct TCase {
    const char* Name;
    QList<TUdpInterface> Interfaces;
    QStringList Targets;
    bool IPv4Socket;
    bool IPv6Socket;
  };
  const QList<TCase> cases = {
    {"IPv4 only /24", {Iface("eth0", 2, true, false, {{a1, 24}}, false)}, {"eth0=192.168.1.255"}, true, false},
    {"dual stack: IPv4 broadcast, IPv6 socket still listens",
     {Iface("eth0", 2, true, false, {{a1, 24}}, true)}, {"eth0=192.168.1.255"}, true, true},
    {"IPv6 only: all-nodes group", {Iface("eth0", 2, true, false, {}, true)}, {"eth0=ff02::1"}, false, true},
    {"IPv4-only and IPv6-only side by side",
     {Iface("eth0", 2, true, false, {{a2, 8}}, false), Iface("wlan0", 3, true, false, {}, true)},
     {"eth0=10.255.255.255", "wlan0=ff02::1"}, true, true},
    {"loopback and down interfaces skipped",
     {Iface("lo", 1, true, true, {{QHostAddress::LocalHost, 8}}, true), Iface("eth1", 4, false, false, {{a1, 24}}, true)},
     {}, false, false},
    {"/32 and multicast skipped, next IPv4 prefix taken",
     {Iface("tun0", 5, true, false, {{a1, 32}, {QHostAddress(QStringLiteral("224.0.0.5")), 24}, {a2, 16}}, false)},
     {"tun0=10.1.255.255"}, true, false},
    {"IPv6 without interface index unusable", {Iface("odd", 0, true, false, {}, true)}, {}, false, false},
  };
  for (const TCase& c : cases) {
    const TUdpTargetList list = UdpBroadcast::ComputeTargets(c.Interfaces);
    EXPECT_EQ(Describe(list), c.Targets) << c.Name;
    EXPECT_EQ(list.WantIPv4Socket(), c.IPv4Socket) << c.Name;
    EXPECT_EQ(list.WantIPv6Socket(), c.IPv6Socket) << c.Name;
    for (const TUdpTarget& t : list.Targets) {
      if (t.IsIPv6()) {
        EXPECT_NE(t.InterfaceIndex, 0) << c.Name;
      }
    }
  }
}

TEST(UdpBroadcast, PortIsTheOnlyStoredKey)
{
  TUdpBroadcastConnectorProperties props;
  props.SetMulticastTTL(5);
  props.SetPort(3000);
  TMemIniFile ini;
  props.SaveToIniSection(ini, "U");
  EXPECT_EQ(ini.ReadSection("U"), (QStringList{"Name", "Protocol", "Port"}));
  TUdpBroadcastConnectorProperties copy;
  copy.Assign(&props);
  EXPECT_EQ(copy.Port(), 3000);
  EXPECT_EQ(copy.MulticastTTL(), 0);
}

bool RunTool(const QString& program, const QStringList& args, QString* output = nullptr)
{
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(20000))
    return false;
  const QString out = QString::fromLocal8Bit(p.readAll());
  if (output)
    *output = out;
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << ' ' << args.join(' ').toStdString() << ": " << out.toStdString();
    return false;
  }
  return true;
}

const QString NoDad = QStringLiteral(
  "echo 0 > /proc/sys/net/ipv6/conf/all/accept_dad && echo 0 > /proc/sys/net/ipv6/conf/default/accept_dad");

QString SelfPath() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

TEST(UdpBroadcast, ExchangeInOwnNetworkNamespaces)
{
  // Start this program again in a network namespace of its own.
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral("unshare"), {QStringLiteral("-n"), SelfPath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                                          QStringLiteral("--gtest_filter=UdpNetns.DISABLED_Exchange")});
  ASSERT_TRUE(child.waitForStarted(5000)) << "unshare not available";
  const bool finished = child.waitForFinished(90000);
  const QString output = QString::fromLocal8Bit(child.readAll());
  if (!finished)
    child.kill();
  ASSERT_TRUE(finished) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// Records datagrams; answers "ping X" with "pong X" when Answer is set.
struct TDatagrams {
  TConnector* Connector = nullptr;
  bool Answer = false;
  QList<QByteArray> Got;
  bool Quit = false;
  void Received(const char* data, quint32 size)
  {
    const QByteArray d(data, int(size));
    Got.append(d);
    if (Answer && d.startsWith("ping "))
      Connector->Broadcast(QByteArray("pong ") + d.mid(5));
    if (d == "quit")
      Quit = true;
  }
};

// Attaches a TDatagrams to every connection the connector makes, now and after a rebuild.
class TAttach : public IListObserver {
public:
  explicit TAttach(TDatagrams* d) : FD(d) {}
  void Notify(TObject*, TObject* item, TListNotification action) override
  {
    auto* c = dynamic_cast<TConnection*>(item);
    if (action == lnAdded && c && c->Protocol())
      c->Protocol()->SetOnDataReceive(TOnDataReceiveEvent(FD, &TDatagrams::Received));
  }

private:
  TDatagrams* FD;
};


// The peer in the second namespace: answers pings until "quit".
TEST(UdpNetns, DISABLED_Peer)
{
  UdpBroadcast::SetInterfacePollInterval(200);
  ASSERT_TRUE(WaitFor([] {
    for (const TUdpInterface& i : UdpBroadcast::ReadInterfaces())
      if (i.Up && !i.Loopback && i.HasIPv6)
        return true;
    return false;
  }, 30000));
  TUdpBroadcastConnector connector;
  connector.Properties()->SetProtocolClass(TProtocol::StaticClass());
  TDatagrams d;
  d.Connector = &connector;
  d.Answer = true;
  TAttach attach(&d);
  connector.Connections().Observers().Register(&attach);
  connector.Open();
  EXPECT_TRUE(WaitFor([&] { return d.Quit; }, 60000));
  connector.Connections().Observers().Unregister(&attach);
}

// Sends numbered pings until one is answered; each own ping must come back exactly once.
void PingUntilAnswered(TUdpBroadcastConnector& connector, TDatagrams& d, const QByteArray& tag)
{
  QList<QByteArray> sent;
  bool answered = false;
  for (int i = 0; i < 60 && !answered; ++i) {
    const QByteArray ping = "ping " + tag + QByteArray::number(i);
    sent.append(ping);
    connector.Broadcast(ping);
    answered = WaitFor([&] {
      for (const QByteArray& g : d.Got)
        if (g.startsWith("pong " + tag))
          return true;
      return false;
    }, 250);
  }
  ASSERT_TRUE(answered) << tag.toStdString();
  WaitFor([] { return false; }, 300); // late copies would show up now
  for (const QByteArray& ping : sent)
    EXPECT_EQ(d.Got.count(ping), 1) << ping.toStdString();
}

TEST(UdpNetns, DISABLED_Exchange)
{
  // Only inside the namespace made for it: the interfaces must be ours alone.
  QString links;
  ASSERT_TRUE(RunTool("ip", {"-o", "link", "show"}, &links));
  ASSERT_EQ(links.count('\n'), 1) << "not in a fresh network namespace: " << links.toStdString();

  ASSERT_TRUE(RunTool("ip", {"link", "set", "lo", "up"}));
  // No duplicate-address detection: link-local addresses are usable at once.
  ASSERT_TRUE(RunTool("sh", {"-c", NoDad}));
  ASSERT_TRUE(RunTool("ip", {"link", "add", "v0", "type", "veth", "peer", "name", "v1"}));

  QProcess peer;
  peer.setProcessChannelMode(QProcess::MergedChannels);
  peer.start("unshare", {"-n", SelfPath(), "--gtest_also_run_disabled_tests", "--gtest_filter=UdpNetns.DISABLED_Peer"});
  ASSERT_TRUE(peer.waitForStarted(5000));
  const QString pid = QString::number(peer.processId());
  // Wait until the peer has its own namespace before handing it the other end.
  const QString ownNs = QFile::symLinkTarget("/proc/self/ns/net");
  ASSERT_TRUE(WaitFor([&] {
    const QString ns = QFile::symLinkTarget("/proc/" + pid + "/ns/net");
    return !ns.isEmpty() && ns != ownNs;
  }));
  const QStringList inPeer{"-t", pid, "-n"};
  // Set before the move: the moved interface takes the defaults of its new namespace.
  ASSERT_TRUE(RunTool("nsenter", inPeer + QStringList{"sh", "-c", NoDad}));
  ASSERT_TRUE(RunTool("ip", {"link", "set", "v1", "netns", pid}));
  ASSERT_TRUE(WaitFor([&] {
    QProcess p;
    p.start("nsenter", inPeer + QStringList{"sh", "-c", "echo 0 > /proc/sys/net/ipv6/conf/v1/accept_dad"});
    return p.waitForFinished(5000) && p.exitCode() == 0;
  }));
  ASSERT_TRUE(RunTool("nsenter", inPeer + QStringList{"ip", "addr", "add", "10.77.0.2/24", "dev", "v1"}));
  ASSERT_TRUE(RunTool("nsenter", inPeer + QStringList{"ip", "link", "set", "v1", "up"}));
  ASSERT_TRUE(RunTool("ip", {"addr", "add", "10.77.0.1/24", "dev", "v0"}));
  ASSERT_TRUE(RunTool("ip", {"link", "set", "v0", "up"}));

  UdpBroadcast::SetInterfacePollInterval(200);
  ASSERT_TRUE(WaitFor([] {
    for (const TUdpInterface& i : UdpBroadcast::ReadInterfaces())
      if (i.Name == "v0" && i.Up && i.HasIPv6 && !i.IPv4.isEmpty())
        return true;
    return false;
  }, 10000));

  TUdpBroadcastConnector connector;
  connector.Properties()->SetProtocolClass(TProtocol::StaticClass());
  TDatagrams d;
  d.Connector = &connector;
  TAttach attach(&d);
  connector.Connections().Observers().Register(&attach);
  TUdpBroadcastConnector::OnAddressListChanged(); // targets of the interfaces as they are now
  connector.Open();

  // Dual stack: IPv4 broadcast out, both sockets listening.
  EXPECT_EQ(connector.State(), csConnected);
  EXPECT_TRUE(connector.HasIPv4Socket());
  EXPECT_TRUE(connector.HasIPv6Socket());
  EXPECT_EQ(connector.GetConnectionCount(), 2);
  EXPECT_EQ(Describe(UdpBroadcast::Targets()), QStringList{"v0=10.77.0.255"});
  PingUntilAnswered(connector, d, "v4-");

  // Both sides lose IPv4: the poll notices, the connector comes back with an
  // IPv6 socket only and reaches the peer through ff02::1.
  ASSERT_TRUE(RunTool("ip", {"-4", "addr", "flush", "dev", "v0"}));
  ASSERT_TRUE(RunTool("nsenter", inPeer + QStringList{"ip", "-4", "addr", "flush", "dev", "v1"}));
  ASSERT_TRUE(WaitFor([&] { return !connector.HasIPv4Socket() && connector.HasIPv6Socket(); }, 5000));
  EXPECT_EQ(connector.State(), csConnected);
  EXPECT_EQ(Describe(UdpBroadcast::Targets()), QStringList{"v0=ff02::1"});
  d.Got.clear();
  PingUntilAnswered(connector, d, "v6-");

  // Close and open again: new sockets, still working.
  connector.Close();
  EXPECT_EQ(connector.State(), csDisabled);
  EXPECT_EQ(connector.GetConnectionCount(), 0);
  connector.Open();
  EXPECT_EQ(connector.State(), csConnected);
  d.Got.clear();
  PingUntilAnswered(connector, d, "again-");

  // The interface goes down: no socket, open and disconnected until it is back.
  ASSERT_TRUE(RunTool("ip", {"link", "set", "v0", "down"}));
  ASSERT_TRUE(WaitFor([&] { return connector.State() == csDisconnected; }, 5000));
  EXPECT_TRUE(connector.Active());
  EXPECT_EQ(connector.GetConnectionCount(), 0);
  ASSERT_TRUE(RunTool("ip", {"link", "set", "v0", "up"}));
  ASSERT_TRUE(WaitFor([&] { return connector.State() == csConnected; }, 10000));

  // The peer may still be rebuilding its sockets: say it until it goes.
  bool finished = false;
  for (int i = 0; i < 40 && !finished; ++i) {
    connector.Broadcast(QByteArray("quit"));
    finished = peer.waitForFinished(250);
  }
  EXPECT_TRUE(finished);
  const QString peerOutput = QString::fromLocal8Bit(peer.readAll());
  EXPECT_TRUE(peerOutput.contains("[  PASSED  ] 1 test")) << peerOutput.toStdString();
  if (peer.state() != QProcess::NotRunning)
    peer.kill();
  connector.Connections().Observers().Unregister(&attach);
}

} // namespace
