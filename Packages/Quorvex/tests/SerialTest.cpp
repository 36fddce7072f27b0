// Serial ports with socat pseudo-terminal pairs standing in for the device:
// one end is the port (entered in the port table), the other is the device.
#include "ComConnector.h"
#include "ComConnectorProperties.h"
#include "MemIniFile.h"
#include "Serial.h"
#include "SerialConfig.h"
#include "TestConnectors.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <gtest/gtest.h>

namespace {

// socat -d -d pty,raw,echo=0,link=<port> pty,raw,echo=0,link=<device>
class TPtyPair {
public:
  // Both link paths lie inside the test's directory and are fixed for the pair's lifetime.
  explicit TPtyPair(const QString& dir) : Port(dir + "/port"), Device(dir + "/device") {}
  ~TPtyPair() { Stop(); }
  // Returns false if socat does not start within 5 s, or if both links do not appear within
  // WaitFor.
  bool Start()
  {
    FProcess.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + Port, "pty,raw,echo=0,link=" + Device});
    if (!FProcess.waitForStarted(5000))
      return false;
    return WaitFor([&] { return QFileInfo::exists(Port) && QFileInfo::exists(Device); });
  }
  // Does nothing when socat is not running, so the destructor may call it after an explicit Stop.
  // Start can be called again afterwards to bring the port back.
  void Stop()
  {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.terminate(); // socat removes its links
      if (!FProcess.waitForFinished(5000))
        FProcess.kill();
    }
  }
  const QString Port;
  const QString Device;

private:
  QProcess FProcess;
};

// The device end, opened raw.
std::unique_ptr<QSerialPort> OpenDevice(const QString& path)
{
  // Returns null when the device end cannot be opened for reading and writing.
  auto d = std::make_unique<QSerialPort>(path);
  if (!d->open(QIODevice::ReadWrite))
    return nullptr;
  return d;
}

// The recording line-break protocol lets the tests read received lines through LinesOf.
std::unique_ptr<TComConnector> MakeComConnector(int port)
{
  auto c = std::make_unique<TComConnector>();
  auto* props = static_cast<TComConnectorProperties*>(c->Properties());
  props->SetPortNumber(port);
  props->SetProtocolClass(TRecordingLineBreakProtocol::StaticClass());
  return c;
}

TRecordingLineBreakProtocol* LinesOf(TConnector& c)
{
  // Returns null while there is no connection 0, for example while the port is absent, or when its
  // protocol is of another class.
  return c.GetConnection(0) ? dynamic_cast<TRecordingLineBreakProtocol*>(c.GetConnection(0)->Protocol()) : nullptr;
}

class SerialPortTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_NE(COMManager, nullptr);
    // A 100 ms poll makes vanishing and returning ports show up quickly.
    COMManager->SetPollInterval(100);
  }
  void TearDown() override
  {
    // Clears every port number mapped through Map and restores the 1000 ms poll, so no mapping
    // outlives its test.
    for (int p : FMapped)
      COMManager->SetPortPath(p, QString());
    COMManager->SetPollInterval(1000);
  }
  void Map(int port, const QString& path)
  {
    FMapped.append(port);
    COMManager->SetPortPath(port, path);
  }
  TestSupport::TKeptTempDir FDir;
  QList<int> FMapped;
};

