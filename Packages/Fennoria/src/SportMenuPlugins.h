#pragma once
// The menu commands that the application core registers itself: the event
// list (the window class named by the sport descriptor) and, in expert mode,
// the message log.
#include "SportFormSingletonMenuItemPlugin.h"

class TSportEventSelectMenuItemPlugin : public TSportFormSingletonMenuItemPlugin {
  MV_CLASS(TSportEventSelectMenuItemPlugin, TSportFormSingletonMenuItemPlugin)
public:
  static QString Caption() { return QStringLiteral("Veranstaltungen"); }
  static QString AnchorName();
  static int GetSortOrder() { return 1; }
  // The class registered under the sport descriptor's event-list class name;
  // raises EClassError when none is registered.
  static const TClass* FormClassType();
};

class TSportEventLogMenuItemPlugin : public TSportFormSingletonMenuItemPlugin {
  MV_CLASS(TSportEventLogMenuItemPlugin, TSportFormSingletonMenuItemPlugin)
public:
  static QString Caption() { return QStringLiteral("Nachrichten-Protokoll"); }
  static QString AnchorName();
  static const TClass* FormClassType();
};
