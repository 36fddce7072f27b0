/*
 * Wraps serial ports on Linux. TCustomSerial holds the COM number and the active flag, and TSerial
 * maps its settings onto QSerialPort and termios and turns port signals into its On handlers. The
 * global TCOMManager maps COM numbers to device files and rescans them every second. It keeps an
 * entry for each existing port together with the serial object holding it open, and it closes that
 * holder through PanicClose when the device disappears before calling the registered feedback
 * procedures. Serial objects report each open and close to the manager through AssignCOM.
 */
#include "Serial.h"

#include "Logging.h"
#include "MemIniFile.h"
#include "SerialConfig.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>

#include <termios.h>

MV_DEFINE_CLASS(TCustomSerial)
MV_DEFINE_CLASS(TSerial)

const QStringList ParityNames = {QStringLiteral("none"), QStringLiteral("odd"), QStringLiteral("even"),
                                 QStringLiteral("mark"), QStringLiteral("space")};
const QStringList StopbitsNames = {QStringLiteral("1"), QStringLiteral("1,5"), QStringLiteral("2")};

// Null when no manager exists; each use in this file checks it first.
TCOMManager* COMManager = nullptr;

namespace {
log4cxx::LoggerPtr Logger()
{
  static const auto logger = MvLogger("ComConnector");
  return logger;
}
} // namespace

TParityBit ParityFromName(const QString& name)
{
  const int i = int(ParityNames.indexOf(name)); // case matters, as in the settings files
  return i < 0 ? TParityBit::none : TParityBit(i);
}

TStopBits StopBitsFromName(const QString& name)
{
  const int i = int(StopbitsNames.indexOf(name));
  return i < 0 ? sb_1 : TStopBits(i);
}

// --- TCustomSerial ---

TCustomSerial::TCustomSerial()
{
  // A new object starts on the first detected port, which is the lowest number, when the manager
  // has found any.
  if (COMManager && !COMManager->Ports().isEmpty())
    FCOMPort = COMManager->PortNumber(0);
}

TCustomSerial::~TCustomSerial() = default;

void TCustomSerial::SetCOMPort(int value)
{
  // 0 is always accepted; any other number is accepted only when the manager reports that port,
  // and otherwise the old value stays.
  if (value == 0 || (COMManager && COMManager->PortExists(value)))
    FCOMPort = value;
}

void TCustomSerial::PanicClose()
{
  // Marked inactive before AssignCOM, so the manager drops its entry for this object; the owner is
  // told last.
  FActive = false;
  if (COMManager)
    COMManager->AssignCOM(this);
  if (FOnCOMRemoved)
    FOnCOMRemoved(this);
}

// --- TSerial ---

TSerial::TSerial() : FPort(new QSerialPort())
{
  // The lambdas use FPort as their context, so they are disconnected when the port is deleted.
  QObject::connect(FPort, &QSerialPort::readyRead, FPort, [this] { OnReadyRead(); });
  QObject::connect(FPort, &QSerialPort::bytesWritten, FPort, [this](qint64) {
    // OnTxEmpty fires only once the whole write queue has drained, not after each chunk.
    if (FEnableEvents && OnTxEmpty && FPort->bytesToWrite() == 0)
      OnTxEmpty(this);
  });
  QObject::connect(FPort, &QSerialPort::errorOccurred, FPort, [this](QSerialPort::SerialPortError e) { OnPortError(int(e)); });
}

TSerial::~TSerial()
{
  *FAlive = false;
  // FAlive goes false first so that queued error handling skips this object; the port itself is
  // freed later by the event loop through deleteLater.
  CloseIt();
  FPort->disconnect();
  FPort->deleteLater();
}

void TSerial::SetActive(bool value)
{
  if (value)
    OpenIt();
  else
    CloseIt();
}

bool TSerial::OpenComm() { return OpenIt(); }

void TSerial::CloseComm() { CloseIt(); }

QString TSerial::PortName() const { return FActive ? FPort->portName() : QString(); }

