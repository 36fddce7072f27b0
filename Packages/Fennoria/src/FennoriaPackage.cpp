/*
 * Fini undoes init in reverse order, so globals outlive the registrations.
 */
#include "FennoriaPackage.h"

#include "FennoriaGlobals.h"
#include "RegisterFennoria.h"

void FennoriaPackageInit()
{
  FennoriaGlobalsInit();
  RegisterFennoriaInit();
}

void FennoriaPackageFini()
{
  RegisterFennoriaFini();
  FennoriaGlobalsFini();
}
