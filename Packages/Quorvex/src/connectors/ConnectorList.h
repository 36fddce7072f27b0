#pragma once
// The list of configured connectors: list observers, bulk open and close, a
// broadcast to every connector that runs a given protocol, and the list's
// settings format:
//
//   [S]              Count=<n>
//   [S_Connector<i>] Type=<connector class>, Name, Protocol (class or "nil"),
//                    Enabled (only =0 when disabled), the protocol's keys,
//                    the connector's keys  (in that order)
//
// The list never owns its connectors: whoever creates one frees it.
#include "Classes.h"
#include "NotifyLists.h"

#include <QByteArray>
#include <QList>

class TConnector;
class TMemIniFile;
class TProtocolClass;

class TConnectorList : public TObject {
  MV_CLASS(TConnectorList, TObject)
public:
  // OwnsObjects is accepted for compatibility and has no effect.
  explicit TConnectorList(bool ownsObjects = false);
  ~TConnectorList() override;
  TConnectorList(const TConnectorList&) = delete;
  TConnectorList& operator=(const TConnectorList&) = delete;

  // Appends Connector unless listed already (then nothing, no notification).
  void Add(TConnector* connector);
  // Takes Connector out (not freed); nothing when not listed.
  void Delete(TConnector* connector);
  int IndexOf(const TConnector* connector) const;
  TConnector* GetConnector(int index) const { return FItems.value(index, nullptr); }
  TConnector* Connectors(int index) const { return GetConnector(index); }
  int GetCount() const { return int(FItems.size()); }
  int Count() const { return GetCount(); }
  bool GetOwnsObjects() const { return false; }

  void OpenAll();
  void CloseAll();
  // Broadcast of every connector whose protocol class is exactly Class
  // (descendants do not match).
  void BroadcastToProtocolInstances(const TProtocolClass* cls, const char* data, quint32 size);
  void BroadcastToProtocolInstances(const TProtocolClass* cls, const QByteArray& data)
  {
    BroadcastToProtocolInstances(cls, data.constData(), quint32(data.size()));
  }

  // Appends the connectors of Section (nothing is cleared, nothing opened);
  // sections that are missing or name no registered connector class are
  // skipped.
  void LoadFromIniFile(const TMemIniFile& ini, const QString& section);
  void SaveToIniFile(TMemIniFile& ini, const QString& section) const;

  // Observers of additions (lnAdded) and removals (lnDeleted); Sender is the
  // list, Item the connector.
  TListObserverList& Observers() { return FObservers; }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  QList<TConnector*> FItems;
  TListObserverList FObservers;
};
