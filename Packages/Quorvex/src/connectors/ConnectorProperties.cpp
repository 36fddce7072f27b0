/*
 * Holds a connector's name, enabled flag and protocol class, and owns the protocol settings object
 * that belongs to that class. Settings pass through INI sections. Saving writes the common keys
 * and then the protocol's keys. Loading sets the protocol class first, so a fitting settings
 * object exists before its keys are read. Copying between two connector settings reuses this save
 * and load pair through a temporary in-memory INI file.
 */
#include "ConnectorProperties.h"

#include "MemIniFile.h"
#include "Protocol.h"
#include "ProtocolProperties.h"

MV_DEFINE_CLASS(TConnectorProperties)

TConnectorProperties::TConnectorProperties(TObject* owner) : FOwner(owner) {}

TConnectorProperties::~TConnectorProperties() { delete FProtocolProperties; }

void TConnectorProperties::SetProtocolClass(const TProtocolClass* cls)
{
  if (cls == FProtocolClass)
    return;
  FProtocolClass = cls;
  // Any class change drops the old protocol settings object and its values, even if the new class
  // uses the same settings class.
  delete FProtocolProperties;
  FProtocolProperties = nullptr;
  if (cls)
    FProtocolProperties = CreateProtocolProperties(cls->GetPropertiesClass(), FOwner).release();
  if (FOnProtocolClassChanged)
    FOnProtocolClassChanged(this);
}

void TConnectorProperties::LoadFromIniSection(const TMemIniFile& ini, const QString& section)
{
  // A missing Name key keeps the current name.
  FConnectorName = ini.ReadString(section, IpcKeys::Name, FConnectorName);
  const QString protocolName = ini.ReadString(section, IpcKeys::Protocol, QString());
  // Only a registered protocol class counts; "nil", empty text or the name
  // of some other class give a connector without protocol.
  const auto* cls = dynamic_cast<const TProtocolClass*>(ClassRegistry::GetClass(protocolName));
  SetProtocolClass(cls);
  // Enabled defaults to true, matching the save side, which writes the key only for a disabled
  // connector.
  FEnabled = ini.ReadBool(section, IpcKeys::Enabled, true);
  // This runs after SetProtocolClass, so the settings object of the loaded class receives its
  // keys. With the same class as before, the existing object is kept and read into.
  if (FProtocolProperties)
    FProtocolProperties->LoadFromIniSection(ini, section);
}

void TConnectorProperties::SaveToIniSection(TMemIniFile& ini, const QString& section) const
{
  ini.WriteString(section, IpcKeys::Name, FConnectorName);
  // A connector without a class is written as IpcKeys::NoProtocol, which the loader turns back
  // into no protocol.
  ini.WriteString(section, IpcKeys::Protocol,
                  FProtocolClass ? FProtocolClass->ClassName() : QString::fromLatin1(IpcKeys::NoProtocol));
  if (!FEnabled)
    ini.WriteBool(section, IpcKeys::Enabled, false);
  if (FProtocolProperties)
    FProtocolProperties->SaveToIniSection(ini, section);
}

void TConnectorProperties::AssignTo(TPersistent* dest) const
{
  auto* target = dynamic_cast<TConnectorProperties*>(dest);
  if (!target) {
    TProperties::AssignTo(dest);
    return;
  }
  // Save and Load are virtual, so the round trip through the section "self" also carries the keys
  // of the concrete connector.
  TMemIniFile temp; // memory only
  SaveToIniSection(temp, QStringLiteral("self"));
  target->LoadFromIniSection(temp, QStringLiteral("self"));
}
