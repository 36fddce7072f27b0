/*
 * A connection owns its protocol and forwards received bytes to it and sent bytes to its
 * connector. The list owns its connections and tells observers about each add, extract and delete
 * before it changes its items. Receiving is shielded: any exception from the protocol is logged on
 * the LineProtocol logger and the data is dropped.
 */
#include "Connection.h"

#include "Connector.h"
#include "Logging.h"
#include "Protocol.h"

MV_DEFINE_CLASS(TConnection)
MV_DEFINE_CLASS(TConnectionList)

TConnection::TConnection(TConnector* connector) : FConnector(connector) {}

// The protocol is owned here; a protocol already handed out by TakeProtocol is no longer freed.
TConnection::~TConnection() { delete FProtocol; }

void TConnection::SetProtocol(TProtocol* protocol)
{
  FProtocol = protocol;
  if (protocol)
    protocol->SetConnection(this);
}

TProtocol* TConnection::TakeProtocol()
{
  TProtocol* protocol = FProtocol;
  FProtocol = nullptr;
  // Attaching nullptr runs no OnConnectionEstablished, so detaching only clears the protocol's
  // link.
  if (protocol)
    protocol->SetConnection(nullptr);
  return protocol;
}

void TConnection::ProcessData(const char* data, quint32 size)
{
  if (!data || size == 0 || !FProtocol)
    return;
  // Received data runs from the event loop: nothing may escape into it.
  try {
    FProtocol->ProcessData(data, size);
  } catch (const std::exception& e) {
    static const auto logger = MvLogger("LineProtocol");
    LOG4CXX_ERROR(logger, "received data dropped: " << e.what());
  } catch (...) {
    static const auto logger = MvLogger("LineProtocol");
    LOG4CXX_ERROR(logger, "received data dropped");
  }
}

void TConnection::SendData(const char* data, quint32 size)
{
  if (FConnector)
    FConnector->SendData(this, data, size);
}

TConnectionList::~TConnectionList()
{
  // Observers are not told while the list goes away.
  const auto items = FItems;
  FItems.clear();
  qDeleteAll(items);
}

int TConnectionList::IndexOf(const TConnection* connection) const
{
  return connection ? int(FItems.indexOf(const_cast<TConnection*>(connection))) : -1;
}

int TConnectionList::Add(TConnection* connection)
{
  FObservers.Notify(this, connection, lnAdded);
  FItems.append(connection);
  return int(FItems.size()) - 1;
}

TConnection* TConnectionList::Extract(TConnection* connection)
{
  const int index = IndexOf(connection);
  if (index < 0)
    return nullptr;
  FObservers.Notify(this, connection, lnExtracted);
  FItems.removeAll(connection);
  return connection;
}

void TConnectionList::Remove(TConnection* connection)
{
  const int index = IndexOf(connection);
  if (index >= 0)
    Delete(index);
}

void TConnectionList::Delete(int index)
{
  TConnection* connection = Items(index);
  if (!connection)
    return;
  FObservers.Notify(this, connection, lnDeleted);
  // removeAll drops every entry of the pointer, so a connection listed twice is removed at both
  // places and freed once.
  FItems.removeAll(connection);
  delete connection;
}

void TConnectionList::Clear()
{
  // Deletes index 0 until the list is empty, which sends one lnDeleted per connection.
  while (!FItems.isEmpty())
    Delete(0);
}
