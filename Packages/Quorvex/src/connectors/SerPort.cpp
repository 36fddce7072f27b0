/*
 * Drives a serial port's modem lines through QSerialPort at a fixed 9600 8N1 without flow control.
 * Output setters store the inverted level and apply it while the port is open. In event mode a 20
 * ms timer reads the input pins, compares them with FLines and calls a handler for each changed
 * line; in polling mode each In_ call reads the pins live. An error reporting a lost device closes
 * the port through PanicClose from a queued call.
 */
#include "SerPort.h"

#include "Logging.h"

#include <QSerialPort>
#include <QTimer>

MV_DEFINE_CLASS(TSerPort)

namespace {
log4cxx::LoggerPtr Logger()
{
  static const auto logger = MvLogger("ComConnector");
  return logger;
}
} // namespace

TModemLineState TModemLineState::FromPins(int pins)
{
  TModemLineState s;
  s.CTS = pins & QSerialPort::ClearToSendSignal;
  s.DSR = pins & QSerialPort::DataSetReadySignal;
  s.RI = pins & QSerialPort::RingIndicatorSignal;
  s.DCD = pins & QSerialPort::DataCarrierDetectSignal;
  return s;
}

TModemLineEvents TModemLineEvents::Between(const TModemLineState& before, const TModemLineState& after)
{
  TModemLineEvents e;
  e.Cts = before.CTS != after.CTS;
  e.Dsr = before.DSR != after.DSR;
  e.Ring = before.RI != after.RI;
  e.Dcd = before.DCD != after.DCD;
  return e;
}

// The timer is FPort's child, so it goes away with the port.
TSerPort::TSerPort() : FPort(new QSerialPort()), FTimer(new QTimer(FPort))
{
  FTimer->setInterval(PollInterval);
  QObject::connect(FTimer, &QTimer::timeout, FPort, [this] { Poll(); });
  QObject::connect(FPort, &QSerialPort::errorOccurred, FPort, [this](QSerialPort::SerialPortError e) {
    if (e == QSerialPort::ResourceError && FActive)
      QTimer::singleShot(0, FPort, [this, alive = FAlive] {
        if (*alive && FActive)
          PanicClose();
      });
  });
}

TSerPort::~TSerPort()
{
  *FAlive = false;
  CloseComm();
  FPort->disconnect();
  FPort->deleteLater();
}

void TSerPort::SetActive(bool value)
{
  if (value)
    OpenComm();
  else
    CloseComm();
}

bool TSerPort::OpenComm()
{
  if (FActive || FCOMPort <= 0 || !COMManager)
    return false;
  FPort->setPortName(COMManager->PortPath(FCOMPort));
  if (!FPort->open(QIODevice::ReadWrite)) {
    LOG4CXX_DEBUG(Logger(), "COM" << FCOMPort << ": " << FPort->errorString());
    return false;
  }
  FPort->setBaudRate(9600);
  FPort->setDataBits(QSerialPort::Data8);
  FPort->setParity(QSerialPort::NoParity);
  FPort->setStopBits(QSerialPort::OneStop);
  FPort->setFlowControl(QSerialPort::NoFlowControl);
  FActive = true;
  // Polling mode starts no timer, and FEventMode keeps this choice until the next open even if
  // SetPollingMode changes it.
  FEventMode = !FPollingMode;
  ApplyOutputs();
  // Takes the first snapshot, so the first Poll reports only changes made after opening.
  FLines = ReadLines();
  if (FEventMode)
    FTimer->start();
  COMManager->AssignCOM(this);
  return true;
}

void TSerPort::CloseComm()
{
  if (!FActive)
    return;
  FTimer->stop();
  FPort->close();
  FActive = false;
  if (COMManager)
    COMManager->AssignCOM(this);
}

void TSerPort::PanicClose()
{
  FTimer->stop();
  if (FPort->isOpen())
    FPort->close();
  TCustomSerial::PanicClose();
}

// Example: the default FOutTxD true gives BreakLevel false, so no break is sent, while FOutDTR
// false raises DTR.
void TSerPort::ApplyOutputs()
{
  if (!FActive)
    return;
  // Pseudo-terminals and some adapters have no modem lines: best effort.
  if (!FPort->setDataTerminalReady(DtrLevel(FOutDTR)) || !FPort->setRequestToSend(RtsLevel(FOutRTS)) ||
      !FPort->setBreakEnabled(BreakLevel(FOutTxD))) {
    LOG4CXX_DEBUG(Logger(), "COM" << FCOMPort << ": modem lines: " << FPort->errorString());
    FPort->clearError();
  }
}

void TSerPort::SetOutDtr(bool value)
{
  FOutDTR = value;
  ApplyOutputs();
}

void TSerPort::SetOutRts(bool value)
{
  FOutRTS = value;
  ApplyOutputs();
}

void TSerPort::SetOutTxD(bool value)
{
  FOutTxD = value;
  ApplyOutputs();
}

TModemLineState TSerPort::ReadLines() const
{
  if (!FActive)
    return {};
  const auto pins = FPort->pinoutSignals();
  FPort->clearError();
  return TModemLineState::FromPins(int(pins));
}

// In event mode the last polled snapshot answers, up to 20 ms old; otherwise the pins are read
// now. Example: with DCD on, In_DCD gives false.
bool TSerPort::In_DCD() const { return !(FEventMode && FActive ? FLines : ReadLines()).DCD; }
bool TSerPort::In_DSR() const { return !(FEventMode && FActive ? FLines : ReadLines()).DSR; }
bool TSerPort::In_CTS() const { return !(FEventMode && FActive ? FLines : ReadLines()).CTS; }
bool TSerPort::In_RI() const { return !(FEventMode && FActive ? FLines : ReadLines()).RI; }

void TSerPort::Poll()
{
  if (!FActive)
    return;
  const TModemLineState now = ReadLines();
  const TModemLineEvents e = TModemLineEvents::Between(FLines, now);
  FLines = now;
  if (e.Cts && OnCts)
    OnCts(this);
  // A handler may close the port, so FActive is checked again before each later handler.
  if (FActive && e.Dsr && OnDsr)
    OnDsr(this);
  if (FActive && e.Ring && OnRing)
    OnRing(this);
  if (FActive && e.Dcd && OnDcd)
    OnDcd(this);
}
