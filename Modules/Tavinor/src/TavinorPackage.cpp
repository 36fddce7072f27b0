// The rowing domain's package: creates the rowing data module and lets it
// check the database whenever the database module connects.
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "RowingDataModuleUnit.h"

void TavinorPackageInit()
{
  RowingDataModule = new TRowingDataModule();
  if (AppEventNotifier)
    AppEventNotifier->RegisterHandler(APP_DB_CONNECTED, TNotifyEvent(RowingDataModule, &TRowingDataModule::OnDbConnectionOpened),
                                      RowingDataModule);
}

void TavinorPackageFini()
{
  if (AppEventNotifier)
    AppEventNotifier->UnRegisterHandler(APP_DB_CONNECTED, RowingDataModule);
  delete RowingDataModule;
  RowingDataModule = nullptr;
}
