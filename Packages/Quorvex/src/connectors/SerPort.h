#pragma once
// Driving and watching the modem control lines of a serial port without
// transferring data: contact closures, start gates and similar signals
// wired to DTR, RTS, CTS, DSR, DCD and RI.
//
// The line logic is inverted on both sides: a true output is an inactive
// line, a true input reports an inactive line. Line changes are watched by
// polling the port on the main thread, so the handlers run there.
#include "Serial.h"

class QTimer;

// Which handlers a change of the input lines calls (pure logic).
struct TModemLineState {
  bool CTS = false, DSR = false, RI = false, DCD = false; // line on
  static TModemLineState FromPins(int qtPinoutSignals);
};

struct TModemLineEvents {
  bool Cts = false, Dsr = false, Ring = false, Dcd = false;
  static TModemLineEvents Between(const TModemLineState& before, const TModemLineState& after);
  bool Any() const { return Cts || Dsr || Ring || Dcd; }
};

class TSerPort : public TCustomSerial {
  MV_CLASS(TSerPort, TCustomSerial)
public:
  static constexpr int PollInterval = 20; // ms

  TSerPort();
  ~TSerPort() override;

  bool OpenComm();
  void CloseComm();
  void SetActive(bool value);

  bool Out_DTR() const { return FOutDTR; }
  void SetOutDtr(bool value);
  bool Out_RTS() const { return FOutRTS; }
  void SetOutRts(bool value);
  bool Out_TxD() const { return FOutTxD; }
  void SetOutTxD(bool value);

  // True when the line is off.
  bool In_DCD() const;
  bool In_DSR() const;
  bool In_CTS() const;
  bool In_RI() const;

  bool PollingMode() const { return FPollingMode; }
  // Takes effect at the next open.
  void SetPollingMode(bool value) { FPollingMode = value; }

  TNotifyEvent OnCts, OnDsr, OnRing, OnDcd;

  void PanicClose() override;

  // The line levels the outputs ask for: DTR on, RTS on, break on.
  static bool DtrLevel(bool outDtr) { return !outDtr; }
  static bool RtsLevel(bool outRts) { return !outRts; }
  static bool BreakLevel(bool outTxD) { return !outTxD; }

private:
  TModemLineState ReadLines() const;
  void ApplyOutputs();
  void Poll();

  QSerialPort* FPort;
  QTimer* FTimer;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  bool FOutDTR = false, FOutRTS = false, FOutTxD = true;
  bool FPollingMode = false;
  bool FEventMode = false; // fixed at open
  TModemLineState FLines;
};