void TSerial::SetBaudrate(int value)
{
  // Clamped to 50..921600, then rounded to 9216000 divided by a whole number. Example: 10000 gives
  // 9216000 / 921 = 10006, while 9600 stays 9600 (divisor 960).
  int v = value;
  if (v < 50)
    v = 50;
  else if (v > 921600)
    v = 921600;
  else
    v = 9216000 / (9216000 / v);
  FBaudrate = qBound(50, v, 921600);
}

void TSerial::SetParityBit(TParityBit value)
{
  FParityBit = value;
  // The termios input parity check follows the parity, so it is on for any parity except none.
  FParityCheck = value != TParityBit::none;
}

void TSerial::SetBufSizeTrm(int value) { FBufSizeTrm = qMax(4096, value); }

void TSerial::SetBufSizeRec(int value)
{
  FBufSizeRec = qMax(4096, value);
  // Keeps XOnLimit < XOffLimit <= FBufSizeRec. Example: with XOff 6000 and XOn 5000, a new size of
  // 4096 makes them 4096 and 4095.
  FXOffLimit = qMin(FXOffLimit, FBufSizeRec);
  if (FXOnLimit >= FXOffLimit)
    FXOnLimit = FXOffLimit - 1;
}

void TSerial::SetXOffLimit(int value)
{
  // Example: with XOnLimit 100, a requested 50 becomes 101, and the result is then capped at the
  // receive buffer size.
  if (FXOnLimit >= value)
    value = FXOnLimit + 1;
  FXOffLimit = qMin(value, FBufSizeRec);
}

void TSerial::SetXOnLimit(int value)
{
  if (value >= FXOffLimit)
    value = FXOffLimit - 1;
  FXOnLimit = qMax(value, 0);
}

// 0 turns OnData off, since OnReadyRead requires FDataSize > 0.
void TSerial::SetDataSize(int value) { FDataSize = qBound(0, value, FBufSizeRec); }

bool TSerial::OpenIt()
{
  // Fails when the port is already open, has no port number or has no manager; none of these cases
  // is logged.
  if (FActive || FCOMPort <= 0 || !COMManager)
    return false;
  const QString path = COMManager->PortPath(FCOMPort);
  if (path.isEmpty())
    return false;
  // QSerialPort offers no 4 data bits, so this setting is refused before the device is touched.
  if (FDataBits == db_4) {
    LOG4CXX_ERROR(Logger(), "COM" << FCOMPort << ": 4 data bits are not supported");
    return false;
  }
  FPort->setPortName(path);
  if (!FPort->open(QIODevice::ReadWrite)) {
    LOG4CXX_DEBUG(Logger(), "COM" << FCOMPort << " (" << path << "): " << FPort->errorString());
    return false;
  }
  bool ok = FPort->setBaudRate(FBaudrate);
  // The TDataBits value plus 4 is the bit count Qt expects, so the enum has to stay in the order
  // 4, 5, 6, 7, 8.
  ok = ok && FPort->setDataBits(QSerialPort::DataBits(int(FDataBits) + 4));
  static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
                                                 QSerialPort::MarkParity, QSerialPort::SpaceParity};
  // Indexed by TParityBit, in the same order as ParityNames.
  ok = ok && FPort->setParity(parities[int(FParityBit)]);
  // Linux has no 1.5 stop bits; two stop bits are read correctly by a
  // receiver that expects 1.5.
  ok = ok && FPort->setStopBits(FStopBits == sb_1 ? QSerialPort::OneStop : QSerialPort::TwoStop);
  // RTS/CTS wins when both handshakes are set.
  ok = ok && FPort->setFlowControl(FHandshakeRtsCts    ? QSerialPort::HardwareControl
                                   : FHandshakeXOnXOff ? QSerialPort::SoftwareControl
                                                       : QSerialPort::NoFlowControl);
  // Runs after the Qt setters so its control characters and input flags go on top of the port's
  // final settings; any failure here closes the port again.
  ok = ok && ApplyTermios();
  if (!ok) {
    LOG4CXX_DEBUG(Logger(), "COM" << FCOMPort << ": settings refused: " << FPort->errorString());
    FPort->close();
    return false;
  }
  if (FHandshakeDtrDsr)
    LOG4CXX_DEBUG(Logger(), "COM" << FCOMPort << ": DTR/DSR handshake is not available on this system");
  // Modem lines are best effort: pseudo-terminals and some adapters have none.
  if (!FHandshakeRtsCts)
    FPort->setRequestToSend(FRTSActive);
  // DTR is raised for the DTR/DSR handshake even when FDTRActive is false.
  FPort->setDataTerminalReady(FDTRActive || FHandshakeDtrDsr);
  // Drops errors from the modem line calls above, which are allowed to fail.
  FPort->clearError();
  FActive = true;
  COMManager->AssignCOM(this);
  return true;
}

