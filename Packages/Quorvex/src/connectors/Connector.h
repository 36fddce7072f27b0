#pragma once
// A connector: a configurable byte channel (serial port, TCP client, TCP
// server, UDP broadcast, file) that is opened and closed as a unit. While
// open it holds zero or more connections, each one link to one peer with
// its own instance of the connector's protocol.
//
// Connectors, connections and protocols live on the main thread; transport
// events arrive there through the event loop.
#include "Connection.h"
#include "NotifyLists.h"
#include "PlugIns.h"
#include "Properties.h"

#include <memory>

class TConnector;
class TConnectorProperties;
class TProtocolClass;

enum TConnectorState : quint8 {
  csNone = 0,         // only while the connector is being constructed
  csDisabled = 1,     // closed, or an open attempt failed for good
  csDisconnected = 2, // open without a link: being set up, or lost and retried
  csConnected = 3,    // a link exists
};

// The class reference of connectors, with their class functions.
class TConnectorClass : public TPlugInClass {
public:
  using TPlugInClass::TPlugInClass;
  // The class of the connector's settings (a TConnectorProperties descendant).
  virtual const TPropertiesClass* GetPropertiesClass() const = 0;
  // The virtual constructor; nullptr for an abstract class.
  std::unique_ptr<TConnector> CreateConnector() const;
};

class TConnector : public TPlugIn {
public:
  using Class = TConnectorClass;
  template <class T, class Base = TConnectorClass>
  class MetaFor : public TPlugIn::MetaFor<T, Base> {
  public:
    using TPlugIn::template MetaFor<T, Base>::MetaFor;
    const TPropertiesClass* GetPropertiesClass() const override { return T::GetPropertiesClass(); }
  };
  MV_CLASS(TConnector, TPlugIn)
public:
  TConnector();
  // A concrete connector calls BeforeDestruction() first in its destructor.
  ~TConnector() override;
  TConnector(const TConnector&) = delete;
  TConnector& operator=(const TConnector&) = delete;

  static const TPropertiesClass* GetPropertiesClass() { return nullptr; }

  TConnectorState State() const { return FState; }
  // Called with the connector as Sender after every change of State.
  TNotifyEventList& StateListeners() { return FStateListeners; }
  // Made from the class's GetPropertiesClass on first use, named after the
  // connector's class (so not from a constructor, where the class is not
  // yet the final one).
  TConnectorProperties* Properties() const;
  TConnectionList& Connections() { return FConnections; }
  const TConnectionList& Connections() const { return FConnections; }
  bool Active() const { return FActive; }

  // Opens unless open already (an active connector in csDisconnected is
  // opened again: that is how a lost link is retried) or disabled.
  void Open();
  // Deletes every connection, releases the transport, state csDisabled.
  void Close();
  void SetActive(bool value);

  // Raw bytes, unframed: to Connection, or with none to every connection.
  void SendData(TConnection* connection, const char* data, quint32 size);
  // Framed send to every peer through each connection's protocol.
  void Broadcast(const char* data, quint32 size);
  void Broadcast(const QByteArray& data) { Broadcast(data.constData(), quint32(data.size())); }
  // Text as Windows-1252 bytes.
  void Broadcast(const QString& text);

  TConnection* GetConnection(int index) const { return FConnections.Items(index); }
  int GetConnectionCount() const { return FConnections.Count(); }
  int GetConnectionIndex(const TConnection* connection) const { return FConnections.IndexOf(connection); }

  void SetState(TConnectorState value);
  // Handler of the settings' protocol class change.
  void OnProtocolClassChanged(TObject* sender);

  // Attaches a new instance of the protocol class, then lists the connection.
  virtual void AddConnection(TConnection* connection);
  // Frees the connection's protocol and the connection.
  virtual void DeleteConnection(TConnection* connection);

protected:
  virtual void DestroyConnector();
  // Resets the protocols' buffers; concrete connectors call it first, then
  // release their transport.
  virtual void DoClose();
  // Creates the transport and sets the state; false leaves the connector
  // inactive (the concrete connector has set the state it wants).
  virtual bool DoOpen();
  virtual void DoSendData(TConnection* connection, const char* data, quint32 size);

  // Gives every connection an instance of Class (none frees them).
  void SetConnectionsProtocol(const TProtocolClass* cls);
  // A new protocol instance of the configured class, or nullptr.
  class TProtocol* CreateProtocol() const;

  // Detaches the state listeners, closes and releases the transport: the
  // first thing a concrete connector's destructor does, while its overrides
  // still run. Later calls do nothing.
  void BeforeDestruction();

private:
  TConnectorState FState = csNone;
  TNotifyEventList FStateListeners;
  mutable TConnectorProperties* FProperties = nullptr;
  TConnectionList FConnections;
  bool FActive = false;
  bool FDestroying = false;
};
