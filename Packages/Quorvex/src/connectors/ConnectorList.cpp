/*
 * Keeps a duplicate-free list of connectors that it does not own, and notifies observers on each
 * addition and removal. Open, close and broadcast run over a copy of the list. Settings are read
 * and written through an ini file, with one section per connector.
 */
#include "ConnectorList.h"

#include "Connector.h"
#include "ConnectorProperties.h"
#include "MemIniFile.h"
#include "Protocol.h"
#include "Serial.h"

MV_DEFINE_CLASS(TConnectorList)

TConnectorList::TConnectorList(bool) {}

TConnectorList::~TConnectorList() = default;

void TConnectorList::Add(TConnector* connector)
{
  // Null and already-listed connectors are ignored, so observers see each connector once.
  if (!connector || FItems.contains(connector))
    return;
  FItems.append(connector);
  FObservers.Notify(this, connector, lnAdded);
}

void TConnectorList::Delete(TConnector* connector)
{
  if (!connector || !FItems.contains(connector))
    return;
  FItems.removeAll(connector);
  FObservers.Notify(this, connector, lnDeleted);
}

int TConnectorList::IndexOf(const TConnector* connector) const
{
  return connector ? int(FItems.indexOf(const_cast<TConnector*>(connector))) : -1;
}

void TConnectorList::OpenAll()
{
  // Iterates over a copy, so additions or removals caused by Open leave the loop unaffected.
  const auto items = FItems;
  for (TConnector* c : items)
    c->Open();
}

void TConnectorList::CloseAll()
{
  const auto items = FItems;
  for (TConnector* c : items)
    c->Close();
}

void TConnectorList::BroadcastToProtocolInstances(const TProtocolClass* cls, const char* data, quint32 size)
{
  if (!cls)
    return;
  const auto items = FItems;
  for (TConnector* c : items)
    if (c->Properties()->ProtocolClass() == cls)
      c->Broadcast(data, size);
}

static QString ConnectorSection(const QString& section, int index)
{
  // Section "Conn" and index 2 give "Conn_Connector2".
  return section + QStringLiteral("_Connector") + QString::number(index);
}

void TConnectorList::LoadFromIniFile(const TMemIniFile& ini, const QString& section)
{
  // The serial port table lives in the same settings file; it must be known
  // before any serial connector opens.
  if (COMManager)
    COMManager->LoadPortTable(ini);
  const int count = ini.ReadInteger(section, QStringLiteral("Count"), 0);
  for (int i = 0; i < count; ++i) {
    const QString name = ConnectorSection(section, i);
    // A missing index is skipped, so fewer connectors than Count can be loaded.
    if (!ini.SectionExists(name))
      continue;
    const auto* cls = dynamic_cast<const TConnectorClass*>(
      ClassRegistry::GetClass(ini.ReadString(name, IpcKeys::Type, QString())));
    if (!cls)
      continue;
    std::unique_ptr<TConnector> connector = cls->CreateConnector();
    if (!connector)
      continue;
    // Properties are first used here, after construction, so the settings come from the final
    // class.
    connector->Properties()->LoadFromIniSection(ini, name);
    Add(connector.release());
  }
}

void TConnectorList::SaveToIniFile(TMemIniFile& ini, const QString& section) const
{
  ini.WriteInteger(section, QStringLiteral("Count"), GetCount());
  for (int i = 0; i < GetCount(); ++i) {
    const QString name = ConnectorSection(section, i);
    // The section is erased first so that keys from a previous save do not linger.
    ini.EraseSection(name);
    ini.WriteString(name, IpcKeys::Type, FItems[i]->ClassName());
    FItems[i]->Properties()->SaveToIniSection(ini, name);
  }
}
