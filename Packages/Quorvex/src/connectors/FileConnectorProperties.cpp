/*
 * Adds a file name and a write-through flag to the connector settings, stored after the common
 * keys in the same INI section.
 */
#include "FileConnectorProperties.h"

#include "MemIniFile.h"

MV_DEFINE_CLASS(TFileConnectorProperties)

void TFileConnectorProperties::LoadFromIniSection(const TMemIniFile& ini, const QString& section)
{
  TConnectorProperties::LoadFromIniSection(ini, section);
  // Missing keys keep the current values.
  FFileName = ini.ReadString(section, IpcKeys::FileName, FFileName);
  FWriteThrough = ini.ReadBool(section, IpcKeys::WriteThrough, FWriteThrough);
}

void TFileConnectorProperties::SaveToIniSection(TMemIniFile& ini, const QString& section) const
{
  TConnectorProperties::SaveToIniSection(ini, section);
  ini.WriteString(section, IpcKeys::FileName, FFileName);
  ini.WriteBool(section, IpcKeys::WriteThrough, FWriteThrough);
}