TEST_F(SerialPortTest, SettingsAreAppliedToThePort)
{
  TPtyPair pty(FDir.Path());
  ASSERT_TRUE(pty.Start());
  Map(25, pty.Port);
  ASSERT_TRUE(COMManager->PortExists(25));
  // The mapped port is listed under the name "COM25".
  EXPECT_TRUE(COMManager->Ports().contains("COM25"));

  auto c = MakeComConnector(25);
  auto* props = static_cast<TComConnectorProperties*>(c->Properties());
  // Linux pseudo-terminals keep 8 data bits without parity whatever is
  // asked, so only the other settings can be seen on one.
  props->SetBaudRate(19200);
  props->SetStopBits(sb_2);
  props->SetRTSHandshake(true);
  c->Open();
  ASSERT_EQ(c->State(), csConnected);
  ASSERT_EQ(c->GetConnectionCount(), 1);

  QProcess stty;
  // stty -a on the port end prints the settings actually applied. The tokens carry a leading space
  // so that " cstopb" cannot match inside " -cstopb".
  stty.start("stty", {"-F", pty.Port, "-a"});
  ASSERT_TRUE(stty.waitForFinished(5000));
  const QString settings = QString::fromLocal8Bit(stty.readAllStandardOutput());
  for (const char* expected : {"speed 19200 baud", " cs8", " cstopb", " crtscts", " -ixon"})
    EXPECT_TRUE(settings.contains(QLatin1String(expected))) << expected << " missing in " << settings.toStdString();

  c->Close();
  // Plain 8N1 after changing the settings and opening again.
  props->SetBaudRate(115200);
  props->SetStopBits(sb_1);
  props->SetRTSHandshake(false);
  // The XOn handshake shows up as both ixon and ixoff.
  props->SetXOnHandshake(true);
  c->Open();
  ASSERT_EQ(c->State(), csConnected);
  stty.start("stty", {"-F", pty.Port, "-a"});
  ASSERT_TRUE(stty.waitForFinished(5000));
  const QString plain = QString::fromLocal8Bit(stty.readAllStandardOutput());
  for (const char* expected : {"speed 115200 baud", " -cstopb", " -crtscts", " ixon", " ixoff"})
    EXPECT_TRUE(plain.contains(QLatin1String(expected))) << expected << " missing in " << plain.toStdString();
}

TEST_F(SerialPortTest, LinesInBothDirectionsWithCrAndLfInSeparateReads)
{
  TPtyPair pty(FDir.Path());
  ASSERT_TRUE(pty.Start());
  Map(26, pty.Port);
  auto c = MakeComConnector(26);
  c->Open();
  ASSERT_EQ(c->State(), csConnected);
  auto device = OpenDevice(pty.Device);
  ASSERT_NE(device, nullptr);

  auto* lines = LinesOf(*c);
  ASSERT_NE(lines, nullptr);
  // The CR arrives alone and already ends the first line. The next read's leading LF belongs to
  // that CR and adds no empty line.
  device->write("00:01:23.45\r");
  device->flush();
  ASSERT_TRUE(WaitFor([&] { return lines->Lines.size() == 1; }));
  device->write("\nZiel 2\r\n");
  device->flush();
  ASSERT_TRUE(WaitFor([&] { return lines->Lines.size() == 2; }));
  EXPECT_EQ(lines->Lines, (QList<QByteArray>{"00:01:23.45", "Ziel 2"}));

  // Broadcast frames the string with CR LF, so 7 bytes are awaited, collected over as many reads
  // as it takes.
  c->Broadcast(QStringLiteral("START"));
  QByteArray got;
  ASSERT_TRUE(WaitFor([&] {
    got += device->readAll();
    return got.size() >= 7;
  }));
  EXPECT_EQ(got, "START\r\n");
}

TEST_F(SerialPortTest, VanishingPortIsShownAndReopenedWhenItReturns)
{
  TPtyPair pty(FDir.Path());
  ASSERT_TRUE(pty.Start());
  Map(27, pty.Port);
  auto c = MakeComConnector(27);
  QList<TConnectorState> states;
  // Records the state at each notification. The expected list has exactly connected, disconnected,
  // connected, with no repeats and no csDisabled in between.
  auto listener = TNotifyEvent::FromFunction([&](TObject*) { states.append(c->State()); });
  c->StateListeners().RegisterListener(listener);
  c->Open();
  ASSERT_EQ(c->State(), csConnected);

  // Stopping socat removes the links. The connector stays Active with no connection and waits for
  // the port.
  pty.Stop(); // the adapter is unplugged
  ASSERT_TRUE(WaitFor([&] { return c->State() == csDisconnected; }));
  EXPECT_EQ(c->GetConnectionCount(), 0);
  EXPECT_TRUE(c->Active());
  EXPECT_FALSE(COMManager->PortExists(27));
  c->Broadcast(QByteArray("lost")); // nothing to send through, nothing breaks

  ASSERT_TRUE(pty.Start()); // and plugged in again
  ASSERT_TRUE(WaitFor([&] { return c->State() == csConnected; }));
  EXPECT_EQ(c->GetConnectionCount(), 1);
  auto device = OpenDevice(pty.Device);
  ASSERT_NE(device, nullptr);
  device->write("wieder\r\n");
  device->flush();
  // LinesOf is checked for null first, because the connection is recreated on reconnecting.
  ASSERT_TRUE(WaitFor([&] { return LinesOf(*c) && LinesOf(*c)->Lines.size() == 1; }));
  EXPECT_EQ(states, (QList<TConnectorState>{csConnected, csDisconnected, csConnected}));
  c->StateListeners().UnRegisterListener(listener);
}

