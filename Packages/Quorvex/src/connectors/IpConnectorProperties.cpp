/*
 * Reads and writes the IP connector settings in an ini section, each class calling its base's
 * method first.
 */
#include "IpConnectorProperties.h"

#include "MemIniFile.h"

MV_DEFINE_CLASS(TIpConnectorProperties)
MV_DEFINE_CLASS(TTcpServerConnectorProperties)
MV_DEFINE_CLASS(TTcpClientConnectorProperties)

void TIpConnectorProperties::LoadFromIniSection(const TMemIniFile& ini, const QString& section)
{
  TConnectorProperties::LoadFromIniSection(ini, section);
  // A missing port key keeps the current port.
  FPort = ini.ReadInteger(section, IpcKeys::Port, FPort);
}

void TIpConnectorProperties::SaveToIniSection(TMemIniFile& ini, const QString& section) const
{
  TConnectorProperties::SaveToIniSection(ini, section);
  ini.WriteInteger(section, IpcKeys::Port, FPort);
}

void TTcpServerConnectorProperties::LoadFromIniSection(const TMemIniFile& ini, const QString& section)
{
  TIpConnectorProperties::LoadFromIniSection(ini, section);
  // Unlike the port, a missing TcpNoDelay key resets the flag to false; this matches the save
  // side, which writes the key only when it is true.
  FTcpNoDelay = ini.ReadBool(section, IpcKeys::ServerTcpNoDelay, false);
}

void TTcpServerConnectorProperties::SaveToIniSection(TMemIniFile& ini, const QString& section) const
{
  TIpConnectorProperties::SaveToIniSection(ini, section);
  if (FTcpNoDelay)
    ini.WriteBool(section, IpcKeys::ServerTcpNoDelay, true);
}

void TTcpClientConnectorProperties::LoadFromIniSection(const TMemIniFile& ini, const QString& section)
{
  // The client derives from TConnectorProperties directly, so it reads the shared Port key itself
  // and uses DefaultPort when the key is missing.
  TConnectorProperties::LoadFromIniSection(ini, section);
  FRemoteAddress = ini.ReadString(section, IpcKeys::Host, QStringLiteral("localhost"));
  FRemotePort = ini.ReadInteger(section, IpcKeys::Port, TIpConnectorProperties::DefaultPort);
  FTcpNoDelay = ini.ReadBool(section, IpcKeys::ClientTcpNoDelay, false);
}

void TTcpClientConnectorProperties::SaveToIniSection(TMemIniFile& ini, const QString& section) const
{
  TConnectorProperties::SaveToIniSection(ini, section);
  ini.WriteString(section, IpcKeys::Host, FRemoteAddress);
  ini.WriteInteger(section, IpcKeys::Port, FRemotePort);
  if (FTcpNoDelay)
    ini.WriteBool(section, IpcKeys::ClientTcpNoDelay, true);
}
