#pragma once
// The objects that exist once per process, created by FennoriaGlobalsInit()
// and freed by FennoriaGlobalsFini(), which writes the settings file to disk
// as the very last step.
#include <QString>

class TContainedArgumentParser;
class TMemIniFile;
class TPlugIns;
class TEventNotifier;
class TSportEventLog;
class TConnectorList;
class TExternalPlugInManager;

extern TContainedArgumentParser* AppArguments;
extern QString AppDirectory;          // folder of the executable, with trailing "/"
extern QString AppExecutableFileName; // file name of the executable
extern QString AppDataDirectory;      // per-user configuration folder + program name + "/"
extern TMemIniFile* AppIniFile;
extern TPlugIns* AppPlugIns;
extern QString AppModulesDirectory;   // AppDirectory + "modules/"
extern QString AppPlugInsDirectory;   // AppDirectory + "plugins/"
extern TEventNotifier* AppEventNotifier;
extern TSportEventLog* AppEventLog;
extern TConnectorList* AppConnectors;
extern QString AppRemoteVersionStr;
extern bool AppExpertMode;
extern TExternalPlugInManager* ModuleManager;
extern TExternalPlugInManager* ExternalPlugInsManager;
// False keeps the settings file from being written at the end (a second
// instance that only hands over to the first).
extern bool AppIniFileWriteBack;

// Settings sections and keys of the application core.
namespace FennoriaIni {
inline const QString SectionApplication = QStringLiteral("Application");
inline const QString KeyExpertMode = QStringLiteral("ExpertMode");
inline const QString SectionLogging = QStringLiteral("Logging");
inline const QString SectionEventNotifier = QStringLiteral("EventNotifier");
inline const QString KeyUseTcp = QStringLiteral("UseTcp");
inline const QString KeyMulticastTTL = QStringLiteral("MulticastTTL");
inline const QString SectionModules = QStringLiteral("Modules");
inline const QString SectionPlugins = QStringLiteral("Plugins");
inline const QString KeyWhitelist = QStringLiteral("Whitelist");
} // namespace FennoriaIni

void FennoriaGlobalsInit();
void FennoriaGlobalsFini();
