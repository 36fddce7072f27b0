/*
 * Sends and receives UDP datagrams on one port across the local networks, with at most one IPv4
 * and one IPv6 socket per connector, each wrapped in one connection. A process-wide state holds
 * the target list, which is built on first use from the interfaces, and also the list of living
 * connectors. A shared timer compares an interface signature and, on a change, rebuilds the
 * targets and reopens every active connector. DoOpen creates sockets from the targets, configures
 * each in OnSocketBound and adds its connection. DoSendData writes one datagram per target of the
 * connection's address family. DeleteConnection and ReleaseSockets keep sockets and connections
 * paired.
 */
#include "UdpBroadcastConnector.h"

#include "Logging.h"

#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

MV_DEFINE_CLASS(TUdpBroadcastConnectorProperties)
MV_DEFINE_CLASS(TUdpBroadcastConnection)
MV_DEFINE_CLASS(TUdpBroadcastConnector)

namespace {

log4cxx::LoggerPtr Logger()
{
  static const auto logger = MvLogger("UDPBcast");
  return logger;
}

QString ErrorText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Process-wide state: the targets and the living connectors, on the main
// thread only.
struct TProcessState {
  TUdpTargetList Targets;
  // False until the first BuildTargets, so Targets() builds the list on first use.
  bool Built = false;
  // Each connector joins in its constructor and leaves in DestroyConnector; the poll does nothing
  // while the list is empty.
  QList<TUdpBroadcastConnector*> Connectors;
  QString Signature; // of the interfaces the targets were built from
  // Created once by EnsurePolling and stopped when the last connector is destroyed, but never
  // deleted.
  QTimer* Poll = nullptr;
  int PollInterval = 2000;
};

TProcessState& Process()
{
  static TProcessState state;
  return state;
}

QString InterfaceSignature(const QList<TUdpInterface>& interfaces)
{
  QStringList parts;
  for (const TUdpInterface& i : interfaces) {
    QStringList ips;
    for (const auto& [address, prefix] : i.IPv4)
      ips << address.toString() + u'/' + QString::number(prefix);
    parts << QStringLiteral("%1#%2:%3%4:%5:%6")
               .arg(i.Name)
               .arg(i.Index)
               .arg(i.Up ? 'U' : 'D')
               .arg(i.Loopback ? 'L' : '-')
               .arg(ips.join(','))
               .arg(i.HasIPv6 ? '6' : '-');
  }
  return parts.join(';');
}

void BuildTargets()
{
  TProcessState& s = Process();
  const QList<TUdpInterface> interfaces = UdpBroadcast::ReadInterfaces();
  LOG4CXX_DEBUG(Logger(), "enum interfaces for bcast addresses");
  s.Targets = UdpBroadcast::ComputeTargets(interfaces);
  // The signature comes from the same interface read as the targets, so a poll compares against
  // exactly what the targets were built from.
  s.Signature = InterfaceSignature(interfaces);
  s.Built = true;
  for (const TUdpTarget& t : s.Targets.Targets)
    LOG4CXX_DEBUG(Logger(), t.InterfaceName << ": " << t.Address.toString());
}

void PollInterfaces()
{
  TProcessState& s = Process();
  if (s.Connectors.isEmpty())
    return;
  // The interfaces are read afresh on each tick; an unchanged signature does nothing.
  if (InterfaceSignature(UdpBroadcast::ReadInterfaces()) != s.Signature)
    TUdpBroadcastConnector::OnAddressListChanged();
}

void EnsurePolling()
{
  TProcessState& s = Process();
  // The timer is created on the first open of any connector.
  if (!s.Poll) {
    s.Poll = new QTimer();
    QObject::connect(s.Poll, &QTimer::timeout, s.Poll, &PollInterfaces);
  }
  // The interval is applied again on each open, so a value set by SetInterfacePollInterval before
  // the timer existed takes effect.
  s.Poll->setInterval(s.PollInterval);
  // A running timer is not restarted, so opening another connector does not push the next poll
  // back.
  if (!s.Poll->isActive())
    s.Poll->start();
}

// A UDP socket bound to the port of all addresses of one family, with
// address reuse, so that several instances on one machine all receive. The
// IPv6 socket is IPv6 only (set before binding; Linux refuses it after), so
// it never receives the IPv4 datagrams a second time.
QUdpSocket* MakeSocket(bool ipv6, quint16 port)
{
  // SOCK_NONBLOCK lets the Qt event loop read without blocking; SOCK_CLOEXEC keeps the descriptor
  // out of child processes.
  const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    LOG4CXX_DEBUG(Logger(), (ipv6 ? "IPv6" : "IPv4") << ": socket: " << ErrorText(errno));
    return nullptr;
  }
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  int rc;
  if (ipv6) {
    if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) != 0)
      LOG4CXX_DEBUG(Logger(), "IPv6: Unable to set V6ONLY: " << ErrorText(errno));
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(port);
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  // On a failed bind the descriptor is closed and the family is left without a socket, which
  // DoOpen accepts.
  if (rc != 0) {
    LOG4CXX_ERROR(Logger(), (ipv6 ? "IPv6" : "IPv4") << ": bind to port " << port << ": " << ErrorText(errno));
    ::close(fd);
    return nullptr;
  }
  auto* socket = new QUdpSocket();
  // BoundState tells Qt the descriptor is bound already, so no second bind is done.
  if (!socket->setSocketDescriptor(fd, QAbstractSocket::BoundState, QIODevice::ReadWrite)) {
    LOG4CXX_ERROR(Logger(), "socket descriptor refused: " << socket->errorString());
    delete socket;
    ::close(fd);
    return nullptr;
  }
  return socket;
}

} // namespace

