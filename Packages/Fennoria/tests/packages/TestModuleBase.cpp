// A module package: registers a class and listens to the start-up events.
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "PlugIns.h"
#include "TestTrace.h"

class TTestModuleClass : public TPlugIn {
  MV_CLASS(TTestModuleClass, TPlugIn)
public:
  static QString Caption() { return QStringLiteral("Testmodul"); }
};
MV_DEFINE_CLASS(TTestModuleClass)

namespace {
// The record of what Register added, so that the fini can undo it with UnRegisterAll.
TPlugInRegistrations Registrations;
// Its address is the owner key for all three handlers, which lets the fini remove them per code
// with that one key.
int Owner;
}

void TestModuleBasePackageInit()
{
  Trace("TestModuleBase init");
  Registrations.Register(AppPlugIns, TTestModuleClass::StaticClass());
  for (quint32 code : {APP_MODULES_LOADED, APP_PLUGINS_LOADED, APP_PLUGINS_UNLOADING})
    AppEventNotifier->RegisterHandler(code, TNotifyEvent::FromFunction([code](TObject*) { Trace(QStringLiteral("event %1").arg(code)); }), &Owner);
}

void TestModuleBasePackageFini()
{
  for (quint32 code : {APP_MODULES_LOADED, APP_PLUGINS_LOADED, APP_PLUGINS_UNLOADING})
    AppEventNotifier->UnRegisterHandler(code, &Owner);
  Registrations.UnRegisterAll();
  Trace("TestModuleBase fini");
}
