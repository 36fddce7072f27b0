#pragma once
// Serial ports: the data port TSerial and the port watcher COMManager.
//
// Ports keep the numbers the settings store ("COM5" is port 5). A table in
// the settings file maps numbers to device paths (section SerialPorts, keys
// COM1..COM99); numbers without an entry use the default numbering
//   COM1..COM4   /dev/ttyS0..ttyS3
//   COM5..COM20  /dev/ttyUSB0..ttyUSB15
//   COM21..COM32 /dev/ttyACM0..ttyACM11
// so that any device, a pseudo-terminal too, can stand in for a port. The
// watcher polls which ports exist; a port that disappears while open is
// closed and its owner told (OnCOMRemoved).
#include "Classes.h"
#include "Events.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class QSerialPort;
class QTimer;
class QObject;
class TMemIniFile;
struct TSerialConfig;

enum class TParityBit : quint8 { none = 0, odd = 1, even = 2, mark = 3, space = 4 };
enum TStopBits : quint8 { sb_1 = 0, sb_15 = 1, sb_2 = 2 };
// The byte size is the ordinal plus 4.
enum TDataBits : quint8 { db_4 = 0, db_5 = 1, db_6 = 2, db_7 = 3, db_8 = 4 };

// Index = TParityBit / TStopBits.
extern const QStringList ParityNames;   // "none", "odd", "even", "mark", "space"
extern const QStringList StopbitsNames; // "1", "1,5", "2"

// "odd" -> odd; any other text (also another case) gives none.
TParityBit ParityFromName(const QString& name);
// "1,5" -> sb_15, "2" -> sb_2, anything else sb_1.
TStopBits StopBitsFromName(const QString& name);

class TCustomSerial : public TObject {
  MV_CLASS(TCustomSerial, TObject)
public:
  TCustomSerial();
  ~TCustomSerial() override;
  TCustomSerial(const TCustomSerial&) = delete;
  TCustomSerial& operator=(const TCustomSerial&) = delete;

  int COMPort() const { return FCOMPort; }
  // Accepted when 0 or a port the watcher lists; ignored otherwise.
  void SetCOMPort(int value);
  bool Active() const { return FActive; }

  const TNotifyEvent& OnCOMRemoved() const { return FOnCOMRemoved; }
  void SetOnCOMRemoved(const TNotifyEvent& handler) { FOnCOMRemoved = handler; }

  // The port vanished: forget it, Active false, then OnCOMRemoved.
  virtual void PanicClose();

protected:
  int FCOMPort = 0;
  bool FActive = false;
  TNotifyEvent FOnCOMRemoved;
};

class TSerial : public TCustomSerial {
  MV_CLASS(TSerial, TCustomSerial)
public:
  TSerial();
  ~TSerial() override;

  // Opens (true on success) or closes the port.
  bool OpenComm();
  void CloseComm();
  void SetActive(bool value);

  int Baudrate() const { return FBaudrate; }
  // 9216000 div (9216000 div V), clamped to 50..921600.
  void SetBaudrate(int value);
  TDataBits DataBits() const { return FDataBits; }
  void SetDataBits(TDataBits value) { FDataBits = value; }
  TParityBit ParityBit() const { return FParityBit; }
  void SetParityBit(TParityBit value);
  bool ParityCheck() const { return FParityCheck; }
  TStopBits StopBits() const { return FStopBits; }
  void SetStopBits(TStopBits value) { FStopBits = value; }

  int BufSizeTrm() const { return FBufSizeTrm; }
  void SetBufSizeTrm(int value);
  int BufSizeRec() const { return FBufSizeRec; }
  void SetBufSizeRec(int value);

  bool HandshakeRtsCts() const { return FHandshakeRtsCts; }
  void SetHandshakeRtsCts(bool value) { FHandshakeRtsCts = value; }
  bool HandshakeDtrDsr() const { return FHandshakeDtrDsr; }
  void SetHandshakeDtrDsr(bool value) { FHandshakeDtrDsr = value; }
  bool HandshakeXOnXOff() const { return FHandshakeXOnXOff; }
  void SetHandshakeXOnXOff(bool value) { FHandshakeXOnXOff = value; }
  bool RTSActive() const { return FRTSActive; }
  void SetRTSActive(bool value) { FRTSActive = value; }
  bool DTRActive() const { return FDTRActive; }
  void SetDTRActive(bool value) { FDTRActive = value; }

  quint8 XOnChar() const { return FXOnChar; }
  void SetXOnChar(quint8 value) { FXOnChar = value; }
  quint8 XOffChar() const { return FXOffChar; }
  void SetXOffChar(quint8 value) { FXOffChar = value; }
  int XOffLimit() const { return FXOffLimit; }
  void SetXOffLimit(int value);
  int XOnLimit() const { return FXOnLimit; }
  void SetXOnLimit(int value);
  quint8 ErrorChar() const { return FErrorChar; }
  void SetErrorChar(quint8 value) { FErrorChar = value; }
  quint8 EofChar() const { return FEofChar; }
  void SetEofChar(quint8 value) { FEofChar = value; }
  quint8 EventChar() const { return FEventChar; }
  void SetEventChar(quint8 value) { FEventChar = value; }
  int DataSize() const { return FDataSize; }
  void SetDataSize(int value);

