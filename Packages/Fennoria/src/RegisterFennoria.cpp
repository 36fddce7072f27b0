/*
 * Starts and stops the application core around its global objects. Init reads expert mode, creates
 * the sport data module and registers the built-in menu plug-in and form class. It then builds two
 * package managers over AppPlugIns with their whitelists and loads the modules folder before the
 * plug-ins folder, raising an event after each. Fini undoes this in reverse order, writes the
 * plug-ins whitelist back to the ini file, frees the managers and the data module, and sets those
 * globals to null.
 */
#include "RegisterFennoria.h"

#include "CommaText.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "FileTools.h"
#include "Logging.h"
#include "MemIniFile.h"
#include "PackageLoader.h"
#include "PlugIns.h"
#include "SportDataModuleUnit.h"
#include "SportEventSelectFormUnit.h"
#include "SportMenuPlugins.h"

#include <QDir>
#include <QFileInfo>

namespace {
const auto& Logger()
{
  static const auto logger = MvLogger("RegisterFennoria");
  return logger;
}
} // namespace

QStringList DiscoverPlugInsWhitelist(const QString& plugInsDirectory)
{
  QStringList names;
  // A non-recursive scan for package files; each name is kept up to its last dot.
  for (const QString& file : ScanDirectory(plugInsDirectory, TExternalPlugInManager::PackageFileMask(), false))
    names << QFileInfo(file).completeBaseName();
  const QDir dir(plugInsDirectory);
  // Subfolders are taken in case-insensitive name order, and only those that hold
  // Reporting/config.xml.
  for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
    if (QFileInfo::exists(dir.filePath(sub + QStringLiteral("/Reporting/config.xml"))))
      names << sub;
  return names;
}

void RegisterFennoriaInit()
{
  using namespace FennoriaIni;
  AppExpertMode = AppIniFile->ReadBool(SectionApplication, KeyExpertMode, false);
  SportDataModule = new TSportDataModule();
  AppPlugIns->RegisterPlugInAndClass(TSportEventSelectMenuItemPlugin::StaticClass());
  ClassRegistry::RegisterClass(TSportEventSelectForm::StaticClass());
  SportDataModule->SplashMessage(QStringLiteral("Lade Programm-Module"));

  ExternalPlugInsManager = new TExternalPlugInManager(AppPlugIns);
  // Discovery happens only when the ini file did not exist before this run and has no whitelist
  // key. An existing file with a missing or empty key gives an empty list.
  if (!AppIniFile->FileExisted() && !AppIniFile->ValueExists(SectionPlugins, KeyWhitelist)) {
    // A fresh installation: every plug-in found is switched on. From then on
    // an empty list is the user's choice.
    ExternalPlugInsManager->Whitelist() = DiscoverPlugInsWhitelist(AppPlugInsDirectory);
    LOG4CXX_INFO(Logger(), "Erster Start: Whitelist der Erweiterungen: " << ExternalPlugInsManager->Whitelist().join(u','));
  } else {
    ExternalPlugInsManager->Whitelist() = CommaTextToList(AppIniFile->ReadString(SectionPlugins, KeyWhitelist, QString()));
  }
  ModuleManager = new TExternalPlugInManager(AppPlugIns);
  ModuleManager->Whitelist() = CommaTextToList(AppIniFile->ReadString(SectionModules, KeyWhitelist, QString()));

  const QString mask = TExternalPlugInManager::PackageFileMask();
  // Modules load before plug-ins, and APP_MODULES_LOADED is raised before any plug-in package is
  // loaded.
  ModuleManager->LoadPlugIns(AppModulesDirectory, mask, !ModuleManager->Whitelist().isEmpty());
  AppEventNotifier->RaiseEvent(APP_MODULES_LOADED, nullptr);
  SportDataModule->SplashMessage(QStringLiteral("Lade Erweiterungen"));
  ExternalPlugInsManager->LoadPlugIns(AppPlugInsDirectory, mask, true);
  AppEventNotifier->RaiseEvent(APP_PLUGINS_LOADED, nullptr);

  // The log menu item is registered after all packages have loaded, and Fini unregisters it first.
  if (AppExpertMode)
    AppPlugIns->RegisterPlugInAndClass(TSportEventLogMenuItemPlugin::StaticClass());
}

void RegisterFennoriaFini()
{
  using namespace FennoriaIni;
  if (AppExpertMode)
    AppPlugIns->UnRegisterPlugIn(TSportEventLogMenuItemPlugin::StaticClass());
  // Raised while the built-in registrations and both package managers still exist.
  AppEventNotifier->RaiseEvent(APP_PLUGINS_UNLOADING, nullptr);
  ClassRegistry::UnRegisterClass(TSportEventSelectForm::StaticClass());
  AppPlugIns->UnRegisterPlugIn(TSportEventSelectMenuItemPlugin::StaticClass());

  if (ExternalPlugInsManager) {
    const QStringList& whitelist = ExternalPlugInsManager->Whitelist();
    // An empty whitelist removes the key instead of writing an empty value. Once the ini file
    // exists, the next start then reads an empty list rather than discovering plug-ins again.
    if (whitelist.isEmpty())
      AppIniFile->DeleteKey(SectionPlugins, KeyWhitelist);
    else
      AppIniFile->WriteString(SectionPlugins, KeyWhitelist, ListToCommaText(whitelist));
    // Packages are released before their manager is deleted. The plug-ins manager goes before the
    // module manager, the reverse of the loading order.
    ExternalPlugInsManager->ReleasePackages();
    delete ExternalPlugInsManager;
    ExternalPlugInsManager = nullptr;
  }
  if (ModuleManager) {
    ModuleManager->ReleasePackages();
    delete ModuleManager;
    ModuleManager = nullptr;
  }
  delete SportDataModule;
  SportDataModule = nullptr;
}