TEST_F(SerialPortTest, PortNotPresentYetIsWaitedFor)
{
  TPtyPair pty(FDir.Path());
  // socat is not started yet, so the mapped path does not exist when Open runs. The connector is
  // active but disconnected until the port appears.
  Map(28, pty.Port);
  auto c = MakeComConnector(28);
  c->Open();
  EXPECT_TRUE(c->Active());
  EXPECT_EQ(c->State(), csDisconnected);
  EXPECT_EQ(c->GetConnectionCount(), 0);
  ASSERT_TRUE(pty.Start());
  ASSERT_TRUE(WaitFor([&] { return c->State() == csConnected; }));
  c->Close();
  EXPECT_EQ(c->State(), csDisabled);
}

TEST_F(SerialPortTest, ListedPortThatCannotBeOpenedIsDisabled)
{
  // A path that exists but cannot be set up as a port makes Open give up and disable the connector
  // instead of waiting.
  Map(29, "/dev/null"); // exists, but is no terminal
  auto c = MakeComConnector(29);
  c->Open();
  EXPECT_FALSE(c->Active());
  EXPECT_EQ(c->State(), csDisabled);
  // 4 data bits cannot be set on this system.
  TPtyPair pty(FDir.Path());
  ASSERT_TRUE(pty.Start());
  Map(30, pty.Port);
  auto four = MakeComConnector(30);
  // Asking for 4 data bits makes the open fail, which also leaves the connector disabled.
  static_cast<TComConnectorProperties*>(four->Properties())->SetDataBits(db_4);
  four->Open();
  EXPECT_EQ(four->State(), csDisabled);
}

TEST(SerialSettings, KeysParityStopAndDataBits)
{
  TMemIniFile ini;
  // "EVEN" is not recognised, so parity stays none. "1,5" gives sb_15, and the keys not written
  // fall back to 8 data bits, port 1 and 9600 baud.
  ini.WriteString("S", "Parity", "EVEN");
  ini.WriteString("S", "Stop", "1,5");
  TComConnectorProperties props;
  props.LoadFromIniSection(ini, "S");
  EXPECT_EQ(props.ParityBit(), TParityBit::none); // the names are case sensitive
  EXPECT_EQ(props.StopBits(), sb_15);
  EXPECT_EQ(props.DataBits(), db_8);
  EXPECT_EQ(props.PortNumber(), 1);
  EXPECT_EQ(props.BaudRate(), 9600);

  props.SetParityBit(TParityBit::mark);
  props.SetDataBits(db_7);
  TMemIniFile out;
  props.SaveToIniSection(out, "S");
  // The shared keys come first, then the serial keys in this order.
  EXPECT_EQ(out.ReadSection("S"),
            (QStringList{"Name", "Protocol", "Port", "Baudrate", "Parity", "Stop", "RTS", "DTR", "XOnXOff", "DataBits"}));
  EXPECT_EQ(out.ReadString("S", "Parity", ""), "mark");
  EXPECT_EQ(out.ReadString("S", "Stop", ""), "1,5");
  // Data bits survive a copy, which goes through the settings text.
  TComConnectorProperties copy;
  // Assign goes through the settings text, so data bits and parity must survive that text.
  copy.Assign(&props);
  EXPECT_EQ(copy.DataBits(), db_7);
  EXPECT_EQ(copy.ParityBit(), TParityBit::mark);
}

