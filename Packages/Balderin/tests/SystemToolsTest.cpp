/*
 * Tests the system helpers against fixed inputs and, where it can, against the running machine. It
 * covers CPU names built from vendor, signature and brand index, a hex dump, generated tone
 * samples and speaker timing, battery state read from a temporary power-supply folder tree, and
 * shutdown requests sent over a private D-Bus bus to an in-process fake session manager. The power
 * tests point the code under test elsewhere through SetPowerSupplyFolder and SetSessionManagerBus,
 * and undo those settings at their end.
 */
#include "CPUTools.h"
#include "DebugTools.h"
#include "PowerManagementTools.h"
#include "Speaker.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

TEST(CPUTools, NamesAndFlags)
{
  // Each case pairs a vendor string, a processor signature and a brand index with the exact name
  // expected; for an unknown vendor the name is built from the signature's fields, as the last
  // case shows.
  struct {
    const char* vendor;
    quint32 signature;
    quint32 brand;
    const char* name;
  } cases[] = {
    {"GenuineIntel", 0x0433, 0, "Intel 80486 DX2"},
    {"GenuineIntel", 0x0480, 0, "Intel 80486 DX4"},
    {"GenuineIntel", 0x0513, 0, "Intel Pentium P5 B1-step mit FDIV-Fehler"},
    {"GenuineIntel", 0x0700, 0, "Intel Itanium (IA-64) 'Merced'"},
    {"GenuineIntel", 0x0F00 | 0x1000, 0, "Intel Itanium 2 (IA-64) 'McKinley'"},
    {"GenuineIntel", 0x0F00 | 0x2000, 0, "Intel new Intel Prozessor"},
    {"GenuineIntel", 0x000906EA, 0, "Intel Prozessor"}, // a newer processor the table does not know
    {"AuthenticAMD", 0x04E4, 0, "AMD 5x86"},
    {"AuthenticAMD", 0x00800F82, 0, "AMD Prozessor"},
    {"CentaurHauls", 0x0678, 0, "VIA Cyrix III 'Ezra'"},
    {"CentaurHauls", 0x0674, 0, "VIA Cyrix III 'Samuel II'"},
    {"NexGenDriven", 0x0540, 0, "NexGen Nx586"},
    {"Unbekannt123", 0x12345, 0, "extfam 12h fam 3h mod 4h step 5h "},
  };
  // The vendor and signature are streamed into the failure message so that a failing case can be
  // told apart.
  for (const auto& c : cases)
    EXPECT_EQ(GetCPUNameFor(c.vendor, c.signature, c.brand), QString::fromUtf8(c.name)) << c.vendor << c.signature;
  // Brand-index completions of the K8 generation.
  EXPECT_EQ(GetCPUNameFor("AuthenticAMD", 0x0F48, 0x10), "AMD Opteron 64 Model 2P 270");
  // Same signature as the line above; only the brand index changes the model text.
  EXPECT_EQ(GetCPUNameFor("AuthenticAMD", 0x0F48, 0x12), "AMD Opteron 64 Model 2P 274 HE");
  EXPECT_EQ(GetCPUNameFor("AuthenticAMD", 0x0F48, 0x0E), "AMD Opteron 64 Model MP 166");
  EXPECT_EQ(GetCPUNameFor("AuthenticAMD", 0x0F48, 0x08), "AMD Mobile Athlon 64 3000+");
  EXPECT_EQ(GetCPUNameFor("AuthenticAMD", 0x0F48, 0x21), "AMD Mobile Sempron 2500+");
  EXPECT_EQ(GetCPUNameFor("AuthenticAMD", 0x0F48, 0x01), "AMD Athlon 64 Engineer Sample");

  // The live checks come after InitCPUTools and run only on x86-64 builds.
  InitCPUTools();
#if defined(__x86_64__)
  // Every x86-64 processor has these.
  EXPECT_TRUE(CPUSupportsSSE2);
  EXPECT_TRUE(CPUFeatures[cfTimeStampCounter]);
  EXPECT_TRUE(CPUFeatures[cfLongModeCapable]);
  EXPECT_FALSE(GetCPUName().isEmpty());
  // Two reads in a row, and the second value must be larger than the first.
  const quint64 t0 = ReadTimeStampCounter();
  EXPECT_GT(ReadTimeStampCounter(), t0);
#endif
}

TEST(CPUTools, SpeedIsMeasuredNotRaised)
{
  // The elapsed-time bound shows that GetCPUSpeed spends at least 120 ms measuring rather than
  // returning at once.
  QElapsedTimer t;
  t.start();
  const qint64 hz = GetCPUSpeed();
  EXPECT_GE(t.elapsed(), 120);
  EXPECT_GT(hz, 100'000'000); // above 100 MHz, and no overflow above 2^31
}

