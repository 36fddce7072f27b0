// A package with menu commands for the main window's tests: one after an
// anchor of the "Regatta" menu, two under "Hilfe" in sort order, one whose
// anchor the menu does not have.
#include "FennoriaGlobals.h"
#include "MenuItemPlugIn.h"

namespace {

// Its anchor is the "Regatta" menu's miEvent entry, so the main window's tests can look for this
// caption right after that entry.
class TTestEventCommand : public TMenuItemPlugIn {
  MV_CLASS(TTestEventCommand, TMenuItemPlugIn)
public:
  static QString Caption() { return QStringLiteral("Testbefehl Regatta"); }
  static QString AnchorName() { return MenuAnchors::miEvent; }
};

// Registered before TTestHelpFirst but with the higher sort order 5, so it can only appear second
// under "Hilfe" if the menu sorts by GetSortOrder rather than by registration order.
class TTestHelpLater : public TMenuItemPlugIn {
  MV_CLASS(TTestHelpLater, TMenuItemPlugIn)
public:
  static QString Caption() { return QStringLiteral("Testbefehl Hilfe 2"); }
  static QString AnchorName() { return MenuAnchors::miHelpMenu; }
  static int GetSortOrder() { return 5; }
};

// Sort order 2 puts it above TTestHelpLater under "Hilfe", although it is registered after it.
class TTestHelpFirst : public TMenuItemPlugIn {
  MV_CLASS(TTestHelpFirst, TMenuItemPlugIn)
public:
  static QString Caption() { return QStringLiteral("Testbefehl Hilfe 1"); }
  static QString AnchorName() { return MenuAnchors::miHelpMenu; }
  static int GetSortOrder() { return 2; }
};

// Its anchor name matches no entry of the menu, so the tests can check how a command without a
// place in the menu is treated.
class TTestLooseCommand : public TMenuItemPlugIn {
  MV_CLASS(TTestLooseCommand, TMenuItemPlugIn)
public:
  static QString Caption() { return QStringLiteral("Testbefehl ohne Anker"); }
  static QString AnchorName() { return QStringLiteral("miGibtEsNicht"); }
};

MV_DEFINE_CLASS(TTestEventCommand)
MV_DEFINE_CLASS(TTestHelpLater)
MV_DEFINE_CLASS(TTestHelpFirst)
MV_DEFINE_CLASS(TTestLooseCommand)

TPlugInRegistrations Registrations;

} // namespace

// Registers all four commands in AppPlugIns, deliberately in the order Later before First so that
// only the sort order can explain their order under "Hilfe".
void TestMenuCommandsPackageInit()
{
  Registrations.Register(AppPlugIns, TTestEventCommand::StaticClass());
  Registrations.Register(AppPlugIns, TTestHelpLater::StaticClass());
  Registrations.Register(AppPlugIns, TTestHelpFirst::StaticClass());
  Registrations.Register(AppPlugIns, TTestLooseCommand::StaticClass());
}

// Removes every class registered by TestMenuCommandsPackageInit from the shared Registrations
// object.
void TestMenuCommandsPackageFini() { Registrations.UnRegisterAll(); }