bool TSerial::ApplyTermios()
{
  // Reads the current attributes and changes only the fields below.
  const int fd = int(FPort->handle());
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0)
    return false;
  tio.c_cc[VSTART] = cc_t(FXOnChar);
  tio.c_cc[VSTOP] = cc_t(FXOffChar);
  tio.c_cc[VEOF] = cc_t(FEofChar);
  if (FParityCheck)
    tio.c_iflag |= INPCK;
  else
    tio.c_iflag &= ~tcflag_t(INPCK);
  if (FHandshakeXOnXOff)
    tio.c_iflag |= IXON | IXOFF; // also beside RTS/CTS
  return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

void TSerial::CloseIt()
{
  if (!FActive)
    return;
  FPort->close();
  FActive = false;
  // Called after FActive is false, so the manager clears this object's entry.
  if (COMManager)
    COMManager->AssignCOM(this);
}

void TSerial::PanicClose()
{
  // The port may already be closed when the device has vanished, hence the check.
  if (FPort->isOpen())
    FPort->close();
  TCustomSerial::PanicClose();
}

qint64 TSerial::SendData(const char* data, qint64 size)
{
  if (!FActive || size <= 0)
    return 0;
  const qint64 n = FPort->write(data, size);
  // With FSyncWait the queued bytes are pushed to the driver right away instead of waiting for the
  // event loop.
  if (FSyncWait)
    FPort->flush();
  return qMax<qint64>(n, 0);
}

qint64 TSerial::ReadData(char* buffer, qint64 size)
{
  if (!FActive || size <= 0)
    return 0;
  return qMax<qint64>(FPort->read(buffer, size), 0);
}

QByteArray TSerial::ReadText() { return FActive ? FPort->readAll() : QByteArray(); }

qint64 TSerial::GetBufRec() const { return FActive ? FPort->bytesAvailable() : 0; }

qint64 TSerial::GetBufTrm() const { return FActive ? FPort->bytesToWrite() : 0; }

bool TSerial::GetCanTransmitt() const
{
  if (!FActive)
    return false;
  // Without a hardware handshake sending is allowed; otherwise CTS, DSR or both must be on, as the
  // handshakes require.
  if (!FHandshakeRtsCts && !FHandshakeDtrDsr)
    return true;
  const auto pins = FPort->pinoutSignals();
  const bool cts = pins.testFlag(QSerialPort::ClearToSendSignal);
  const bool dsr = pins.testFlag(QSerialPort::DataSetReadySignal);
  if (FHandshakeRtsCts && FHandshakeDtrDsr)
    return cts && dsr;
  return FHandshakeRtsCts ? cts : dsr;
}

bool TSerial::Purge(bool txAbort, bool rxAbort, bool txClear, bool rxClear)
{
  if (!FActive)
    return false;
  QSerialPort::Directions d;
  // Abort and clear both map to clearing that direction's buffer; when no direction is asked for,
  // the port is left alone and the result is true.
  if (txAbort || txClear)
    d |= QSerialPort::Output;
  if (rxAbort || rxClear)
    d |= QSerialPort::Input;
  return d ? FPort->clear(d) : true;
}