TEST(DebugTools, HexDump)
{
  const unsigned char bytes[] = {0x00, 0xAB};
  // Each byte becomes two uppercase hex digits and a space, so two bytes give six characters; a
  // length of zero gives an empty string.
  EXPECT_EQ(CreateHexDump(bytes, 2), "00 AB ");
  EXPECT_EQ(CreateHexDump(bytes, 0), "");
  // Only checks that the call returns.
  OutputDebugStringEx("nichts");
}

TEST(Speaker, ToneAndSilence)
{
  // 440 Hz for 100 ms: 44 periods, 88 sign changes.
  const QByteArray pcm = MakeTonePcm(440, 100, 44100);
  // 44100 samples per second for 0.1 s gives 4410 samples of two bytes each.
  ASSERT_EQ(pcm.size(), 4410 * 2);
  int changes = 0;
  // Counts the sign changes between neighbouring little-endian 16-bit samples; the tolerance of 2
  // allows for where the wave starts and stops inside the buffer.
  for (int i = 1; i < 4410; ++i) {
    const qint16 a = qFromLittleEndian<qint16>(pcm.constData() + 2 * (i - 1));
    const qint16 b = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
    if ((a < 0) != (b < 0))
      ++changes;
  }
  EXPECT_NEAR(changes, 88, 2);
  // Below 19 Hz: silent, yet it lasts the duration; a real tone too.
  for (quint16 f : {10, 880}) {
    QElapsedTimer t;
    t.start();
    Sound(f, 60);
    // At least 55 ms for a 60 ms call leaves slack for timer granularity, and the 2000 ms bound
    // catches a call that hangs.
    EXPECT_GE(t.elapsed(), 55) << f;
    EXPECT_LT(t.elapsed(), 2000) << f;
  }
  NoSound();
}

namespace {
// Creates the parent folders as needed and writes the value with a trailing newline, so the
// readers under test must accept that newline. A failed open stops only this helper, not the
// calling test.
void Write(const QString& path, const QByteArray& value)
{
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(value + "\n");
}
} // namespace

TEST(PowerManagementTools, BatteryFromThePowerSupplyClass)
{
  TestSupport::TKeptTempDir tmp;
  const QString root = tmp.Path() + "/power_supply";
  // From here on the power functions read this folder, which does not exist yet.
  SetPowerSupplyFolder(root);

  // No folder: nothing known.
  EXPECT_EQ(GetPowerSource(), psUnknown);
  EXPECT_FALSE(SystemHasBattery());

  // A desktop: mains only.
  Write(root + "/AC/type", "Mains");
  Write(root + "/AC/online", "1");
  EXPECT_EQ(GetPowerSource(), psAC);
  EXPECT_FALSE(SystemHasBattery());
  // 128 is the flag value for a system without a battery.
  EXPECT_EQ(GetSystemPowerStatus().BatteryFlag, 128);

  // A laptop on battery, 80 %, 40 Wh of 50 Wh at 10 W.
  Write(root + "/AC/online", "0");
  Write(root + "/BAT0/type", "Battery");
  Write(root + "/BAT0/present", "1");
  Write(root + "/BAT0/status", "Discharging");
  Write(root + "/BAT0/capacity", "80");
  Write(root + "/BAT0/energy_now", "40000000");
  Write(root + "/BAT0/energy_full", "50000000");
  Write(root + "/BAT0/power_now", "10000000");
  Write(root + "/hidpp_battery_0/type", "Battery"); // a mouse: not the system's battery
  Write(root + "/hidpp_battery_0/scope", "Device");
  Write(root + "/hidpp_battery_0/capacity", "5");
  EXPECT_EQ(GetPowerSource(), psDC);
  EXPECT_TRUE(SystemHasBattery());
  EXPECT_EQ(BatteryPowerState(), bpsHigh);
  EXPECT_FALSE(IsBatteryCharging());
  // 40 Wh at 10 W lasts 4 h, which is 14400 s; the full 50 Wh lasts 5 h, which is 18000 s.
  EXPECT_EQ(RemainingAbsoluteBatteryLife(), 4 * 3600);
  EXPECT_EQ(GetFullBatteryLifeTime(), 5 * 3600);
  // 80 comes from BAT0, so the Device-scoped supply at 5 % was passed over.
  EXPECT_EQ(RemainingRelativeBatteryLife(), 80);

  // Charging at 20 %: low and charging, which is no single state.
  Write(root + "/AC/online", "1");
  Write(root + "/BAT0/status", "Charging");
  Write(root + "/BAT0/capacity", "20");
  EXPECT_EQ(GetPowerSource(), psAC);
  // 2 marks low and 8 marks charging; both bits are set, so the flag is 10.
  EXPECT_EQ(GetSystemPowerStatus().BatteryFlag, 2 | 8);
  EXPECT_EQ(BatteryPowerState(), bpsUnknown);
  EXPECT_TRUE(IsBatteryCharging());
  // While the battery charges there is no remaining time, and -1 is returned.
  EXPECT_EQ(RemainingAbsoluteBatteryLife(), -1);

  // 50 %: between low and high, still a battery.
  Write(root + "/BAT0/status", "Full");
  Write(root + "/BAT0/capacity", "50");
  EXPECT_TRUE(SystemHasBattery());
  EXPECT_EQ(BatteryPowerState(), bpsUnknown);

  // 9 combines the charging bit with another one, so it maps to no single state; 4 and 8 on their
  // own map to critical and charging.
  EXPECT_EQ(BatteryPowerStateOf(9), bpsUnknown);
  EXPECT_EQ(BatteryPowerStateOf(4), bpsCritical);
  EXPECT_EQ(BatteryPowerStateOf(8), bpsCharging);
  // Undoes the folder set at the start, so the temporary tree is not read after this test.
  SetPowerSupplyFolder(QString());
}

