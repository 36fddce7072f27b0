// A plug-in that links another one and derives from its class.
#include "FennoriaGlobals.h"
#include "TestPlugInProvider.h"
#include "TestTrace.h"

// Deriving from the provider's class makes this package link the provider's, and the startup test
// expects the provider's init to run first.
class TTestPlugInDependent : public TTestPlugInProvider {
  MV_CLASS(TTestPlugInDependent, TTestPlugInProvider)
public:
  static QString Caption() { return QStringLiteral("Test Dependent"); }
};
MV_DEFINE_CLASS(TTestPlugInDependent)

namespace {
TPlugInRegistrations Registrations;
}

void TestPlugInDependentPackageInit()
{
  Trace("TestPlugInDependent init");
  Registrations.Register(AppPlugIns, TTestPlugInDependent::StaticClass());
}

void TestPlugInDependentPackageFini()
{
  // The class is unregistered before the fini is traced, the reverse of the init.
  Registrations.UnRegisterAll();
  Trace("TestPlugInDependent fini");
}
