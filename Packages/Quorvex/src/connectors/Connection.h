#pragma once
// One link of a connector to one peer, carrying its own protocol instance,
// and the owning list of a connector's links.
#include "Classes.h"
#include "NotifyLists.h"

#include <QByteArray>
#include <QList>

class TConnector;
class TProtocol;

class TConnection : public TObject {
  MV_CLASS(TConnection, TObject)
public:
  explicit TConnection(TConnector* connector = nullptr);
  ~TConnection() override;
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  TProtocol* Protocol() const { return FProtocol; }
  TConnector* Connector() const { return FConnector; }
  // Takes ownership of Protocol (nullptr detaches) and attaches it, which
  // runs its OnConnectionEstablished. The previous protocol is not freed.
  void SetProtocol(TProtocol* protocol);
  // Detaches the protocol and hands it to the caller.
  TProtocol* TakeProtocol();

  // Received bytes, for the protocol. Never raises.
  void ProcessData(const char* data, quint32 size);
  void ProcessData(const QByteArray& data) { ProcessData(data.constData(), quint32(data.size())); }
  // Raw bytes to the peer; nothing when the connector is gone.
  void SendData(const char* data, quint32 size);
  void SendString(const QByteArray& text) { SendData(text.constData(), quint32(text.size())); }

  // Called by a connector that goes away before its connections.
  void ForgetConnector() { FConnector = nullptr; }

private:
  TConnector* FConnector;
  TProtocol* FProtocol = nullptr;
};

// Owns its connections. Every change (add, extract, delete) is told to the
// observers before it happens to the list, so that an observer sees a
// deleted connection before it is freed.
class TConnectionList : public TObject {
  MV_CLASS(TConnectionList, TObject)
public:
  TConnectionList() = default;
  ~TConnectionList() override;
  TConnectionList(const TConnectionList&) = delete;
  TConnectionList& operator=(const TConnectionList&) = delete;

  int Count() const { return int(FItems.size()); }
  TConnection* Items(int index) const { return FItems.value(index, nullptr); }
  int IndexOf(const TConnection* connection) const;

  int Add(TConnection* connection);
  // Takes the connection out without freeing it; nullptr when not listed.
  TConnection* Extract(TConnection* connection);
  // Takes the connection out and frees it; nothing when not listed.
  void Remove(TConnection* connection);
  void Delete(int index);
  void Clear();

  TListObserverList& Observers() { return FObservers; }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  QList<TConnection*> FItems;
  TListObserverList FObservers;
};
