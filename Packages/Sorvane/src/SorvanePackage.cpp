#include "SorvanePackage.h"

#include "PlugIns.h"

// The plug-in base classes are known by name for as long as the framework is
// loaded, though no registry lists them.
void SorvanePackageInit()
{
  ClassRegistry::RegisterClass(TPlugIn::StaticClass());
  ClassRegistry::RegisterClass(TInterfacedPlugIn::StaticClass());
}

void SorvanePackageFini()
{
  ClassRegistry::UnRegisterClass(TInterfacedPlugIn::StaticClass());
  ClassRegistry::UnRegisterClass(TPlugIn::StaticClass());
}
