// Merovane: start-up and shut-down of the program.
//
// The linked libraries initialise in dependency order once the QApplication
// exists (foundation tools, framework, connectors, application core; the
// core's init loads the module and plug-in packages) and finalise in reverse
// order at the end; the application core writes the settings file last.
#include "BalderinPackage.h"
#include "FennoriaGlobals.h"
#include "FennoriaPackage.h"
#include "QuorvexPackage.h"
#include "SingleInstance.h"
#include "SorvanePackage.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[])
{
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Merovane"));
  QApplication::setApplicationVersion(QStringLiteral(MEROVANE_VERSION));

  BalderinPackageInit();
  SorvanePackageInit();
  QuorvexPackageInit();
  FennoriaPackageInit();

  int exitCode = 0;
  {
    // A second copy (loaded and all) hands over to the first and ends without
    // writing the settings, which belong to the running instance.
    std::unique_ptr<TSingleInstanceGuard> guard;
    if (!TSingleInstanceGuard::HasMultiSwitch(QCoreApplication::arguments())) {
      guard = std::make_unique<TSingleInstanceGuard>(TSingleInstanceGuard::DefaultFolder());
      if (guard->Acquire() == TSingleInstanceGuard::ioOtherRunning)
        AppIniFileWriteBack = false;
    }
    // The main window takes over here.
  }

  FennoriaPackageFini();
  QuorvexPackageFini();
  SorvanePackageFini();
  BalderinPackageFini();
  return exitCode;
}
