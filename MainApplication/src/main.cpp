// Merovane: start-up and shut-down of the program.
//
// The linked libraries initialise in dependency order once the QApplication
// exists (foundation tools, framework, connectors, application core; the
// core's init loads the module and plug-in packages) and finalise in reverse
// order at the end; the application core writes the settings file last.
#include "BalderinPackage.h"
#include "FennoriaPackage.h"
#include "QuorvexPackage.h"
#include "SorvanePackage.h"

#include <QApplication>

int main(int argc, char* argv[])
{
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Merovane"));
  QApplication::setApplicationVersion(QStringLiteral(MEROVANE_VERSION));

  BalderinPackageInit();
  SorvanePackageInit();
  QuorvexPackageInit();
  FennoriaPackageInit();

  const int exitCode = 0; // the main window takes over here

  FennoriaPackageFini();
  QuorvexPackageFini();
  SorvanePackageFini();
  BalderinPackageFini();
  return exitCode;
}
