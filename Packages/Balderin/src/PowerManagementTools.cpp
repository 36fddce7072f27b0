/*
 * Reads battery and mains state from the kernel's power-supply folders, and asks systemd-logind
 * over D-Bus whether and how to power off. The folder and bus overrides are function-local statics
 * guarded by one mutex; getters copy them under the lock and then work outside it. Every public
 * query calls GetSystemPowerStatus again, so each answer comes from a new scan, and each shutdown
 * call builds its own login1 interface.
 */
#include "PowerManagementTools.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

QMutex Lock;
QString& SupplyFolder()
{
  static QString folder;
  return folder;
}
std::optional<QDBusConnection>& Bus()
{
  static std::optional<QDBusConnection> bus;
  return bus;
}

QString ReadValue(const QString& dir, const char* name)
{
  // Each supply attribute is a small file named after it; a file that cannot be opened gives an
  // empty text.
  QFile f(dir + u'/' + QLatin1String(name));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(f.readAll()).trimmed();
}

qint64 ReadNumber(const QString& dir, const char* name, qint64 fallback = -1)
{
  // Missing or non-numeric text gives Fallback, so each caller chooses what an absent attribute
  // means ("present" defaults to 1, "online" to 0).
  bool ok = false;
  const qint64 v = ReadValue(dir, name).toLongLong(&ok);
  return ok ? v : fallback;
}

QDBusConnection SessionManagerBus()
{
  QMutexLocker lock(&Lock);
  return Bus() ? *Bus() : QDBusConnection::systemBus();
}

std::unique_ptr<QDBusInterface> Login1()
{
  auto i = std::make_unique<QDBusInterface>(QStringLiteral("org.freedesktop.login1"),
                                            QStringLiteral("/org/freedesktop/login1"),
                                            QStringLiteral("org.freedesktop.login1.Manager"), SessionManagerBus());
  i->setTimeout(5000);
  return i;
}

} // namespace

void SetPowerSupplyFolder(const QString& folder)
{
  QMutexLocker lock(&Lock);
  SupplyFolder() = folder;
}

void SetSessionManagerBus(const QDBusConnection& bus)
{
  QMutexLocker lock(&Lock);
  Bus() = bus;
}

void ResetSessionManagerBus()
{
  QMutexLocker lock(&Lock);
  Bus().reset();
}

TSystemPowerStatus GetSystemPowerStatus()
{
  QString root;
  {
    QMutexLocker lock(&Lock);
    root = SupplyFolder().isEmpty() ? QStringLiteral("/sys/class/power_supply") : SupplyFolder();
  }
  TSystemPowerStatus st;
  bool sawMains = false, mainsOnline = false;
  qint64 now = 0, full = 0, rate = 0;
  int capacitySum = 0, batteries = 0;
  bool charging = false, discharging = false;
  const QDir dir(root);
  if (!dir.exists())
    return st;
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
    const QString d = dir.filePath(name);
    const QString type = ReadValue(d, "type");
    if (type == QStringLiteral("Mains") || type == QStringLiteral("USB")) {
      sawMains = true;
      mainsOnline = mainsOnline || ReadNumber(d, "online", 0) == 1;
    } else if (type == QStringLiteral("Battery")) {
      if (ReadNumber(d, "present", 1) == 0 || ReadValue(d, "scope") == QStringLiteral("Device"))
        continue; // an empty bay, or the battery of a mouse
      ++batteries;
      const QString status = ReadValue(d, "status");
      charging = charging || status == QStringLiteral("Charging");
      discharging = discharging || status == QStringLiteral("Discharging");
      const qint64 cap = ReadNumber(d, "capacity");
      // energy in µWh with power in µW, or charge in µAh with current in µA.
      qint64 n = ReadNumber(d, "energy_now"), f = ReadNumber(d, "energy_full"), r = ReadNumber(d, "power_now");
      // Falls back to the charge attributes when energy_now is missing or energy_full is not
      // positive; n, f and r then all come from the charge set.
      if (n < 0 || f <= 0) {
        n = ReadNumber(d, "charge_now");
        f = ReadNumber(d, "charge_full");
        r = ReadNumber(d, "current_now");
      }
      if (n >= 0)
        now += n;
      if (f > 0)
        full += f;
      if (r > 0)
        rate += r;
      // The kernel's own percentage is preferred; otherwise it is derived from now and full, e.g.
      // n 25 and f 40 give lround(62.5) = 63.
      if (cap >= 0)
        capacitySum += int(cap);
      else if (n >= 0 && f > 0)
        capacitySum += int(std::lround(100.0 * double(n) / double(f)));
    }
  }
  if (batteries == 0) {
    // With no counted battery, an empty folder means unknown (255) and a folder with entries means
    // no battery (128); with no mains entry, 128 is taken as mains power (1).
    st.BatteryFlag = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System).isEmpty() ? 255 : 128;
    st.ACLineStatus = sawMains ? (mainsOnline ? 1 : 0) : (st.BatteryFlag == 128 ? 1 : 255);
    return st;
  }
  // The batteries' average percentage, e.g. 80 and 40 give 60, which lies between the bands below
  // and gets flag 0.
  st.BatteryLifePercent = std::clamp(capacitySum / batteries, 0, 100);
  // Between low and high the level has no bit of its own (0).
  if (st.BatteryLifePercent > 66)
    st.BatteryFlag = 1;
  else if (st.BatteryLifePercent < 5)
    st.BatteryFlag = 4;
  else if (st.BatteryLifePercent < 33)
    st.BatteryFlag = 2;
  else
    st.BatteryFlag = 0;
  if (charging)
    st.BatteryFlag |= 8;
  // With no mains entry, a discharging battery implies battery power (0); otherwise the line is
  // unknown.
  st.ACLineStatus = sawMains ? (mainsOnline ? 1 : 0) : (discharging ? 0 : 255);
  if (discharging && rate > 0) {
    // Amount over rate is hours, times 3600 gives seconds: 30,000,000 µWh at 10,000,000 µW gives
    // 10800.
    st.BatteryLifeTime = int(std::lround(double(now) / double(rate) * 3600));
    st.BatteryFullLifeTime = full > 0 ? int(std::lround(double(full) / double(rate) * 3600)) : -1;
  }
  return st;
}

