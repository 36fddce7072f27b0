// Modem-line component and the serial settings dialog. Modem-line ioctls
// fail on pseudo-terminals, so the line logic is tested on its own and the
// component only for what a pseudo-terminal can show.
#include "SerPort.h"
#include "SerStdDlg.h"
#include "Serial.h"
#include "TestConnectors.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each level function inverts its setting: passing true gives false and passing false gives true.
TEST(ModemLines, InvertedLogicAndChangedLines)
{
  // Outputs: true means the line is dropped; TxD true releases the line.
  EXPECT_FALSE(TSerPort::DtrLevel(true));
  EXPECT_TRUE(TSerPort::DtrLevel(false));
  EXPECT_FALSE(TSerPort::RtsLevel(true));
  EXPECT_FALSE(TSerPort::BreakLevel(true));
  EXPECT_TRUE(TSerPort::BreakLevel(false));

  // FromPins reads the QSerialPort pin flags into the CTS, DSR, RI and DCD fields; pins 0 leaves
  // all four off.
  const TModemLineState none = TModemLineState::FromPins(0);
  const TModemLineState ctsDcd =
    TModemLineState::FromPins(int(QSerialPort::ClearToSendSignal | QSerialPort::DataCarrierDetectSignal));
  EXPECT_TRUE(ctsDcd.CTS);
  EXPECT_TRUE(ctsDcd.DCD);
  EXPECT_FALSE(ctsDcd.DSR);
  EXPECT_FALSE(ctsDcd.RI);

  struct TCase {
    int Before, After;
    bool Cts, Dsr, Ring, Dcd;
  };
  // A flag is set when that line differs between Before and After. For CTS both a rise and a fall
  // count, a rise of RI sets Ring, and the last case changes DSR and DCD at once, so both flags
  // are set.
  const QList<TCase> cases = {
    {0, 0, false, false, false, false},
    {0, QSerialPort::ClearToSendSignal, true, false, false, false},
    {QSerialPort::ClearToSendSignal, 0, true, false, false, false},
    {QSerialPort::DataSetReadySignal, QSerialPort::DataSetReadySignal | QSerialPort::RingIndicatorSignal, false, false, true, false},
    {QSerialPort::DataCarrierDetectSignal, QSerialPort::DataSetReadySignal, false, true, false, true},
  };
  for (const TCase& c : cases) {
    const auto e = TModemLineEvents::Between(TModemLineState::FromPins(c.Before), TModemLineState::FromPins(c.After));
    EXPECT_EQ(e.Cts, c.Cts) << c.Before << "->" << c.After;
    EXPECT_EQ(e.Dsr, c.Dsr) << c.Before << "->" << c.After;
    EXPECT_EQ(e.Ring, c.Ring) << c.Before << "->" << c.After;
    EXPECT_EQ(e.Dcd, c.Dcd) << c.Before << "->" << c.After;
    // Any is true exactly when at least one of the four flags is set.
    EXPECT_EQ(e.Any(), c.Cts || c.Dsr || c.Ring || c.Dcd);
  }
  EXPECT_FALSE(TModemLineEvents::Between(none, none).Any());
}

TEST(ModemLines, PortOnAPseudoTerminal)
{
  TestSupport::TKeptTempDir dir;
  const QString port = dir.FilePath("port");
  QProcess socat;
  // socat links a pseudo-terminal pair: "port" is the end the component opens, "device" is the
  // other end.
  socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + port, "pty,raw,echo=0,link=" + dir.FilePath("device")});
  ASSERT_TRUE(socat.waitForStarted(5000));
  ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(port); }));
  // Maps port number 32 to the link in the port table, so SetCOMPort(32) resolves to the
  // pseudo-terminal.
  COMManager->SetPortPath(32, port);

  TSerPort lines;
  lines.SetCOMPort(32);
  ASSERT_EQ(lines.COMPort(), 32);
  int removed = 0;
  lines.SetOnCOMRemoved(TNotifyEvent::FromFunction([&](TObject*) { ++removed; }));
  ASSERT_TRUE(lines.OpenComm());
  EXPECT_TRUE(lines.Active());
  // A pseudo-terminal has no modem lines: every input reads as off, and
  // setting the outputs must not break anything.
  lines.SetOutDtr(true);
  lines.SetOutRts(true);
  lines.SetOutTxD(true);
  EXPECT_TRUE(lines.In_CTS());
  EXPECT_TRUE(lines.In_DSR());
  EXPECT_TRUE(lines.In_DCD());
  EXPECT_TRUE(lines.In_RI());

  // The port vanishes: closed and told.
  socat.terminate();
  socat.waitForFinished(5000);
  // A 100 ms poll lets the manager notice the vanished port within WaitFor. The interval and the
  // mapping are restored afterwards so later tests start from the usual table.
  COMManager->SetPollInterval(100);
  ASSERT_TRUE(WaitFor([&] { return removed == 1; }));
  EXPECT_FALSE(lines.Active());
  COMManager->SetPollInterval(1000);
  COMManager->SetPortPath(32, QString());
}

TEST(SerialSettingsDialog, TakesBackWhatWasChosen)
{
  TSerial serial;
  serial.SetBaudrate(9600);
  TSerStdDlg dlg;
  dlg.SetSerial(&serial);

  // Filled from the port.
  dlg.OnShow = [](TSerialSettingsDialog* d) {
    EXPECT_EQ(d->BaudrateComboBox->currentText(), "9600");
    EXPECT_EQ(d->DataBitsComboBox->currentText(), "8");
    EXPECT_EQ(d->FlowControlComboBox->currentIndex(), 0);
    d->BaudrateComboBox->setEditText("57600");
    // The expectations below tie these indices to their settings: data bits 3 gives db_7, parity 1
    // odd, stop bits 2 sb_2, and flow control 2 RTS/CTS.
    d->DataBitsComboBox->setCurrentIndex(3);
    d->ParityComboBox->setCurrentIndex(1);
    d->StopBitsComboBox->setCurrentIndex(2);
    d->FlowControlComboBox->setCurrentIndex(2);
    QTimer::singleShot(0, d, &QDialog::accept);
  };
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(serial.Baudrate(), 57600);
  EXPECT_EQ(serial.DataBits(), db_7);
  EXPECT_EQ(serial.ParityBit(), TParityBit::odd);
  EXPECT_TRUE(serial.ParityCheck());
  EXPECT_EQ(serial.StopBits(), sb_2);
  EXPECT_TRUE(serial.HandshakeRtsCts());
  EXPECT_FALSE(serial.HandshakeXOnXOff());

  // A rate outside the standard list leaves the rate as it was.
  dlg.OnShow = [](TSerialSettingsDialog* d) {
    // 1000 is not a standard rate, so the baud rate stays 57600, while flow control index 1
    // switches to XOn/XOff only.
    d->BaudrateComboBox->setEditText("1000");
    d->FlowControlComboBox->setCurrentIndex(1);
    QTimer::singleShot(0, d, &QDialog::accept);
  };
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(serial.Baudrate(), 57600);
  EXPECT_TRUE(serial.HandshakeXOnXOff());
  EXPECT_FALSE(serial.HandshakeRtsCts());

  // Cancelled: nothing changes.
  dlg.OnShow = [](TSerialSettingsDialog* d) {
    d->BaudrateComboBox->setEditText("300");
    // reject makes Execute return false, and the typed 300 is not taken over.
    QTimer::singleShot(0, d, &QDialog::reject);
  };
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(serial.Baudrate(), 57600);
}

} // namespace