namespace {
// The session manager's power-off calls, answered on a private bus.
class TFakeLogin1 : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
  // The value CanPowerOff returns; the test switches it between calls.
  QString Answer = "no";
  // Atomic because PowerOff runs on the service thread while the test thread reads these.
  std::atomic<int> PowerOffCalls{0};
  std::atomic<bool> LastInteractive{false};
public slots:
  QString CanPowerOff() { return Answer; }
  void PowerOff(bool interactive)
  {
    LastInteractive = interactive;
    ++PowerOffCalls;
  }
};
} // namespace

TEST(PowerManagementTools, ShutDownAsksTheSessionManager)
{
  // A private message bus of our own, so that nothing reaches the real one.
  QProcess daemon;
  // --print-address=1 makes the daemon write its bus address to standard output, which the next
  // lines read.
  daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  ASSERT_TRUE(daemon.waitForStarted(5000));
  ASSERT_TRUE(daemon.waitForReadyRead(5000));
  const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());
  {
    QDBusConnection serviceBus = QDBusConnection::connectToBus(address, "fake-login1");
    ASSERT_TRUE(serviceBus.isConnected());
    QThread serviceThread;
    TFakeLogin1 fake;
    // The fake lives on its own thread with an event loop, so it can answer the calls that the
    // test thread makes and waits on.
    fake.moveToThread(&serviceThread);
    serviceThread.start();
    // ExportAllSlots publishes CanPowerOff and PowerOff under the interface name set by
    // Q_CLASSINFO.
    ASSERT_TRUE(serviceBus.registerObject("/org/freedesktop/login1", &fake, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus.registerService("org.freedesktop.login1"));

    QDBusConnection clientBus = QDBusConnection::connectToBus(address, "client");
    SetSessionManagerBus(clientBus);

    fake.Answer = "no";
    // With the answer "no", neither the check nor an unforced shutdown succeeds, and PowerOff is
    // not called.
    EXPECT_FALSE(CheckUserShutDownPrivilege());
    EXPECT_FALSE(ShutDownSystem(false));
    EXPECT_EQ(fake.PowerOffCalls, 0);
    EXPECT_TRUE(ShutDownSystem(true)); // forced: the session manager decides
    EXPECT_EQ(fake.PowerOffCalls, 1);

    // With the answer "challenge", the privilege can be set and an unforced shutdown goes through,
    // asking interactively.
    fake.Answer = "challenge";
    EXPECT_TRUE(SetUserShutDownPrivilege());
    EXPECT_TRUE(ShutDownSystem(false));
    EXPECT_EQ(fake.PowerOffCalls, 2);
    EXPECT_TRUE(fake.LastInteractive);

    // Teardown order: the code under test stops using the client bus, the service thread ends, and
    // the fake returns to this thread before it is destroyed at the end of the block.
    ResetSessionManagerBus();
    serviceThread.quit();
    serviceThread.wait();
    fake.moveToThread(QThread::currentThread());
    QDBusConnection::disconnectFromBus("client");
    QDBusConnection::disconnectFromBus("fake-login1");
  }
  // Without any session manager on the bus: no right, no shutdown.
  QDBusConnection empty = QDBusConnection::connectToBus(address, "empty");
  SetSessionManagerBus(empty);
  // With no service registered under the login1 name, even a forced shutdown fails.
  EXPECT_FALSE(CheckUserShutDownPrivilege());
  EXPECT_FALSE(ShutDownSystem(true));
  ResetSessionManagerBus();
  QDBusConnection::disconnectFromBus("empty");
  daemon.terminate();
  daemon.waitForFinished(5000);
}

#include "SystemToolsTest.moc"
