/*
 * Names the menu anchor and the window class for the two core menu commands.
 */
#include "SportMenuPlugins.h"

#include "SportDataModuleUnit.h"
#include "SportInfo.h"
#include "SportMessageLogFormUnit.h"

MV_DEFINE_CLASS(TSportEventSelectMenuItemPlugin)
MV_DEFINE_CLASS(TSportEventLogMenuItemPlugin)

QString TSportEventSelectMenuItemPlugin::AnchorName() { return MenuAnchors::miFileMenu; }

const TClass* TSportEventSelectMenuItemPlugin::FormClassType()
{
  // Falls back to the base descriptor's class name when there is no data module or no sport
  // descriptor yet. The name is returned by value, so the local object may end with the call.
  const TSportInfo defaultInfo;
  const TSportInfo* info = (SportDataModule && SportDataModule->SportInfo()) ? SportDataModule->SportInfo() : &defaultInfo;
  return ClassRegistry::FindClass(info->GetEventSelectFormClassName());
}

QString TSportEventLogMenuItemPlugin::AnchorName() { return MenuAnchors::miHelpMenu; }

const TClass* TSportEventLogMenuItemPlugin::FormClassType() { return TSportMessageLogForm::StaticClass(); }
