#pragma once
// Power source, battery and system shutdown.
//
// The battery state comes from the kernel's power-supply class
// (/sys/class/power_supply), turned into the battery flags the callers know:
// 1 high, 2 low, 4 critical, 8 charging (added to the level), 128 no
// battery, 255 unknown. Shutdown goes through the session manager
// (systemd-logind on the system bus).
#include <QString>

class QDBusConnection;

enum TPowerSource { psUnknown, psAC, psDC };
enum TBatteryPowerState { bpsUnknown, bpsHigh, bpsLow, bpsCritical, bpsCharging };

inline const QString sBatteryPowerMode = QStringLiteral("Akkubetrieb");
inline const QString sNoBatteryPowerMode = QStringLiteral("Netzbetrieb");

// What the power-supply class tells, in the terms of the battery flags.
struct TSystemPowerStatus {
  int ACLineStatus = 255;       // 0 battery, 1 mains, 255 unknown
  int BatteryFlag = 255;
  int BatteryLifePercent = 255; // 255 unknown
  int BatteryLifeTime = -1;     // seconds left, -1 unknown
  int BatteryFullLifeTime = -1; // seconds a full battery lasts, -1 unknown
};
TSystemPowerStatus GetSystemPowerStatus();

TPowerSource GetPowerSource();
bool SystemHasBattery();
// Flag exactly 1, 2, 4 or 8; anything else (also a combination) is unknown.
TBatteryPowerState BatteryPowerState();
TBatteryPowerState BatteryPowerStateOf(int batteryFlag);
bool IsBatteryCharging();
int RemainingAbsoluteBatteryLife();
int GetFullBatteryLifeTime();
// The percentage; computed from the life times when the system gives none.
int RemainingRelativeBatteryLife();

// True when the session manager lets this user power the machine off
// (at once or after asking for authentication).
bool CheckUserShutDownPrivilege();
// Nothing to switch on here: the same answer as CheckUserShutDownPrivilege.
bool SetUserShutDownPrivilege();
// Asks the session manager to power off. Without the right and without
// Force nothing happens (False); with Force the request is made anyway and
// the session manager decides. True when the request was accepted.
bool ShutDownSystem(bool force);

// Where the power supplies and the session manager are found (tests point
// them at their own folder and bus). Empty folder: /sys/class/power_supply.
void SetPowerSupplyFolder(const QString& folder);
void SetSessionManagerBus(const QDBusConnection& bus);
void ResetSessionManagerBus();
