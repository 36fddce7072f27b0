#pragma once
// A TCP listener on all local IPv4 addresses; one connection per accepted
// client, each with its own protocol instance. Nothing is sent to a client
// on the connector's own account.
#include "Connector.h"

#include <QList>

class QTcpServer;
class QTcpSocket;

class TTcpServerClientConnection : public TConnection {
  MV_CLASS(TTcpServerClientConnection, TConnection)
public:
  TTcpServerClientConnection(TConnector* connector, QTcpSocket* client) : TConnection(connector), FClient(client) {}
  // Owned by the connector, not by the connection.
  QTcpSocket* Client() const { return FClient; }

private:
  QTcpSocket* FClient;
};

class TTcpServerConnector : public TConnector {
  MV_CLASS(TTcpServerConnector, TConnector)
public:
  TTcpServerConnector();
  ~TTcpServerConnector() override;

  static QString Caption() { return QStringLiteral("TCP Server"); }
  static const TPropertiesClass* GetPropertiesClass();

  TTcpServerClientConnection* GetConnectionFromClient(const QTcpSocket* client) const;
  // The port being listened on (the setting, or the one the system chose
  // for port 0); 0 when not listening.
  quint16 ServerPort() const;

protected:
  bool DoOpen() override;
  void DoClose() override;
  void DoSendData(TConnection* connection, const char* data, quint32 size) override;
  void DestroyConnector() override;

private:
  void OnClientConnect();
  void OnClientDisconnect(QTcpSocket* client);
  void OnDataAvailable(QTcpSocket* client);
  void OnServerError();
  void ReleaseClient(QTcpSocket* client);

  QTcpServer* FServer;
  QList<QTcpSocket*> FClients;
};
