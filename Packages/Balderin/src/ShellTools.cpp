/*
 * Maps the folder identifiers to Qt's standard locations.
 */
#include "ShellTools.h"

#include <QStandardPaths>

QString GetSpecialFolderPath(int csidl)
{
  switch (csidl) {
  case CSIDL_PERSONAL:
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  case CSIDL_DESKTOPDIRECTORY:
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  case CSIDL_APPDATA:
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  case CSIDL_LOCAL_APPDATA:
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  case CSIDL_COMMON_APPDATA: {
    // The first entry is the user's writable folder, so the last of several is taken as the shared
    // one; when the user's folder is the only entry, there is none.
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    return dirs.size() > 1 ? dirs.last() : QString();
  }
  default:
    return {};
  }
}
