#include "SorvanePackage.h"

#include "EventHandlerList.h"
#include "PlugIns.h"
#include "Variables.h"

// The plug-in base classes are known by name for as long as the framework is
// loaded, though no registry lists them.
void SorvanePackageInit()
{
  ClassRegistry::RegisterClass(TPlugIn::StaticClass());
  ClassRegistry::RegisterClass(TInterfacedPlugIn::StaticClass());
  if (!ApplicationVariables)
    ApplicationVariables = new TPlugIns();
  if (!AppCriticalEventHandler)
    AppCriticalEventHandler = new TEventHandlerList();
}

void SorvanePackageFini()
{
  delete AppCriticalEventHandler;
  AppCriticalEventHandler = nullptr;
  delete ApplicationVariables;
  ApplicationVariables = nullptr;
  ClassRegistry::UnRegisterClass(TInterfacedPlugIn::StaticClass());
  ClassRegistry::UnRegisterClass(TPlugIn::StaticClass());
}
