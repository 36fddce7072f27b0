#pragma once
// Special folders of the user and the system.
#include <QString>

// Folder identifiers, with the values the settings of earlier installations use.
enum : int {
  CSIDL_PERSONAL = 0x0005,         // documents
  CSIDL_DESKTOPDIRECTORY = 0x0010,
  CSIDL_APPDATA = 0x001A,          // per-user application data (roaming): the configuration folder
  CSIDL_LOCAL_APPDATA = 0x001C,    // per-user data that stays on this machine
  CSIDL_COMMON_APPDATA = 0x0023,   // data shared by all users
};

// The current path of the special folder, without trailing delimiter; empty
// when the folder is unknown.
QString GetSpecialFolderPath(int csidl);
