#include "QuorvexPackage.h"

#include "QuorvexGlobals.h"
#include "RegisterQuorvex.h"
#include "Serial.h"

void QuorvexPackageInit()
{
  QuorvexGlobals::Initialize();
  if (!COMManager)
    COMManager = new TCOMManager();
  RegisterQuorvex::Initialize();
}

void QuorvexPackageFini()
{
  RegisterQuorvex::Finalize();
  delete COMManager;
  COMManager = nullptr;
  QuorvexGlobals::Finalize();
}
