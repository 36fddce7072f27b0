/*
 * Reads and writes the serial settings in the connector's section after the base connector keys. A
 * missing key falls back to port 1, 9600 baud, the first parity and stop-bit names, no handshakes
 * and 8 data bits.
 */
#include "ComConnectorProperties.h"

#include "MemIniFile.h"

MV_DEFINE_CLASS(TComConnectorProperties)

void TComConnectorProperties::LoadFromIniSection(const TMemIniFile& ini, const QString& section)
{
  TConnectorProperties::LoadFromIniSection(ini, section);
  FPortNumber = ini.ReadInteger(section, IpcKeys::Port, 1);
  FBaudRate = ini.ReadInteger(section, IpcKeys::Baudrate, 9600);
  FParityBit = ParityFromName(ini.ReadString(section, IpcKeys::Parity, ParityNames[0]));
  FStopBits = StopBitsFromName(ini.ReadString(section, IpcKeys::Stop, StopbitsNames[0]));
  FRTSHandshake = ini.ReadBool(section, IpcKeys::RTS, false);
  FDTRHandshake = ini.ReadBool(section, IpcKeys::DTR, false);
  FXOnHandshake = ini.ReadBool(section, IpcKeys::XOnXOff, false);
  const int bits = ini.ReadInteger(section, IpcKeys::DataBits, 8);
  // The key holds the enum ordinal plus 4, as SaveToIniSection writes it: a stored 8 becomes
  // TDataBits(4), and a value outside 4..8 falls back to db_8.
  FDataBits = bits >= 4 && bits <= 8 ? TDataBits(bits - 4) : db_8;
}

void TComConnectorProperties::SaveToIniSection(TMemIniFile& ini, const QString& section) const
{
  TConnectorProperties::SaveToIniSection(ini, section);
  ini.WriteInteger(section, IpcKeys::Port, FPortNumber);
  ini.WriteInteger(section, IpcKeys::Baudrate, FBaudRate);
  // Parity and stop bits are stored as names, looked up in the name tables by the enum's ordinal.
  ini.WriteString(section, IpcKeys::Parity, ParityNames[int(FParityBit)]);
  ini.WriteString(section, IpcKeys::Stop, StopbitsNames[int(FStopBits)]);
  ini.WriteBool(section, IpcKeys::RTS, FRTSHandshake);
  ini.WriteBool(section, IpcKeys::DTR, FDTRHandshake);
  ini.WriteBool(section, IpcKeys::XOnXOff, FXOnHandshake);
  ini.WriteInteger(section, IpcKeys::DataBits, int(FDataBits) + 4);
}
