/*
 * The provider package's init registers TTestPlugInProvider into a record that its fini undoes,
 * tracing both steps.
 */
#include "TestPlugInProvider.h"

#include "FennoriaGlobals.h"
#include "TestTrace.h"

MV_DEFINE_CLASS(TTestPlugInProvider)

namespace {
TPlugInRegistrations Registrations;
}

void TestPlugInProviderPackageInit()
{
  Trace("TestPlugInProvider init");
  Registrations.Register(AppPlugIns, TTestPlugInProvider::StaticClass());
}

void TestPlugInProviderPackageFini()
{
  Registrations.UnRegisterAll();
  Trace("TestPlugInProvider fini");
}
