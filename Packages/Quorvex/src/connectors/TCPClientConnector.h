#pragma once
// A TCP client that connects to one server by host name and port and
// reconnects by itself: after a failed lookup or connect, an error or a lost
// link it tries again every 2.5 s for as long as it is open.
#include "Connector.h"

#include <QHostAddress>
#include <QList>
#include <memory>

class QHostInfo;
class QTcpSocket;
class QTimer;

class TTcpClientConnector : public TConnector {
  MV_CLASS(TTcpClientConnector, TConnector)
public:
  static constexpr int ReconnectInterval = 2500; // ms

  TTcpClientConnector();
  ~TTcpClientConnector() override;

  static QString Caption() { return QStringLiteral("TCP Client"); }
  static const TPropertiesClass* GetPropertiesClass();

  // (Re)starts the one-shot reconnect timer; StopReconnectTimer cancels it.
  void StartReconnectTimer();
  void StopReconnectTimer();
  bool ReconnectTimerActive() const;

protected:
  bool DoOpen() override;
  void DoClose() override;
  void DoSendData(TConnection* connection, const char* data, quint32 size) override;
  void DestroyConnector() override;

private:
  void OnDnsLookupDone(const QHostInfo& info, quint64 generation);
  void ConnectNext();
  void OnConnected();
  void OnDisconnected();
  void OnRead();
  void OnError(QAbstractSocket::SocketError error);
  void OnReconnectTimer();

  QTcpSocket* FSocket;
  QTimer* FReconnectTimer;
  int FLookupId = -1;
  quint64 FGeneration = 0; // outdated lookups and queued connects are ignored
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  QList<QHostAddress> FAddresses;
  int FAddressIndex = 0;
};