void TSerial::OnReadyRead()
{
  if (!FEnableEvents || !FActive)
    return;
  // Checked before OnRxChar runs, since that handler may read the bytes away.
  const bool eventChar = OnEventChar && FPort->peek(FPort->bytesAvailable()).contains(char(FEventChar));
  if (OnRxChar)
    OnRxChar(this);
  // FActive is checked again because an earlier handler may have closed the port. Example: with
  // FDataSize 16 and 20 bytes waiting, OnData is called.
  if (FActive && OnData && FDataSize > 0 && FPort->bytesAvailable() >= FDataSize)
    OnData(this);
  if (FActive && eventChar)
    OnEventChar(this);
}

void TSerial::OnPortError(int error)
{
  if (error == QSerialPort::NoError || !FActive)
    return;
  if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) {
    // The device is gone (unplugged, the other end of a pseudo-terminal
    // closed): close it outside the port's own signal and let the watcher
    // and the owner know.
    QTimer::singleShot(0, FPort, [this, alive = FAlive] {
      if (!*alive || !FActive)
        return;
      LOG4CXX_WARN(Logger(), "COM" << FCOMPort << ": " << FPort->errorString());
      // RecheckPorts may already panic-close this object when its device file is gone, and the
      // FActive check below keeps PanicClose from running twice.
      if (COMManager)
        COMManager->RecheckPorts();
      if (FActive)
        PanicClose();
    });
    return;
  }
  // Other errors reach the owner only while events are enabled.
  if (FEnableEvents && OnError)
    OnError(this);
}

// --- TCOMManager ---

TCOMManager::TCOMManager() : FPoll(new QTimer())
{
  // Rescans once a second; the first scan covers COM1 to COM4.
  FPoll->setInterval(1000);
  QObject::connect(FPoll, &QTimer::timeout, FPoll, [this] { RecheckPorts(); });
  FPoll->start();
  CheckPorts(4);
}

TCOMManager::~TCOMManager() { delete FPoll; }

void TCOMManager::SetPollInterval(int ms) { FPoll->setInterval(qMax(50, ms)); }

QString TCOMManager::DefaultPortPath(int port)
{
  // Example: COM1 is /dev/ttyS0, COM7 is /dev/ttyUSB2 and COM21 is /dev/ttyACM0; numbers outside
  // 1..32 have no default and give an empty path.
  if (port >= 1 && port <= 4)
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
  if (port >= 5 && port <= 20)
    return QStringLiteral("/dev/ttyUSB%1").arg(port - 5);
  if (port >= 21 && port <= 32)
    return QStringLiteral("/dev/ttyACM%1").arg(port - 21);
  return {};
}

QString TCOMManager::PortPath(int port) const
{
  const auto it = FTable.constFind(port);
  // An entry in the port table overrides the default path.
  return it != FTable.constEnd() ? it.value() : DefaultPortPath(port);
}

void TCOMManager::SetPortPath(int port, const QString& path)
{
  if (port < 1 || port > MaxPort)
    return;
  // An empty path removes the override, so the default applies again.
  if (path.isEmpty())
    FTable.remove(port);
  else
    FTable.insert(port, path);
  RecheckPorts();
}

void TCOMManager::LoadPortTable(const TMemIniFile& ini)
{
  bool any = false;
  for (const QString& key : ini.ReadSection(QString::fromLatin1(PortTableSection))) {
    bool ok = false;
    // Keys must be COM followed by a number, in any case: com12 gives port 12, and any other key
    // is skipped.
    const int port = key.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive) ? key.mid(3).toInt(&ok) : 0;
    if (!ok || port < 1 || port > MaxPort)
      continue;
    // An empty value is stored as it is, so PortPath returns an empty path and the port counts as
    // absent; ports that are not listed keep their entries.
    FTable.insert(port, ini.ReadString(QString::fromLatin1(PortTableSection), key, QString()).trimmed());
    any = true;
  }
  if (any)
    RecheckPorts();
}

bool TCOMManager::Exists(int port) const
{
  const QString path = PortPath(port);
  if (path.isEmpty())
    return false;
  const QFileInfo info(path);
  if (!info.exists())
    return false;
  // The built-in ports' device files exist whether or not there is a UART
  // behind them; those count only when the system knows the hardware.
  const QString target = info.canonicalFilePath();
  if (target.startsWith(QStringLiteral("/dev/ttyS")))
    return KnownBuiltInPorts().contains(target);
  return true;
}