  bool ContinueOnXOff() const { return FContinueOnXOff; }
  void SetContinueOnXOff(bool value) { FContinueOnXOff = value; }
  bool UseErrorChar() const { return FUseErrorChar; }
  void SetUseErrorChar(bool value) { FUseErrorChar = value; }
  bool EliminateNullChar() const { return FEliminateNullChar; }
  void SetEliminateNullChar(bool value) { FEliminateNullChar = value; }
  bool AbortOnError() const { return FAbortOnError; }
  void SetAbortOnError(bool value) { FAbortOnError = value; }
  int RecTimeOut() const { return FRecTimeOut; }
  void SetRecTimeOut(int value) { FRecTimeOut = qMax(0, value); }
  int TrmTimeOut() const { return FTrmTimeOut; }
  void SetTrmTimeOut(int value) { FTrmTimeOut = qMax(0, value); }

  bool SyncEventHandling() const { return FSyncEventHandling; }
  void SetSyncEventHandling(bool value) { FSyncEventHandling = value; }
  bool EnableEvents() const { return FEnableEvents; }
  void SetEnableEvents(bool value) { FEnableEvents = value; }
  bool SyncWait() const { return FSyncWait; }
  void SetSyncWait(bool value) { FSyncWait = value; }

  // Port events (Sender = the port), on the main thread.
  TNotifyEvent OnBreak, OnCts, OnDsr, OnError, OnRing, OnDcd, OnRxChar, OnEventChar, OnTxEmpty, OnData;

  // Data access; while closed they do nothing and return 0 or nothing.
  qint64 SendData(const char* data, qint64 size);
  qint64 ReadData(char* buffer, qint64 size);
  qint64 SendText(const QByteArray& text) { return SendData(text.constData(), text.size()); }
  QByteArray ReadText();

  // Bytes waiting in the input or output queue (0 when closed).
  qint64 GetBufRec() const;
  qint64 GetBufTrm() const;
  bool GetCanTransmitt() const;
  bool Purge(bool txAbort, bool rxAbort, bool txClear, bool rxClear);
  void PanicClose() override;

  // The settings record and its text form.
  TSerialConfig GetConfig() const;
  void SetConfig(const TSerialConfig& config);
  QString ConfigToStr(const TSerialConfig& config) const;
  TSerialConfig StrToConfig(const QString& text) const;

  // The device path of the open port (empty when closed).
  QString PortName() const;

private:
  bool OpenIt();
  void CloseIt();
  bool ApplyTermios();
  void OnReadyRead();
  void OnPortError(int error);

  QSerialPort* FPort = nullptr;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  int FBaudrate = 9600;
  TDataBits FDataBits = db_8;
  TParityBit FParityBit = TParityBit::none;
  bool FParityCheck = false;
  TStopBits FStopBits = sb_1;
  int FBufSizeTrm = 16384;
  int FBufSizeRec = 16384;
  bool FHandshakeRtsCts = false, FHandshakeDtrDsr = false, FHandshakeXOnXOff = false;
  bool FRTSActive = false, FDTRActive = false;
  quint8 FXOnChar = 17, FXOffChar = 19;
  int FXOffLimit = 8192, FXOnLimit = 512;
  quint8 FErrorChar = 63, FEofChar = 26, FEventChar = 13;
  int FDataSize = 0;
  bool FContinueOnXOff = false, FUseErrorChar = false, FEliminateNullChar = false, FAbortOnError = false;
  int FRecTimeOut = 0, FTrmTimeOut = 0;
  bool FSyncEventHandling = false, FEnableEvents = true, FSyncWait = true;
};

using TFeedbackProc = TMethodEvent<>;

// Knows which serial ports exist. One per process (COMManager).
class TCOMManager {
public:
  static constexpr int MaxPort = 99;
  static constexpr char PortTableSection[] = "SerialPorts";

  TCOMManager();
  ~TCOMManager();
  TCOMManager(const TCOMManager&) = delete;
  TCOMManager& operator=(const TCOMManager&) = delete;

  // Scans the ports above the highest scanned so far up to N (at most 99);
  // nothing when N is not above it.
  void CheckPorts(int n);
  // Rebuilds the list for ports 1..highest scanned; a vanished port that was
  // open is closed (PanicClose). Calls the feedback procedures and returns
  // true when anything changed.
  bool RecheckPorts();
  int HighestScanned() const { return FHighest; }

  bool PortExists(int port) const { return Port2Index(port) >= 0; }
  int Port2Index(int port) const;
  // "COM1", ... in port order.
  QStringList Ports() const;
  int PortNumber(int index) const;

  void RegisterFeedback(const TFeedbackProc& proc);
  void UnregisterFeedback(const TFeedbackProc& proc);
  bool FeedbackExists(const TFeedbackProc& proc) const;
  // Records which serial object has the port open (none when Serial is closed).
  void AssignCOM(TCustomSerial* serial);

  // The device path of a port number: the table entry or the default numbering.
  QString PortPath(int port) const;
  // Sets a table entry (an empty path removes it) and rechecks the ports.
  void SetPortPath(int port, const QString& path);
  // Reads the table (section SerialPorts, keys COM1..COM99) and rechecks.
  void LoadPortTable(const TMemIniFile& ini);
  static QString DefaultPortPath(int port);

  // How often the ports are polled (ms).
  void SetPollInterval(int ms);

private:
  struct TEntry {
    int Port;
    TCustomSerial* Serial;
  };
  bool Exists(int port) const;
  void CallFeedbacks();
  // The built-in ports the system knows, read once per scan.
  QStringList KnownBuiltInPorts() const;

  int FHighest = 0;
  QList<TEntry> FEntries;
  QMap<int, QString> FTable;
  QList<TFeedbackProc> FFeedbacks;
  QTimer* FPoll;
  mutable QStringList FKnownBuiltIn;
  mutable bool FKnownBuiltInRead = false;
};

// The process's port watcher; made by the package's init, freed by its fini.
extern TCOMManager* COMManager;