TPowerSource GetPowerSource()
{
  switch (GetSystemPowerStatus().ACLineStatus) {
  case 1:
    return psAC;
  case 0:
    return psDC;
  default:
    return psUnknown;
  }
}

bool SystemHasBattery()
{
  const int flag = GetSystemPowerStatus().BatteryFlag;
  return flag != 128 && flag != 255;
}

TBatteryPowerState BatteryPowerStateOf(int batteryFlag)
{
  switch (batteryFlag) {
  case 1:
    return bpsHigh;
  case 2:
    return bpsLow;
  case 4:
    return bpsCritical;
  case 8:
    return bpsCharging;
  default:
    return bpsUnknown;
  }
}

TBatteryPowerState BatteryPowerState()
{
  return BatteryPowerStateOf(GetSystemPowerStatus().BatteryFlag);
}

bool IsBatteryCharging()
{
  const int flag = GetSystemPowerStatus().BatteryFlag;
  // 255 has bit 8 set, so the unknown flag is excluded first; 10 (low and charging) counts as
  // charging.
  return flag != 255 && (flag & 8);
}

int RemainingAbsoluteBatteryLife()
{
  return GetSystemPowerStatus().BatteryLifeTime;
}

int GetFullBatteryLifeTime()
{
  return GetSystemPowerStatus().BatteryFullLifeTime;
}

int RemainingRelativeBatteryLife()
{
  const TSystemPowerStatus st = GetSystemPowerStatus();
  // A computed percentage is clamped to 0..100, so only the 255 default falls through to the
  // life-time ratio.
  if (st.BatteryLifePercent <= 100)
    return st.BatteryLifePercent;
  if (st.BatteryFullLifeTime < 1)
    return -1;
  return int(std::lround(double(st.BatteryLifeTime) / st.BatteryFullLifeTime * 100));
}

bool CheckUserShutDownPrivilege()
{
  auto login1 = Login1();
  if (!login1->isValid())
    return false;
  const QDBusReply<QString> reply = login1->call(QStringLiteral("CanPowerOff"));
  // "challenge" counts as allowed because the interactive PowerOff call can ask for
  // authentication; any other answer or a failed call gives false.
  return reply.isValid() && (reply.value() == QStringLiteral("yes") || reply.value() == QStringLiteral("challenge"));
}

bool SetUserShutDownPrivilege()
{
  return CheckUserShutDownPrivilege();
}

bool ShutDownSystem(bool force)
{
  // Force skips only the privilege check; an invalid login1 interface still returns false.
  if (!CheckUserShutDownPrivilege() && !force)
    return false;
  auto login1 = Login1();
  if (!login1->isValid())
    return false;
  // Interactive: the session manager may ask for authentication.
  const QDBusMessage reply = login1->call(QStringLiteral("PowerOff"), true);
  // Only a method reply counts as accepted; an error reply or a timeout gives false.
  return reply.type() == QDBusMessage::ReplyMessage;
}
