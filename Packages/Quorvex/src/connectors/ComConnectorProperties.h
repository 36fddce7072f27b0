/*
 * Holds one connector's serial port settings as plain fields with getters and setters. Port 1 and
 * 9600 baud are the defaults both for a fresh object and for a missing key on load. TComConnector
 * reads these settings in DoOpen and hands them to the serial port before opening it.
 */
#pragma once
// Settings of the serial connector. Data bits are stored too (key DataBits,
// the byte size 5..8, default 8), so that a choice made in the editor
// survives copying and saving.
#include "ConnectorProperties.h"
#include "Serial.h"

class TComConnectorProperties : public TConnectorProperties {
  MV_CLASS(TComConnectorProperties, TConnectorProperties)
public:
  using TConnectorProperties::TConnectorProperties;
  // The editor frame for these settings is named by its class name as a string.
  static QString PropertyEditorClassName() { return QStringLiteral("TComConnectorPropertiesEditorFrame"); }

  // The port number is checked with the port manager in DoOpen and OnPortListChanged and passed to
  // the serial port as its COM number.
  int PortNumber() const { return FPortNumber; }
  void SetPortNumber(int value) { FPortNumber = value; }
  int BaudRate() const { return FBaudRate; }
  void SetBaudRate(int value) { FBaudRate = value; }
  TParityBit ParityBit() const { return FParityBit; }
  void SetParityBit(TParityBit value) { FParityBit = value; }
  TStopBits StopBits() const { return FStopBits; }
  void SetStopBits(TStopBits value) { FStopBits = value; }
  TDataBits DataBits() const { return FDataBits; }
  void SetDataBits(TDataBits value) { FDataBits = value; }
  bool RTSHandshake() const { return FRTSHandshake; }
  void SetRTSHandshake(bool value) { FRTSHandshake = value; }
  bool DTRHandshake() const { return FDTRHandshake; }
  void SetDTRHandshake(bool value) { FDTRHandshake = value; }
  bool XOnHandshake() const { return FXOnHandshake; }
  void SetXOnHandshake(bool value) { FXOnHandshake = value; }

  void LoadFromIniSection(const TMemIniFile& ini, const QString& section) override;
  void SaveToIniSection(TMemIniFile& ini, const QString& section) const override;

private:
  int FPortNumber = 1;
  int FBaudRate = 9600;
  TParityBit FParityBit = TParityBit::none;
  TStopBits FStopBits = sb_1;
  TDataBits FDataBits = db_8;
  bool FRTSHandshake = false;
  bool FDTRHandshake = false;
  bool FXOnHandshake = false;
};
