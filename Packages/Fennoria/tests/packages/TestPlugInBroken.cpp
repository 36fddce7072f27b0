// A package whose init fails after it registered a class and a handler.
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "PlugIns.h"
#include "TestTrace.h"

#include <stdexcept>

class TTestBrokenClass : public TPlugIn {
  MV_CLASS(TTestBrokenClass, TPlugIn)
};
MV_DEFINE_CLASS(TTestBrokenClass)

namespace {
int Owner;
}

void TestPlugInBrokenPackageInit()
{
  Trace("TestPlugInBroken init");
  // This registers directly, with no record in the package to undo it.
  AppPlugIns->RegisterPlugInAndClass(TTestBrokenClass::StaticClass());
  AppEventNotifier->RegisterHandler(APP_PLUGINS_LOADED, TNotifyEvent::FromFunction([](TObject*) { Trace("broken handler called"); }), &Owner);
  // The throw comes after the class and the handler are registered. The startup test expects
  // neither the handler's trace line nor this package's fini line in the trace.
  throw std::runtime_error("Absichtlicher Fehler beim Start");
}

void TestPlugInBrokenPackageFini() { Trace("TestPlugInBroken fini"); }