bool TUdpTargetList::WantIPv4Socket() const
{
  // True once any IPv4 broadcast target exists; an empty or all-IPv6 list gives no IPv4 socket.
  for (const TUdpTarget& t : Targets)
    if (!t.IsIPv6())
      return true;
  return false;
}

namespace UdpBroadcast {

TUdpTargetList ComputeTargets(const QList<TUdpInterface>& interfaces)
{
  TUdpTargetList list;
  for (const TUdpInterface& i : interfaces) {
    // Down and loopback interfaces get neither a target nor an IPv6 membership.
    if (!i.Up || i.Loopback)
      continue;
    bool ipv4 = false;
    for (const auto& [address, prefix] : i.IPv4) {
      // A prefix of 32 leaves no host bits, so /32 addresses are skipped, as are out-of-range
      // prefixes and multicast addresses.
      if (prefix >= 32 || prefix < 0 || address.isMulticast())
        continue;
      const quint32 hostBits = prefix == 0 ? 0xFFFFFFFFu : ((1u << (32 - prefix)) - 1u);
      list.Targets.append({QHostAddress(address.toIPv4Address() | hostBits), i.Index, i.Name});
      ipv4 = true;
      // Only the first usable IPv4 address of an interface gives a target.
      break;
    }
    // Index 0 is skipped because the group join and the send scope both need a real interface
    // index.
    if (i.HasIPv6 && i.Index != 0) {
      list.IPv6Interfaces.append({i.Index, i.Name});
      // Every IPv6 interface joins the group, but only one without an IPv4 target gets ff02::1 as
      // a send target.
      if (!ipv4)
        list.Targets.append({QHostAddress(QStringLiteral("ff02::1")), i.Index, i.Name});
    }
  }
  return list;
}

QList<TUdpInterface> ReadInterfaces()
{
  QList<TUdpInterface> result;
  for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
    TUdpInterface i;
    i.Name = ni.name();
    i.Index = ni.index();
    const auto flags = ni.flags();
    // An interface that is up but not running counts as down.
    i.Up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
    i.Loopback = flags.testFlag(QNetworkInterface::IsLoopBack) || ni.type() == QNetworkInterface::Loopback;
    for (const QNetworkAddressEntry& e : ni.addressEntries()) {
      if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
        i.IPv4.append({e.ip(), e.prefixLength()});
      else if (e.ip().protocol() == QAbstractSocket::IPv6Protocol)
        i.HasIPv6 = true;
    }
    result.append(i);
  }
  return result;
}

const TUdpTargetList& Targets()
{
  // Later rebuilds come only from OnAddressListChanged; a held reference sees the new contents
  // after one.
  if (!Process().Built)
    BuildTargets();
  return Process().Targets;
}

void SetInterfacePollInterval(int ms)
{
  // Values below 50 ms are raised to 50, so 10 becomes 50.
  Process().PollInterval = qMax(50, ms);
  if (Process().Poll)
    Process().Poll->setInterval(Process().PollInterval);
}

} // namespace UdpBroadcast

// Registration happens here, while removal happens in DestroyConnector and not in the destructor.
TUdpBroadcastConnector::TUdpBroadcastConnector() { Process().Connectors.append(this); }

TUdpBroadcastConnector::~TUdpBroadcastConnector() { BeforeDestruction(); }

const TPropertiesClass* TUdpBroadcastConnector::GetPropertiesClass()
{
  return TUdpBroadcastConnectorProperties::StaticClass();
}

void TUdpBroadcastConnector::DestroyConnector()
{
  // Removed first, so an address change during teardown no longer reopens this connector.
  Process().Connectors.removeAll(this);
  ReleaseSockets();
  // The timer stops with the last connector; the next DoOpen starts it again through
  // EnsurePolling.
  if (Process().Connectors.isEmpty() && Process().Poll)
    Process().Poll->stop();
}

