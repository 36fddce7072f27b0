#include "BalderinPackage.h"

#include "SystemTools.h"

void BalderinPackageInit()
{
  InitSystemTools();
}

void BalderinPackageFini()
{
  FiniSystemTools();
}
