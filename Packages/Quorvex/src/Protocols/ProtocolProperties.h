#pragma once
// Settings of the protocol chosen for one connector: one object per
// connector, shared by every protocol instance of that connector. The keys
// live in the connector's own settings section, so a protocol's key names
// must differ from every connector's keys.
#include "Properties.h"

class TMemIniFile;

class TProtocolProperties : public TProperties {
  MV_CLASS(TProtocolProperties, TProperties)
public:
  explicit TProtocolProperties(TObject* owner = nullptr) : FOwner(owner) {}

  // The connector the settings belong to; nullptr for a copy without owner.
  TObject* Owner() const { return FOwner; }
  void SetOwner(TObject* owner) { FOwner = owner; }

  // The base reads and writes nothing.
  virtual void LoadFromIniSection(const TMemIniFile& ini, const QString& section);
  virtual void SaveToIniSection(TMemIniFile& ini, const QString& section) const;

protected:
  void AssignTo(TPersistent* dest) const override;

private:
  TObject* FOwner = nullptr;
};

// A new settings object of Class (a TProtocolProperties descendant) with
// Owner; nullptr when Class is none or makes no protocol settings.
std::unique_ptr<TProtocolProperties> CreateProtocolProperties(const TClass* cls, TObject* owner);
