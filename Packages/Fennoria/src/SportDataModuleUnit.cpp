#include "SportDataModuleUnit.h"

#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "Logging.h"

TSportDataModule* SportDataModule = nullptr;

TSportDataModule::TSportDataModule()
{
  if (AppEventNotifier)
    AppEventNotifier->SetActive(true);
}

TSportDataModule::~TSportDataModule() = default;

void TSportDataModule::SplashMessage(const QString& text)
{
  FLastSplashMessage = text;
  static const auto logger = MvLogger("Splash");
  LOG4CXX_INFO(logger, text);
}
