#pragma once
// Settings of the file connectors: the file name and whether every write
// goes to the disk before it returns.
#include "ConnectorProperties.h"

class TFileConnectorProperties : public TConnectorProperties {
  MV_CLASS(TFileConnectorProperties, TConnectorProperties)
public:
  using TConnectorProperties::TConnectorProperties;
  static QString PropertyEditorClassName() { return QStringLiteral("TFileConnectorPropertiesEditorFrame"); }

  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& value) { FFileName = value; }
  bool WriteThrough() const { return FWriteThrough; }
  void SetWriteThrough(bool value) { FWriteThrough = value; }

  // Missing keys keep the current values.
  void LoadFromIniSection(const TMemIniFile& ini, const QString& section) override;
  void SaveToIniSection(TMemIniFile& ini, const QString& section) const override;

private:
  QString FFileName;
  bool FWriteThrough = false;
};
