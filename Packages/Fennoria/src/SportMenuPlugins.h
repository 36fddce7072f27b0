#pragma once
// The menu commands that the application core registers itself: the event
// list and, in expert mode, the message log. Their windows come with the
// main program's work; start-up only registers and unregisters them.
#include "PlugIns.h"

class TSportEventSelectMenuItemPlugin : public TPlugIn {
  MV_CLASS(TSportEventSelectMenuItemPlugin, TPlugIn)
public:
  static QString Caption() { return QStringLiteral("Veranstaltungen"); }
};

class TSportEventLogMenuItemPlugin : public TPlugIn {
  MV_CLASS(TSportEventLogMenuItemPlugin, TPlugIn)
public:
  static QString Caption() { return QStringLiteral("Nachrichtenprotokoll"); }
};