QStringList TCOMManager::KnownBuiltInPorts() const
{
  // The system's port list is read once per scan, because CheckPorts and RecheckPorts reset the
  // flag before scanning.
  if (!FKnownBuiltInRead) {
    FKnownBuiltIn.clear();
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
      FKnownBuiltIn << p.systemLocation();
    FKnownBuiltInRead = true;
  }
  return FKnownBuiltIn;
}

void TCOMManager::CheckPorts(int n)
{
  n = qMin(n, MaxPort);
  // Only grows the scan range, so a lower or equal n does nothing. Example: with FHighest 4, n 32
  // checks COM5 to COM32 and appends the ports found.
  if (n <= FHighest)
    return;
  FKnownBuiltInRead = false;
  for (int i = FHighest + 1; i <= n; ++i)
    if (Exists(i))
      FEntries.append({i, nullptr});
  FHighest = n;
  // Feedbacks run after every widening, even when no new port was found.
  CallFeedbacks();
}

bool TCOMManager::RecheckPorts()
{
  // Rebuilds the list in ascending port order and carries each surviving entry's serial over.
  const QList<TEntry> old = FEntries;
  QList<TEntry> fresh;
  FKnownBuiltInRead = false;
  for (int i = 1; i <= FHighest; ++i)
    if (Exists(i))
      fresh.append({i, nullptr});
  // A size change, or any old port missing from the fresh list, counts as a change.
  bool changed = fresh.size() != old.size();
  QList<TCustomSerial*> vanished;
  for (const TEntry& e : old) {
    auto it = std::find_if(fresh.begin(), fresh.end(), [&](const TEntry& f) { return f.Port == e.Port; });
    if (it != fresh.end()) {
      it->Serial = e.Serial;
    } else {
      changed = true;
      if (e.Serial)
        vanished.append(e.Serial);
    }
  }
  // The list is replaced before PanicClose, so the AssignCOM call inside it finds no entry for the
  // vanished port.
  FEntries = fresh;
  for (TCustomSerial* s : vanished)
    if (s->Active())
      s->PanicClose();
  if (changed)
    CallFeedbacks();
  return changed;
}

int TCOMManager::Port2Index(int port) const
{
  for (int i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Port == port)
      return i;
  return -1;
}

QStringList TCOMManager::Ports() const
{
  QStringList names;
  // The names come in ascending port order, since scans append ports in rising order.
  for (const TEntry& e : FEntries)
    names << QStringLiteral("COM%1").arg(e.Port);
  return names;
}

int TCOMManager::PortNumber(int index) const { return index >= 0 && index < FEntries.size() ? FEntries[index].Port : 0; }

void TCOMManager::RegisterFeedback(const TFeedbackProc& proc)
{
  if (!FeedbackExists(proc))
    FFeedbacks.append(proc);
}

void TCOMManager::UnregisterFeedback(const TFeedbackProc& proc) { FFeedbacks.removeAll(proc); }

bool TCOMManager::FeedbackExists(const TFeedbackProc& proc) const { return FFeedbacks.contains(proc); }

void TCOMManager::AssignCOM(TCustomSerial* serial)
{
  for (TEntry& e : FEntries) {
    // The entry for the serial's port takes the serial while it is active and is cleared when it
    // is not; any other entry still pointing at an inactive serial is cleared too.
    if (e.Port == serial->COMPort())
      e.Serial = serial->Active() ? serial : nullptr;
    else if (e.Serial == serial && !serial->Active())
      e.Serial = nullptr;
  }
}

void TCOMManager::CallFeedbacks()
{
  // A procedure that raises ends this pass; nothing escapes into the event loop.
  try {
    // A copy is walked so that a procedure may register or unregister others, and one removed
    // during the pass is skipped.
    const auto procs = FFeedbacks;
    for (const TFeedbackProc& p : procs)
      if (FFeedbacks.contains(p))
        p();
  } catch (const std::exception& e) {
    LOG4CXX_ERROR(Logger(), "port list feedback: " << e.what());
  }
}