// True is returned even without sockets, so the connector stays active and OnAddressListChanged,
// which reopens only active connectors, can bring it back.
bool TUdpBroadcastConnector::DoOpen()
{
  CreateSockets();
  if (FIPv4Socket)
    OnSocketBound(FIPv4Socket, false);
  if (FIPv6Socket)
    OnSocketBound(FIPv6Socket, true);
  EnsurePolling();
  if (!FIPv4Socket && !FIPv6Socket) {
    // No interface to reach anybody: open, without a link, until the
    // interface poll finds one.
    LOG4CXX_DEBUG(Logger(), Properties()->ConnectorName() << ": no socket, waiting for a network interface");
    SetState(csDisconnected);
  }
  return true;
}

void TUdpBroadcastConnector::DoClose()
{
  // When the base close deletes the connections, DeleteConnection releases their sockets and
  // ReleaseSockets finds nothing left.
  TConnector::DoClose();
  ReleaseSockets();
}

void TUdpBroadcastConnector::CreateSockets()
{
  // Old sockets go first, so a reopen never holds two sockets of one family.
  ReleaseSockets();
  const TUdpTargetList& targets = UdpBroadcast::Targets();
  const auto* props = static_cast<TUdpBroadcastConnectorProperties*>(Properties());
  // An out-of-range port gives no sockets, and DoOpen then reports csDisconnected.
  if (props->Port() < 0 || props->Port() > 65535)
    return;
  const auto port = quint16(props->Port());
  if (targets.WantIPv4Socket())
    FIPv4Socket = MakeSocket(false, port);
  if (targets.WantIPv6Socket())
    FIPv6Socket = MakeSocket(true, port);
  for (QUdpSocket* socket : {FIPv4Socket, FIPv6Socket})
    if (socket)
      QObject::connect(socket, &QUdpSocket::readyRead, socket, [this, socket] { OnDataAvailable(socket); });
}

void TUdpBroadcastConnector::OnSocketBound(QUdpSocket* socket, bool ipv6)
{
  const int fd = int(socket->socketDescriptor());
  const auto* props = static_cast<TUdpBroadcastConnectorProperties*>(Properties());
  const int ttl = props->MulticastTTL();
  if (!ipv6) {
    const int one = 1;
    // Linux refuses sendto to a broadcast address without SO_BROADCAST.
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
      LOG4CXX_DEBUG(Logger(), "Ipv4: Unable to set SO_BROADCAST: " << ErrorText(errno));
    // A TTL of 0 or 1 leaves the system default.
    if (ttl > 1 && ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
      LOG4CXX_DEBUG(Logger(), "IPv4: Unable to increase Multicast_TTL: " << ErrorText(errno));
  } else {
    const TUdpTargetList& targets = UdpBroadcast::Targets();
    for (int i = 0; i < targets.IPv6Interfaces.size(); ++i) {
      ipv6_mreq request{};
      inet_pton(AF_INET6, "ff02::1", &request.ipv6mr_multiaddr);
      request.ipv6mr_interface = unsigned(targets.IPv6Interfaces[i].first);
      if (::setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request) != 0) {
        const int e = errno;
        LOG4CXX_DEBUG(Logger(), QStringLiteral("IPv6 Multicast membership for idx %1: error %2: %3").arg(i).arg(e).arg(ErrorText(e)));
      }
    }
    if (ttl > 1 && ::setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &ttl, sizeof ttl) != 0)
      LOG4CXX_DEBUG(Logger(), "IPv6: Unable to increase Hoplimit: " << ErrorText(errno));
  }
  // Each socket becomes its own connection, so a dual-stack machine has two connections and this
  // state is set twice.
  AddConnection(new TUdpBroadcastConnection(this, socket, ipv6));
  SetState(csConnected);
}

