/*
 * Serial-port connector. DoOpen either opens the port with the stored settings and adds a single
 * connection, or stays open in csDisconnected when the port manager does not list the port.
 * Received serial data is read once and handed to every listed connection. Removal of the port
 * deletes all connections and returns to csDisconnected. The port-list feedback, registered in the
 * constructor and dropped in DestroyConnector, reopens the connector when its port is listed
 * again.
 */
#include "ComConnector.h"

#include "ComConnectorProperties.h"
#include "Logging.h"
#include "Serial.h"

MV_DEFINE_CLASS(TComConnector)

namespace {
log4cxx::LoggerPtr Logger()
{
  static const auto logger = MvLogger("ComConnector");
  return logger;
}
} // namespace

TComConnector::TComConnector() : FSerial(new TSerial())
{
  FSerial->SetSyncEventHandling(true);
  FSerial->SetSyncWait(true);
  FSerial->SetDataSize(0);
  FSerial->OnRxChar = TNotifyEvent(this, &TComConnector::OnSerialReceive);
  FSerial->SetOnCOMRemoved(TNotifyEvent(this, &TComConnector::OnCOMRemoved));
  if (COMManager)
    COMManager->RegisterFeedback(TFeedbackProc(this, &TComConnector::OnPortListChanged));
}

TComConnector::~TComConnector() { BeforeDestruction(); }

const TPropertiesClass* TComConnector::GetPropertiesClass() { return TComConnectorProperties::StaticClass(); }

bool TComConnector::DoOpen()
{
  const auto* props = static_cast<TComConnectorProperties*>(Properties());
  const int port = props->PortNumber();
  if (!COMManager || !COMManager->PortExists(port)) {
    // Not plugged in (yet): open without a link until the port appears.
    if (State() != csDisconnected)
      LOG4CXX_WARN(Logger(), QStringLiteral("%1: port COM%2 is not present, waiting for it").arg(Caption()).arg(port));
    SetState(csDisconnected);
    return true;
  }
  FSerial->SetCOMPort(port);
  FSerial->SetBaudrate(props->BaudRate());
  FSerial->SetParityBit(props->ParityBit());
  FSerial->SetDataBits(props->DataBits());
  FSerial->SetStopBits(props->StopBits());
  FSerial->SetHandshakeRtsCts(props->RTSHandshake());
  FSerial->SetHandshakeDtrDsr(props->DTRHandshake());
  FSerial->SetHandshakeXOnXOff(props->XOnHandshake());
  if (FSerial->OpenComm()) {
    LOG4CXX_DEBUG(Logger(), QStringLiteral("%1: port COM%2 opened").arg(Caption()).arg(port));
    AddConnection(new TConnection(this));
    SetState(csConnected);
    return true;
  }
  LOG4CXX_ERROR(Logger(), QStringLiteral("%1: failed to open COM%2").arg(Caption()).arg(port));
  // A port that is listed but fails to open disables the connector and reports failure, unlike a
  // missing port, which counts as a successful open.
  SetState(csDisabled);
  return false;
}

void TComConnector::DoClose()
{
  TConnector::DoClose();
  FSerial->CloseComm();
}

void TComConnector::DoSendData(TConnection*, const char* data, quint32 size)
{
  if (FSerial->Active())
    FSerial->SendData(data, qint64(size));
}

void TComConnector::DestroyConnector()
{
  if (COMManager)
    COMManager->UnregisterFeedback(TFeedbackProc(this, &TComConnector::OnPortListChanged));
  delete FSerial;
  FSerial = nullptr;
}

void TComConnector::OnSerialReceive(TObject*)
{
  const QByteArray data = FSerial->ReadText();
  if (data.isEmpty())
    return;
  // Works on a copy and checks that each connection is still listed, because ProcessData runs
  // protocol code that may delete connections while the loop runs.
  const auto connections = QList<TConnection*>(Connections().begin(), Connections().end());
  for (TConnection* c : connections)
    if (GetConnectionIndex(c) >= 0)
      c->ProcessData(data);
}

void TComConnector::OnCOMRemoved(TObject*)
{
  // What is sent now would be lost: show it, drop the link, wait for the port.
  LOG4CXX_WARN(Logger(), QStringLiteral("%1: port COM%2 was removed").arg(Caption()).arg(FSerial->COMPort()));
  // Deletes index 0 until the count reaches zero, so the loop does not depend on indexes shifting
  // after each delete.
  while (GetConnectionCount() > 0)
    DeleteConnection(GetConnection(0));
  if (Active())
    SetState(csDisconnected);
}

void TComConnector::OnPortListChanged()
{
  if (Active() && State() == csDisconnected && COMManager &&
      COMManager->PortExists(static_cast<TComConnectorProperties*>(Properties())->PortNumber()))
    Open();
}
