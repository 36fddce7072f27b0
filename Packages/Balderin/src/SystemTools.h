#pragma once
// Small queries of the system: host names and addresses, the user, mouse,
// screen and file-type icons.
#include <QIcon>
#include <QString>

enum TSHIconSize { isSmall, isLarge, isShellSize };

// Set when the foundation tools start (InitSystemTools, run by the package
// init): lines scrolled per wheel notch, and the temporary folder with a
// trailing "/". TempDir is cleared when they end.
extern int MouseWheelLines;
extern QString TempDir;
void InitSystemTools();
void FiniSystemTools();

QString GetLocalHostName();
// The first IPv4 address of this machine that is not a loopback address
// (the loopback address when there is none), as dotted text; empty when the
// machine has no IPv4 address. No name lookup goes onto the network for it.
QString GetLocalHostIP();
// The first IPv4 address of Name as dotted text; empty when it cannot be resolved.
QString HostNameToIP(const QString& name);
// The login name of the current user; "Fehler: " and the reason when unknown.
QString GetCurrentUserName();
// The number of buttons of the primary pointing device (3 when it does not tell).
int GetMouseButtonCount();
// Always "?".
QString GetProcessorType();
// The square root of (width² + height²) / vertical dots per inch of the
// primary screen (pixels); 0 without a screen. Kept as it always computed.
double GetScreenDiagonal();
// The icon of the file type of FileName (the file need not exist) in the
// given size.
QIcon GetFileTypeIcon(const QString& fileName, TSHIconSize size);
// The German text of a battery flag: 1 "hoch", 2 "gering", 4 "kritisch",
// 8 "beim Aufladen", 128 "keine Systembatterie", 255 "unbekannt", else
// "invalid Flag (<n>)".
QString GetBatteryFlagStr(quint8 flag);
