#include "QuorvexPackage.h"

#include "ConnectorPropertiesEditorFrameUnit.h"
#include "QuorvexGlobals.h"
#include "RegisterQuorvex.h"
#include "Serial.h"

// Brings up globals first, creates the port watcher only when none exists, then registers classes
// and editor frames; Fini undoes these steps in reverse order.
void QuorvexPackageInit()
{
  QuorvexGlobals::Initialize();
  if (!COMManager)
    COMManager = new TCOMManager();
  RegisterQuorvex::Initialize();
  ConnectorFrames::Register();
}

void QuorvexPackageFini()
{
  ConnectorFrames::Unregister();
  RegisterQuorvex::Finalize();
  delete COMManager;
  COMManager = nullptr;
  QuorvexGlobals::Finalize();
}
