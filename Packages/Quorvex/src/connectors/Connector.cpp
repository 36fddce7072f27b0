/*
 * Implements the base connector: settings that are built on first use, an open/close cycle that
 * tracks an active flag, and the list of connections, each of which gets its own protocol instance
 * from the configured protocol class. Open hands the transport work to DoOpen and Close hands it
 * to DoClose, both overridden by concrete connectors; Close also deletes every connection and sets
 * csDisabled. Sends and broadcasts walk a snapshot of the connections and skip any that were
 * removed meanwhile. Each state change notifies the listeners, and when the protocol class in the
 * settings changes, the handler installed by Properties swaps the protocol of every connection.
 */
#include "Connector.h"

#include "AnsiCodec.h"
#include "ConnectorProperties.h"
#include "Logging.h"
#include "Protocol.h"

MV_DEFINE_CLASS(TConnector)

std::unique_ptr<TConnector> TConnectorClass::CreateConnector() const { return Create<TConnector>(); }

TConnector::TConnector()
{
  // Set directly: no listener can be registered yet.
  FState = csDisabled;
}

TConnector::~TConnector()
{
  // When a concrete destructor has already called BeforeDestruction, FDestroying makes this a
  // no-op. Otherwise it runs here, where virtual calls resolve to TConnector's own versions.
  BeforeDestruction();
  // Close deletes connections only when active, so entries can remain; each one is told through
  // ForgetConnector before the settings go.
  for (TConnection* connection : FConnections)
    connection->ForgetConnector();
  delete FProperties;
}

void TConnector::BeforeDestruction()
{
  if (FDestroying)
    return;
  FDestroying = true;
  // Listeners are cleared before Close, so the csDisabled change that Close makes notifies no one.
  FStateListeners.Clear();
  Close();
  DestroyConnector();
}

TConnectorProperties* TConnector::Properties() const
{
  // Built lazily, and the field is mutable so this const getter can cache it.
  if (!FProperties) {
    const auto* cls = static_cast<const TConnectorClass*>(ClassType());
    const TPropertiesClass* propsClass = cls->GetPropertiesClass();
    std::unique_ptr<TConnectorProperties> props;
    if (propsClass)
      props = propsClass->Create<TConnectorProperties>();
    if (!props) // an abstract or unusable settings class: the common settings
      props = std::make_unique<TConnectorProperties>();
    props->SetOwner(const_cast<TConnector*>(this));
    props->SetConnectorName(ClassName());
    // Installs the handler through which a change of protocol class in the settings reaches
    // SetConnectionsProtocol.
    props->SetOnProtocolClassChanged(TNotifyEvent(const_cast<TConnector*>(this), &TConnector::OnProtocolClassChanged));
    FProperties = props.release();
  }
  return FProperties;
}

void TConnector::Open()
{
  // Active and csConnected returns here; active and csDisconnected passes through, and that is how
  // a lost link is retried.
  if (FActive && FState != csDisconnected)
    return;
  if (!Properties()->Enabled())
    return;
  // The base DoOpen returns false, so a connector without an override never becomes active.
  if (!DoOpen())
    return;
  FActive = true;
}

void TConnector::Close()
{
  if (FActive) {
    FActive = false;
    // Always removes the first entry, which relies on DeleteConnection taking it out of the list.
    while (FConnections.Count() > 0)
      DeleteConnection(FConnections.Items(0));
    DoClose();
  }
  // Runs even when inactive, so a closed connector always ends in csDisabled.
  SetState(csDisabled);
}

void TConnector::SetActive(bool value)
{
  if (value)
    Open();
  else
    Close();
}

void TConnector::SendData(TConnection* connection, const char* data, quint32 size)
{
  if (connection) {
    DoSendData(connection, data, size);
    return;
  }
  // Snapshot, because sending can add or remove connections; the IndexOf check skips any entry
  // gone in the meantime.
  const auto connections = QList<TConnection*>(FConnections.begin(), FConnections.end());
  for (TConnection* c : connections)
    if (FConnections.IndexOf(c) >= 0)
      DoSendData(c, data, size);
}

void TConnector::Broadcast(const char* data, quint32 size)
{
  const auto connections = QList<TConnection*>(FConnections.begin(), FConnections.end());
  for (TConnection* c : connections)
    if (FConnections.IndexOf(c) >= 0 && c->Protocol())
      c->Protocol()->SendData(data, size);
}

void TConnector::Broadcast(const QString& text) { Broadcast(AnsiEncode(text)); }

void TConnector::SetState(TConnectorState value)
{
  // An unchanged state notifies no listener.
  if (value == FState)
    return;
  FState = value;
  // State changes mostly come from transport events: a listener's failure
  // is logged, never carried into the event loop.
  try {
    FStateListeners.Trigger(this);
  } catch (const std::exception& e) {
    static const auto logger = MvLogger("Connector");
    LOG4CXX_ERROR(logger, Properties()->ConnectorName() << ": state listener failed: " << e.what());
  }
}

void TConnector::OnProtocolClassChanged(TObject*) { SetConnectionsProtocol(Properties()->ProtocolClass()); }

TProtocol* TConnector::CreateProtocol() const
{
  const TProtocolClass* cls = Properties()->ProtocolClass();
  // Gives nullptr when no protocol class is configured, so a connection can exist without a
  // protocol.
  return cls ? cls->Create(Properties()->ProtocolProperties()) : nullptr;
}

void TConnector::AddConnection(TConnection* connection)
{
  // The protocol greets its peer now, before the connection is listed.
  if (TProtocol* protocol = CreateProtocol())
    connection->SetProtocol(protocol);
  FConnections.Add(connection);
}

void TConnector::DeleteConnection(TConnection* connection)
{
  if (!connection)
    return;
  // The protocol is detached and freed first, then the entry leaves the list.
  delete connection->TakeProtocol();
  FConnections.Remove(connection);
}

void TConnector::DestroyConnector() {}

void TConnector::DoClose()
{
  for (TConnection* c : FConnections)
    if (c->Protocol())
      c->Protocol()->ResetBuffers();
}

bool TConnector::DoOpen() { return false; }

void TConnector::DoSendData(TConnection*, const char*, quint32) {}

void TConnector::SetConnectionsProtocol(const TProtocolClass* cls)
{
  const auto connections = QList<TConnection*>(FConnections.begin(), FConnections.end());
  for (TConnection* c : connections) {
    if (FConnections.IndexOf(c) < 0)
      continue;
    if (!cls) {
      delete c->TakeProtocol();
      continue;
    }
    // An exact class match keeps the connection's current instance; any other class replaces it
    // with a fresh one.
    if (c->Protocol() && c->Protocol()->ClassType() == cls)
      continue; // keeps its instance and buffers
    delete c->TakeProtocol();
    c->SetProtocol(cls->Create(Properties()->ProtocolProperties()));
  }
}
