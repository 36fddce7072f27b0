/*
 * Base protocol settings: copying goes through an in-memory ini section, and a factory makes
 * settings objects of a given class.
 */
#include "ProtocolProperties.h"

#include "MemIniFile.h"

MV_DEFINE_CLASS(TProtocolProperties)

void TProtocolProperties::LoadFromIniSection(const TMemIniFile&, const QString&) {}

void TProtocolProperties::SaveToIniSection(TMemIniFile&, const QString&) const {}

void TProtocolProperties::AssignTo(TPersistent* dest) const
{
  TProperties::AssignTo(dest);
  // The source's SaveToIniSection writes and the target's LoadFromIniSection reads the same
  // section, so descendants that override both are copied without their own AssignTo.
  if (auto* target = dynamic_cast<TProtocolProperties*>(dest)) {
    TMemIniFile temp; // memory only
    SaveToIniSection(temp, QStringLiteral("Self"));
    target->LoadFromIniSection(temp, QStringLiteral("Self"));
  }
}

std::unique_ptr<TProtocolProperties> CreateProtocolProperties(const TClass* cls, TObject* owner)
{
  if (!cls)
    return nullptr;
  auto props = cls->Create<TProtocolProperties>();
  if (props)
    props->SetOwner(owner);
  return props;
}
