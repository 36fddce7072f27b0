#pragma once
// Sends every message to all workstations of the local networks and receives
// what they send, on one UDP port, without configuring peers.
//
// Targets: the IPv4 broadcast address of every interface that is up and has
// IPv4; the IPv6 all-nodes group ff02::1 only on interfaces that are up and
// have IPv6 but no IPv4. One socket per address family receives on all
// interfaces, so IPv4-only, dual-stack and IPv6-only workstations hear each
// other and none hears a message twice (its own once, by loopback of the
// first family that sends). Each socket is one connection of the connector.
// The interfaces are polled: an address change rebuilds the targets and
// reopens every open UDP broadcast connector with new sockets.
#include "Connector.h"
#include "IpConnectorProperties.h"

#include <QHostAddress>
#include <QList>

class QUdpSocket;

class TUdpBroadcastConnectorProperties : public TIpConnectorProperties {
  MV_CLASS(TUdpBroadcastConnectorProperties, TIpConnectorProperties)
public:
  using TIpConnectorProperties::TIpConnectorProperties;
  static QString PropertyEditorClassName() { return QStringLiteral("TIpConnectorPropertiesEditorFrame"); }

  // Not stored in the settings file: the event bus sets it from its own.
  int MulticastTTL() const { return FMulticastTTL; }
  void SetMulticastTTL(int value) { FMulticastTTL = value; }

private:
  int FMulticastTTL = 0;
};

// What target selection needs to know of one network interface.
struct TUdpInterface {
  QString Name;
  int Index = 0;
  bool Up = false;
  bool Loopback = false;
  QList<QPair<QHostAddress, int>> IPv4; // address and prefix length, in order
  bool HasIPv6 = false;
};

struct TUdpTarget {
  QHostAddress Address; // broadcast address or ff02::1
  int InterfaceIndex = 0;
  QString InterfaceName;
  bool IsIPv6() const { return Address.protocol() == QAbstractSocket::IPv6Protocol; }
};

struct TUdpTargetList {
  QList<TUdpTarget> Targets;
  // Interfaces whose IPv6 group the IPv6 socket joins (every up interface
  // with IPv6, also dual-stack ones, so that IPv6-only peers are heard).
  QList<QPair<int, QString>> IPv6Interfaces;
  bool WantIPv4Socket() const;
  bool WantIPv6Socket() const { return !IPv6Interfaces.isEmpty(); }
};

namespace UdpBroadcast {
// The targets for a set of interfaces (pure; the rule of the header comment).
TUdpTargetList ComputeTargets(const QList<TUdpInterface>& interfaces);
// The machine's interfaces now.
QList<TUdpInterface> ReadInterfaces();
// The current target list of the process (built on first use).
const TUdpTargetList& Targets();
// How often the interfaces are compared for changes (ms).
void SetInterfacePollInterval(int ms);
} // namespace UdpBroadcast

class TUdpBroadcastConnection : public TConnection {
  MV_CLASS(TUdpBroadcastConnection, TConnection)
public:
  TUdpBroadcastConnection(TConnector* connector, QUdpSocket* socket, bool ipv6)
    : TConnection(connector), FSocket(socket), FIPv6(ipv6)
  {
  }
  QUdpSocket* Socket() const { return FSocket; }
  bool IsIPv6() const { return FIPv6; }

private:
  QUdpSocket* FSocket;
  bool FIPv6;
};

class TUdpBroadcastConnector : public TConnector {
  MV_CLASS(TUdpBroadcastConnector, TConnector)
public:
  TUdpBroadcastConnector();
  ~TUdpBroadcastConnector() override;

  static QString Caption() { return QStringLiteral("UDP Broadcast"); }
  static const TPropertiesClass* GetPropertiesClass();

  bool HasIPv4Socket() const { return FIPv4Socket != nullptr; }
  bool HasIPv6Socket() const { return FIPv6Socket != nullptr; }

  void DeleteConnection(TConnection* connection) override;

  // Rebuilds the targets and reopens the open connectors (an address change).
  static void OnAddressListChanged();

protected:
  bool DoOpen() override;
  void DoClose() override;
  void DoSendData(TConnection* connection, const char* data, quint32 size) override;
  void DestroyConnector() override;

private:
  void CreateSockets();
  void ReleaseSockets();
  void ReleaseSocket(QUdpSocket*& socket);
  void OnSocketBound(QUdpSocket* socket, bool ipv6);
  void OnDataAvailable(QUdpSocket* socket);
  TUdpBroadcastConnection* ConnectionOf(const QUdpSocket* socket) const;

  QUdpSocket* FIPv4Socket = nullptr;
  QUdpSocket* FIPv6Socket = nullptr;
};
