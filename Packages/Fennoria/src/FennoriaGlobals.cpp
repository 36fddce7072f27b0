/*
 * Creates the process-wide objects in a fixed order: command line, paths derived from the
 * executable, the settings file, logging configured from that file, then the plugin list, event
 * notifier, event log and connector list. FennoriaGlobalsFini frees them, writes the settings file
 * unless AppIniFileWriteBack is false, and resets every pointer and path string so a repeated Fini
 * deletes nothing twice. ModuleManager and ExternalPlugInsManager are declared here, but neither
 * function sets them.
 */
#include "FennoriaGlobals.h"

#include "ArgParse.h"
#include "ConnectorList.h"
#include "EventNotifier.h"
#include "FileTools.h"
#include "Logging.h"
#include "MemIniFile.h"
#include "PlugIns.h"
#include "ShellTools.h"
#include "SportEventLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TContainedArgumentParser* AppArguments = nullptr;
QString AppDirectory;
QString AppExecutableFileName;
QString AppDataDirectory;
TMemIniFile* AppIniFile = nullptr;
TPlugIns* AppPlugIns = nullptr;
QString AppModulesDirectory;
QString AppPlugInsDirectory;
TEventNotifier* AppEventNotifier = nullptr;
TSportEventLog* AppEventLog = nullptr;
TConnectorList* AppConnectors = nullptr;
QString AppRemoteVersionStr;
bool AppExpertMode = false;
TExternalPlugInManager* ModuleManager = nullptr;
TExternalPlugInManager* ExternalPlugInsManager = nullptr;
bool AppIniFileWriteBack = true;

namespace {
const QString ArgConfig = QStringLiteral("config");
}

void FennoriaGlobalsInit()
{
  using namespace FennoriaIni;
  AppArguments = new TContainedArgumentParser(QStringLiteral("Merovane"));
  AppArguments->Strict = false;
  AppArguments->AddArgument(ArgConfig, saStore);
  try {
    AppArguments->Parse();
  } catch (const Exception& e) {
    // "-config" without a value: start with the default settings file.
    qWarning("%s", qPrintable(e.Message()));
  }

  const QFileInfo exe(QCoreApplication::applicationFilePath());
  AppDirectory = IncludeTrailingPathDelimiter(exe.absolutePath());
  AppExecutableFileName = exe.fileName();

  // For an executable Regatta.exe the data folder is the per-user application data folder +
  // "/Regatta/", and the default settings file inside it is Regatta.ini.
  AppDataDirectory = IncludeTrailingPathDelimiter(GetSpecialFolderPath(CSIDL_APPDATA) + u'/' + exe.completeBaseName());
  QDir().mkpath(AppDataDirectory); // failure is not reported: the settings then stay in memory

  const TParseResult* args = AppArguments->ParseResult();
  // ParseResult may be null; then, or without -config, the default path is used, while a -config
  // value is taken as given.
  const QString iniPath = (args && args->HasArgument(ArgConfig)) ? args->GetValue(ArgConfig)
                                                                 : AppDataDirectory + exe.completeBaseName() + QStringLiteral(".ini");
  AppIniFile = new TMemIniFile(iniPath);

  // Logging is set up from the settings before its first message, so "Startup" already goes to the
  // configured output.
  ConfigureLogging(AppIniFile->ReadSectionValues(SectionLogging));
  LOG4CXX_INFO(log4cxx::Logger::getRootLogger(), "Startup");

  AppPlugIns = new TPlugIns();
  AppModulesDirectory = AppDirectory + QStringLiteral("modules/");
  AppPlugInsDirectory = AppDirectory + QStringLiteral("plugins/");

  // Missing keys give a TTL of 0 and no TCP.
  const int ttl = AppIniFile->ReadInteger(SectionEventNotifier, KeyMulticastTTL, 0);
  const bool useTcp = AppIniFile->ReadBool(SectionEventNotifier, KeyUseTcp, false);
  AppEventNotifier = new TEventNotifier(useTcp, ttl);
  AppRemoteVersionStr.clear();
  AppEventLog = new TSportEventLog(true);
  AppConnectors = new TConnectorList();
}

void FennoriaGlobalsFini()
{
  delete AppArguments;
  AppArguments = nullptr;
  delete AppConnectors;
  AppConnectors = nullptr;
  delete AppEventLog;
  AppEventLog = nullptr;
  delete AppEventNotifier;
  AppEventNotifier = nullptr;
  delete AppPlugIns;
  AppPlugIns = nullptr;

  // Written only after the objects above are freed, so values they put into AppIniFile while being
  // deleted are still saved; a failed write is logged, not raised.
  if (AppIniFile && AppIniFileWriteBack && !AppIniFile->UpdateFile())
    LOG4CXX_ERROR(log4cxx::Logger::getRootLogger(),
                  "Einstellungsdatei " << AppIniFile->FileName() << " kann nicht geschrieben werden: " << AppIniFile->LastError());
  delete AppIniFile;
  AppIniFile = nullptr;

  AppDirectory.clear();
  AppExecutableFileName.clear();
  AppDataDirectory.clear();
  AppModulesDirectory.clear();
  AppPlugInsDirectory.clear();
  AppRemoteVersionStr.clear();
}