TEST(SerialSettings, PortValueClamps)
{
  TSerial s;
  // Rates are snapped to the supported list: 56000 becomes 56195, anything below 50 becomes 50,
  // anything above 921600 becomes 921600, and listed rates stay unchanged.
  const QList<QPair<int, int>> rates = {{56000, 56195}, {115200, 115200}, {9600, 9600}, {0, 50}, {49, 50}, {1000000, 921600}, {50, 50}, {921600, 921600}};
  for (const auto& [in, out] : rates) {
    s.SetBaudrate(in);
    EXPECT_EQ(s.Baudrate(), out) << in;
  }
  // The receive buffer has a floor of 4096, and the XOff limit follows it. The XOn limit is kept
  // below the XOff limit, so 5000 becomes 4095.
  s.SetBufSizeRec(1000);
  EXPECT_EQ(s.BufSizeRec(), 4096);
  EXPECT_EQ(s.XOffLimit(), 4096);
  EXPECT_LT(s.XOnLimit(), s.XOffLimit());
  s.SetXOnLimit(5000);
  EXPECT_EQ(s.XOnLimit(), 4095);
  // DataSize is clamped into 0..4096, and a negative receive timeout becomes 0.
  s.SetDataSize(-3);
  EXPECT_EQ(s.DataSize(), 0);
  s.SetDataSize(1 << 20);
  EXPECT_EQ(s.DataSize(), 4096);
  s.SetRecTimeOut(-1);
  EXPECT_EQ(s.RecTimeOut(), 0);
  s.SetParityBit(TParityBit::odd);
  EXPECT_TRUE(s.ParityCheck());
  // Closed: the data access does nothing.
  EXPECT_EQ(s.SendText("x"), 0);
  EXPECT_TRUE(s.ReadText().isEmpty());
  EXPECT_FALSE(s.GetCanTransmitt());
  EXPECT_FALSE(s.Purge(true, true, true, true));
}

TEST(SerialSettings, SettingsTextWithChecksum)
{
  // A valid record for port 1 gives a 95-character text with the asserted prefix, and reading it
  // back yields an equal record.
  TSerialConfig defaults;
  defaults.Valid = true;
  defaults.COMPort = 1;
  const QString text = SerialConfigText::ConfigToStr(defaults);
  ASSERT_EQ(text.size(), 95);
  EXPECT_TRUE(text.startsWith("QSV1001009600")) << text.toStdString();
  EXPECT_EQ(SerialConfigText::StrToConfig(text, TSerialConfig{}), defaults);

  // One digit changed without fixing the checksum.
  QString broken = text;
  // Swapping between '9' and '8' always changes that character, so the stored checksum no longer
  // matches.
  broken[9] = broken[9] == u'9' ? u'8' : u'9';
  EXPECT_FALSE(SerialConfigText::StrToConfig(broken, TSerialConfig{}).Valid);
  // A text that is too short is invalid, and an invalid record produces an empty text.
  EXPECT_FALSE(SerialConfigText::StrToConfig("QSV1", TSerialConfig{}).Valid);
  EXPECT_TRUE(SerialConfigText::ConfigToStr(TSerialConfig{}).isEmpty()); // invalid record

  // A full round trip through a port's settings, clamps applied on the way back.
  TSerial port;
  port.SetBaudrate(38400);
  port.SetParityBit(TParityBit::space);
  port.SetStopBits(sb_2);
  port.SetDataBits(db_7);
  port.SetHandshakeXOnXOff(true);
  port.SetEventChar(10);
  port.SetTrmTimeOut(1234567);
  // Text written from one port's settings is read by another port and applied through SetConfig,
  // which clamps values on the way.
  const QString portText = port.ConfigToStr(port.GetConfig());
  TSerial other;
  const TSerialConfig read = other.StrToConfig(portText);
  ASSERT_TRUE(read.Valid);
  other.SetConfig(read);
  EXPECT_EQ(other.Baudrate(), 38400);
  EXPECT_EQ(other.ParityBit(), TParityBit::space);
  EXPECT_EQ(other.StopBits(), sb_2);
  EXPECT_EQ(other.DataBits(), db_7);
  EXPECT_TRUE(other.HandshakeXOnXOff());
  EXPECT_EQ(other.EventChar(), 10);
  EXPECT_EQ(other.TrmTimeOut(), 1234567);
  // Out-of-range fields make the text invalid even with a right checksum.
  TSerialConfig bad = defaults;
  // A baud rate of 30 is out of range. The text still carries a correct checksum, yet StrToConfig
  // rejects it.
  bad.Baudrate = 30;
  EXPECT_FALSE(SerialConfigText::StrToConfig(SerialConfigText::ConfigToStr(bad), TSerialConfig{}).Valid);
}

} // namespace
