#pragma once
// The connector over a serial port. A port that is not there (yet) is
// waited for: the connector stays open in csDisconnected and connects as
// soon as the port watcher lists the port. A port that vanishes while open
// (an unplugged USB adapter) takes the connection with it and is reopened
// when it comes back.
#include "Connector.h"

class TSerial;

class TComConnector : public TConnector {
  MV_CLASS(TComConnector, TConnector)
public:
  TComConnector();
  ~TComConnector() override;

  static QString Caption() { return QStringLiteral("COM (serial)"); }
  static const TPropertiesClass* GetPropertiesClass();

  TSerial* Serial() const { return FSerial; }

protected:
  bool DoOpen() override;
  void DoClose() override;
  void DoSendData(TConnection* connection, const char* data, quint32 size) override;
  void DestroyConnector() override;

private:
  void OnSerialReceive(TObject* sender);
  void OnCOMRemoved(TObject* sender);
  void OnPortListChanged();

  TSerial* FSerial;
};