void TUdpBroadcastConnector::DoSendData(TConnection* connection, const char* data, quint32 size)
{
  auto* uc = dynamic_cast<TUdpBroadcastConnection*>(connection);
  // GetConnectionIndex rejects a connection that no longer belongs to this connector.
  if (!uc || GetConnectionIndex(uc) < 0 || !uc->Socket())
    return;
  const TUdpTargetList& targets = UdpBroadcast::Targets();
  const int fd = int(uc->Socket()->socketDescriptor());
  // The destination port is the socket's own local port, which all instances share.
  const quint16 port = uc->Socket()->localPort();
  // The sender hears itself once: through its IPv4 broadcast when it has an
  // IPv4 socket, else through the loopback of the first IPv6 target.
  int loopback = FIPv4Socket ? 0 : 1;
  for (const TUdpTarget& t : targets.Targets) {
    // Each connection sends only to targets of its own family, so a dual-stack sender sends
    // through both sockets.
    if (t.IsIPv6() != uc->IsIPv6())
      continue;
    ssize_t sent;
    if (!uc->IsIPv6()) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(t.Address.toIPv4Address());
      sent = ::sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
      if (sent <= 0)
        LOG4CXX_ERROR(Logger(), "sendto: " << ErrorText(errno));
    } else {
      // The first IPv6 send of a call uses the initial loopback value and later sends use 0; an
      // IPv6-only sender with two interfaces thus loops back only the first datagram.
      if (::setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &loopback, sizeof loopback) != 0)
        LOG4CXX_ERROR(Logger(), "setsockopt: " << ErrorText(errno));
      loopback = 0;
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_port = htons(port);
      const Q_IPV6ADDR bytes = t.Address.toIPv6Address();
      std::memcpy(&a.sin6_addr, bytes.c, 16);
      // The scope id picks the interface that the link-local group is sent on.
      a.sin6_scope_id = unsigned(t.InterfaceIndex);
      sent = ::sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
      if (sent <= 0)
        LOG4CXX_ERROR(Logger(), "sendto6: " << ErrorText(errno));
    }
  }
}

void TUdpBroadcastConnector::OnDataAvailable(QUdpSocket* socket)
{
  while (socket->hasPendingDatagrams()) {
    // A negative pending size becomes an empty buffer instead of an invalid length.
    QByteArray datagram(qMax<qint64>(socket->pendingDatagramSize(), 0), Qt::Uninitialized);
    const qint64 n = socket->readDatagram(datagram.data(), datagram.size());
    if (n < 0)
      break;
    // The connection is looked up again for each datagram, because ProcessData can lead to the
    // socket being released.
    TUdpBroadcastConnection* c = ConnectionOf(socket);
    if (!c)
      return; // released meanwhile
    // n bytes are passed on, which may be fewer than the buffer holds.
    c->ProcessData(datagram.constData(), quint32(n));
  }
}

TUdpBroadcastConnection* TUdpBroadcastConnector::ConnectionOf(const QUdpSocket* socket) const
{
  for (TConnection* c : Connections())
    if (auto* uc = dynamic_cast<TUdpBroadcastConnection*>(c); uc && uc->Socket() == socket)
      return uc;
  return nullptr;
}

void TUdpBroadcastConnector::DeleteConnection(TConnection* connection)
{
  // The socket leaves with its connection, so that sockets and connections
  // always match.
  auto* uc = dynamic_cast<TUdpBroadcastConnection*>(connection);
  // The socket is taken before the base call, which may free the connection.
  QUdpSocket* socket = uc ? uc->Socket() : nullptr;
  TConnector::DeleteConnection(connection);
  if (socket == FIPv4Socket)
    ReleaseSocket(FIPv4Socket);
  else if (socket == FIPv6Socket)
    ReleaseSocket(FIPv6Socket);
}

void TUdpBroadcastConnector::ReleaseSocket(QUdpSocket*& socket)
{
  if (!socket)
    return;
  QUdpSocket* s = socket;
  // The member is cleared before the socket is touched, so later checks of the member already see
  // it as gone.
  socket = nullptr;
  s->disconnect();
  s->close();
  s->deleteLater();
}

void TUdpBroadcastConnector::ReleaseSockets()
{
  for (QUdpSocket** socket : {&FIPv4Socket, &FIPv6Socket}) {
    if (!*socket)
      continue;
    // DeleteConnection releases the socket together with its connection; a socket without a
    // connection is released directly.
    if (TUdpBroadcastConnection* c = ConnectionOf(*socket))
      DeleteConnection(c); // releases the socket too
    else
      ReleaseSocket(*socket);
  }
  // An active connector left with no connections reports csDisconnected, which lets Open treat it
  // as a retry.
  if (GetConnectionCount() == 0 && Active())
    SetState(csDisconnected);
}

void TUdpBroadcastConnector::OnAddressListChanged()
{
  // Targets are rebuilt once for all connectors before any of them reopens.
  BuildTargets();
  // A copy is iterated, and membership is checked again, so a connector destroyed during the loop
  // is skipped.
  const auto connectors = Process().Connectors;
  for (TUdpBroadcastConnector* c : connectors) {
    if (!Process().Connectors.contains(c))
      continue;
    // Only connectors that are open come back; one closed on purpose stays closed.
    if (!c->Active())
      continue;
    // After ReleaseSockets the connector is active and csDisconnected, so Open runs DoOpen again
    // with sockets for the new targets.
    c->ReleaseSockets();
    c->Open();
  }
}
