/*
 * Listens for TCP clients on every local IPv4 address and gives each accepted socket its own
 * connection. The server's newConnection and acceptError signals drive OnClientConnect and
 * OnServerError, and each client's readyRead and disconnected signals drive OnDataAvailable and
 * OnClientDisconnect. FClients holds the sockets the connector still owns. Each path that ends a
 * client first deletes its connection, found through GetConnectionFromClient, and then calls
 * ReleaseClient. DestroyConnector leaves FServer null, which ServerPort checks for.
 */
#include "TcpServerConnector.h"

#include "IpConnectorProperties.h"
#include "Logging.h"
#include "SocketErrors.h"

#include <QTcpServer>
#include <QTcpSocket>

MV_DEFINE_CLASS(TTcpServerClientConnection)
MV_DEFINE_CLASS(TTcpServerConnector)

TTcpServerConnector::TTcpServerConnector() : FServer(new QTcpServer())
{
  // Both lambdas capture this, with the server as context object, so they are dropped when FServer
  // is destroyed or disconnected.
  QObject::connect(FServer, &QTcpServer::newConnection, FServer, [this] { OnClientConnect(); });
  QObject::connect(FServer, &QTcpServer::acceptError, FServer, [this](QAbstractSocket::SocketError) { OnServerError(); });
}

TTcpServerConnector::~TTcpServerConnector() { BeforeDestruction(); }

const TPropertiesClass* TTcpServerConnector::GetPropertiesClass() { return TTcpServerConnectorProperties::StaticClass(); }

TTcpServerClientConnection* TTcpServerConnector::GetConnectionFromClient(const QTcpSocket* client) const
{
  for (TConnection* c : Connections())
    if (auto* sc = dynamic_cast<TTcpServerClientConnection*>(c); sc && sc->Client() == client)
      return sc;
  return nullptr;
}

quint16 TTcpServerConnector::ServerPort() const { return FServer && FServer->isListening() ? FServer->serverPort() : 0; }

bool TTcpServerConnector::DoOpen()
{
  // Closing first lets DoOpen run again as a retry, since listen on a server that is already
  // listening fails.
  if (FServer->isListening())
    FServer->close();
  const auto* props = static_cast<TTcpServerConnectorProperties*>(Properties());
  // The range is checked before the cast, so 70000 is refused instead of wrapping to 4464; port 0
  // passes and lets the system choose, which ServerPort then reports.
  if (props->Port() < 0 || props->Port() > 65535 || !FServer->listen(QHostAddress::AnyIPv4, quint16(props->Port()))) {
    static const auto logger = MvLogger("TcpServer");
    LOG4CXX_DEBUG(logger, props->ConnectorName() << ": listening on port " << props->Port()
                                                 << " failed: " << FServer->errorString());
    // A failed listen reports csDisconnected and returns false, so the base sees the open as
    // failed.
    OnServerError();
    return false;
  }
  SetState(csConnected);
  return true;
}

void TTcpServerConnector::DoClose()
{
  TConnector::DoClose();
  // A copy is iterated because ReleaseClient removes each socket from FClients inside the loop.
  const auto clients = FClients;
  for (QTcpSocket* client : clients) {
    if (TConnection* c = GetConnectionFromClient(client))
      DeleteConnection(c);
    ReleaseClient(client);
  }
  FServer->close();
}

void TTcpServerConnector::DoSendData(TConnection* connection, const char* data, quint32 size)
{
  auto* sc = dynamic_cast<TTcpServerClientConnection*>(connection);
  // Only a socket still owned and connected is written to; data for a released or closing client
  // is dropped without an error.
  if (sc && FClients.contains(sc->Client()) && sc->Client()->state() == QAbstractSocket::ConnectedState)
    sc->Client()->write(data, qint64(size));
}

void TTcpServerConnector::DestroyConnector()
{
  // All of the server's signals are cut before it closes, so no lambda holding this runs
  // afterwards; deleteLater frees it from the event loop.
  FServer->disconnect();
  FServer->close();
  FServer->deleteLater();
  FServer = nullptr;
}

void TTcpServerConnector::OnClientConnect()
{
  const auto* props = static_cast<TTcpServerConnectorProperties*>(Properties());
  // Drains every queued client in one call, because one newConnection signal can stand for several
  // pending connections.
  while (QTcpSocket* client = FServer->nextPendingConnection()) {
    if (props->TcpNoDelay())
      client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FClients.append(client);
    // The client is the context object, so these slots vanish with the socket; ReleaseClient also
    // cuts them at once.
    QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] { OnDataAvailable(client); });
    QObject::connect(client, &QTcpSocket::disconnected, client, [this, client] { OnClientDisconnect(client); });
    // The protocol is created and greets the client now.
    AddConnection(new TTcpServerClientConnection(this, client));
    // Bytes that came in before readyRead was connected would otherwise wait for the next
    // readyRead; the FClients check skips a client released during AddConnection.
    if (FClients.contains(client) && client->bytesAvailable() > 0)
      OnDataAvailable(client);
  }
}

void TTcpServerConnector::OnClientDisconnect(QTcpSocket* client)
{
  // Lines that arrived complete before the close still count; a half line
  // goes with the connection.
  if (client->bytesAvailable() > 0)
    OnDataAvailable(client);
  // A client already released, for example by DoClose, is not handled twice.
  if (!FClients.contains(client))
    return;
  if (TConnection* c = GetConnectionFromClient(client))
    DeleteConnection(c);
  ReleaseClient(client);
}

void TTcpServerConnector::OnDataAvailable(QTcpSocket* client)
{
  // Data for a socket without a connection is left unread.
  TConnection* c = GetConnectionFromClient(client);
  if (!c)
    return;
  const QByteArray data = client->readAll();
  if (!data.isEmpty())
    c->ProcessData(data);
}

void TTcpServerConnector::OnServerError() { SetState(csDisconnected); }

void TTcpServerConnector::ReleaseClient(QTcpSocket* client)
{
  // removeAll returns the number removed; zero means the socket was released already, so the
  // teardown below runs at most once per socket.
  if (!FClients.removeAll(client))
    return;
  client->disconnect();
  // abort drops the socket at once and discards data not yet sent.
  client->abort();
  client->deleteLater();
}
