#include "TCPClientConnector.h"

#include "IpConnectorProperties.h"
#include "SocketErrors.h"

#include <QDebug>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

MV_DEFINE_CLASS(TTcpClientConnector)

TTcpClientConnector::TTcpClientConnector() : FSocket(new QTcpSocket()), FReconnectTimer(new QTimer(FSocket))
{
  FReconnectTimer->setSingleShot(true);
  FReconnectTimer->setInterval(ReconnectInterval);
  QObject::connect(FReconnectTimer, &QTimer::timeout, FSocket, [this] { OnReconnectTimer(); });
  QObject::connect(FSocket, &QTcpSocket::connected, FSocket, [this] { OnConnected(); });
  QObject::connect(FSocket, &QTcpSocket::disconnected, FSocket, [this] { OnDisconnected(); });
  QObject::connect(FSocket, &QTcpSocket::readyRead, FSocket, [this] { OnRead(); });
  QObject::connect(FSocket, &QTcpSocket::errorOccurred, FSocket, [this](QAbstractSocket::SocketError e) { OnError(e); });
}

TTcpClientConnector::~TTcpClientConnector()
{
  BeforeDestruction();
  *FAlive = false; // a lookup or queued connect that still arrives finds nobody
}

const TPropertiesClass* TTcpClientConnector::GetPropertiesClass() { return TTcpClientConnectorProperties::StaticClass(); }

void TTcpClientConnector::StartReconnectTimer()
{
  if (FReconnectTimer)
    FReconnectTimer->start();
}

void TTcpClientConnector::StopReconnectTimer()
{
  if (FReconnectTimer)
    FReconnectTimer->stop();
}

bool TTcpClientConnector::ReconnectTimerActive() const { return FReconnectTimer && FReconnectTimer->isActive(); }

bool TTcpClientConnector::DoOpen()
{
  // A new attempt replaces any that is still under way.
  ++FGeneration;
  if (FLookupId >= 0)
    QHostInfo::abortHostLookup(FLookupId);
  FLookupId = -1;
  if (FSocket->state() != QAbstractSocket::UnconnectedState && FSocket->state() != QAbstractSocket::ConnectedState)
    FSocket->abort();
  const auto* props = static_cast<TTcpClientConnectorProperties*>(Properties());
  const quint64 generation = FGeneration;
  FLookupId = QHostInfo::lookupHost(props->RemoteAddress(), FSocket,
                                    [this, generation, alive = FAlive](const QHostInfo& info) {
                                      if (*alive)
                                        OnDnsLookupDone(info, generation);
                                    });
  SetState(csDisconnected);
  return true;
}

void TTcpClientConnector::DoClose()
{
  TConnector::DoClose();
  StopReconnectTimer();
  ++FGeneration;
  if (FLookupId >= 0)
    QHostInfo::abortHostLookup(FLookupId);
  FLookupId = -1;
  FSocket->abort(); // a connected socket reports the link as closed
}

void TTcpClientConnector::DoSendData(TConnection*, const char* data, quint32 size)
{
  if (FSocket->state() == QAbstractSocket::ConnectedState)
    FSocket->write(data, qint64(size));
}

void TTcpClientConnector::DestroyConnector()
{
  FSocket->disconnect();
  FReconnectTimer->disconnect();
  FReconnectTimer->stop();
  FSocket->abort();
  FSocket->deleteLater();
  FSocket = nullptr;
  FReconnectTimer = nullptr;
}

void TTcpClientConnector::OnDnsLookupDone(const QHostInfo& info, quint64 generation)
{
  if (generation != FGeneration)
    return;
  FLookupId = -1;
  if (info.error() == QHostInfo::NoError && !info.addresses().isEmpty()) {
    if (State() == csConnected)
      return;
    StopReconnectTimer();
    FAddresses = info.addresses();
    FAddressIndex = 0;
    ConnectNext();
    return;
  }
  qDebug().noquote() << ClassName() + QString::number(SocketErrors::HostNotFound);
  if (Active())
    StartReconnectTimer();
}

void TTcpClientConnector::ConnectNext()
{
  // Every address of the name is tried in turn ("localhost" names ::1 and
  // 127.0.0.1, and the server may listen on only one of them); when all
  // failed, the reconnect timer takes over.
  if (FAddressIndex >= FAddresses.size()) {
    if (Active())
      StartReconnectTimer();
    return;
  }
  const auto* props = static_cast<TTcpClientConnectorProperties*>(Properties());
  if (props->TcpNoDelay())
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  const QHostAddress address = FAddresses[FAddressIndex++];
  FSocket->abort();
  FSocket->connectToHost(address, quint16(props->RemotePort()));
}

void TTcpClientConnector::OnConnected()
{
  StopReconnectTimer();
  AddConnection(new TConnection(this));
  SetState(csConnected);
}

void TTcpClientConnector::OnDisconnected()
{
  // Complete lines that came before the close are still delivered.
  if (FSocket->bytesAvailable() > 0)
    OnRead();
  while (GetConnectionCount() > 0)
    DeleteConnection(GetConnection(0));
  SetState(csDisconnected);
  if (Active())
    StartReconnectTimer();
}

void TTcpClientConnector::OnRead()
{
  const QByteArray data = FSocket->readAll();
  if (data.isEmpty())
    return;
  const auto connections = QList<TConnection*>(Connections().begin(), Connections().end());
  for (TConnection* c : connections)
    if (GetConnectionIndex(c) >= 0)
      c->ProcessData(data);
}

void TTcpClientConnector::OnError(QAbstractSocket::SocketError error)
{
  qDebug().noquote() << ClassName() + QString::number(SocketErrors::FromQt(error));
  if (GetConnectionCount() > 0 || FSocket->state() == QAbstractSocket::ConnectedState)
    return; // a lost link is handled when the socket reports it closed
  // A failed connect: next address, then the reconnect timer. Any error
  // counts, so that no failure leaves the connector waiting for nothing.
  // The socket must not be reused from inside its own error signal.
  const quint64 generation = FGeneration;
  QTimer::singleShot(0, FSocket, [this, generation, alive = FAlive] {
    if (*alive && generation == FGeneration && Active() && State() == csDisconnected)
      ConnectNext();
  });
}

void TTcpClientConnector::OnReconnectTimer()
{
  if (State() == csDisconnected)
    Open();
}
