/*
 * Answers questions about the host and the desktop: host name and IPv4 addresses, current user,
 * pointer and screen properties, file-type icons and battery status text. InitSystemTools fills
 * the two globals; until it runs they hold 3 and an empty string. FiniSystemTools empties the
 * folder again. The GUI queries first check for a GUI application object and fall back to defaults
 * without one.
 */
#include "SystemTools.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QMimeDatabase>
#include <QNetworkInterface>
#include <QPointingDevice>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <cmath>
#include <pwd.h>
#include <unistd.h>

int MouseWheelLines = 3;
QString TempDir;

void InitSystemTools()
{
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    MouseWheelLines = QGuiApplication::styleHints()->wheelScrollLines();
  TempDir = QDir::tempPath();
  // The folder always ends in a slash, so file names can be appended directly.
  if (!TempDir.endsWith(u'/'))
    TempDir += u'/';
}

void FiniSystemTools()
{
  TempDir.clear();
}

QString GetLocalHostName()
{
  return QHostInfo::localHostName();
}

QString GetLocalHostIP()
{
  QString loopback;
  for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
    if (a.protocol() != QAbstractSocket::IPv4Protocol)
      continue;
    if (a.isLoopback()) {
      if (loopback.isEmpty())
        loopback = a.toString();
      continue;
    }
    // Returns the first non-loopback IPv4 address in enumeration order. A loopback address is used
    // only if no other exists, and the result is empty if there is no IPv4 address at all.
    return a.toString();
  }
  return loopback;
}

QString HostNameToIP(const QString& name)
{
  QHostAddress literal;
  // An address literal is returned as given without a lookup; an IPv6 literal gives the empty
  // string.
  if (literal.setAddress(name))
    return literal.protocol() == QAbstractSocket::IPv4Protocol ? literal.toString() : QString();
  // A name lookup blocks until it completes; only the first IPv4 result is used.
  const QHostInfo info = QHostInfo::fromName(name);
  for (const QHostAddress& a : info.addresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol)
      return a.toString();
  return {};
}

QString GetCurrentUserName()
{
  // errno is cleared so that the message below reflects only this lookup. The USER variable is the
  // fallback.
  errno = 0;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
    return QString::fromLocal8Bit(pw->pw_name);
  const QString env = qEnvironmentVariable("USER");
  if (!env.isEmpty())
    return env;
  return QStringLiteral("Fehler: ") +
         (errno ? QString::fromLocal8Bit(strerror(errno)) : QStringLiteral("Benutzer unbekannt"));
}

int GetMouseButtonCount()
{
  const QPointingDevice* d = QPointingDevice::primaryPointingDevice();
  // When the device or its button count is unknown, three buttons are assumed.
  return d && d->buttonCount() > 0 ? d->buttonCount() : 3;
}

QString GetProcessorType()
{
  return QStringLiteral("?");
}

double GetScreenDiagonal()
{
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return 0;
  const QScreen* s = QGuiApplication::primaryScreen();
  if (!s || s->logicalDotsPerInchY() <= 0)
    return 0;
  // The size is converted to physical pixels before the diagonal is computed.
  const QSize px = s->size() * s->devicePixelRatio();
  // The root is taken after the division, as it always was.
  return std::sqrt((double(px.width()) * px.width() + double(px.height()) * px.height()) / s->logicalDotsPerInchY());
}

QIcon GetFileTypeIcon(const QString& fileName, TSHIconSize size)
{
  // The type is chosen from the file name's extension only; the file is not read.
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(mime.iconName());
  if (icon.isNull())
    icon = QIcon::fromTheme(mime.genericIconName());
  if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
    icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  // Without a QApplication the theme icon is returned unsized.
  if (icon.isNull() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
    return icon;
  const int extent = size == isSmall ? QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize)
                                     : QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
  QIcon sized;
  // The icon is rendered once at the style's small or large icon size and wrapped as a
  // single-pixmap icon.
  sized.addPixmap(icon.pixmap(extent, extent));
  return sized;
}

QString GetBatteryFlagStr(quint8 flag)
{
  // Only these single values have names; combined flags such as 9 give "invalid Flag (9)".
  switch (flag) {
  case 1:
    return QStringLiteral("hoch");
  case 2:
    return QStringLiteral("gering");
  case 4:
    return QStringLiteral("kritisch");
  case 8:
    return QStringLiteral("beim Aufladen");
  case 128:
    return QStringLiteral("keine Systembatterie");
  case 255:
    return QStringLiteral("unbekannt");
  default:
    return QStringLiteral("invalid Flag (%1)").arg(flag);
  }
}
