/*
 * Init starts the system tools, then the processor tools; Fini stops only the system tools.
 */
#include "BalderinPackage.h"

#include "CPUTools.h"
#include "SystemTools.h"

void BalderinPackageInit()
{
  InitSystemTools();
  InitCPUTools();
}

void BalderinPackageFini()
{
  FiniSystemTools();
}
