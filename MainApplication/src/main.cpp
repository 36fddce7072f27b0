// Merovane: start-up and shut-down of the program.
//
// The linked libraries initialise in dependency order once the QApplication
// exists (foundation tools, framework, connectors, application core; the
// core's init loads the module and plug-in packages) and finalise in reverse
// order at the end; the application core writes the settings file last.
#include "BalderinPackage.h"
#include "FennoriaGlobals.h"
#include "FennoriaPackage.h"
#include "MainFormUnit.h"
#include "QuorvexPackage.h"
#include "SingleInstance.h"
#include "SorvanePackage.h"
#include "TerminationSignal.h"

#include <QApplication>
#include <memory>

int main(int argc, char* argv[])
{
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Merovane"));
  QApplication::setApplicationVersion(QStringLiteral(MEROVANE_VERSION));
  // From the first moment: a SIGTERM during start-up ends the program normally too.
  TTerminationSignal termination;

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
    if (AppIniFileWriteBack) {
      // Windows of their own may stay open: the program ends with the main window.
      QApplication::setQuitOnLastWindowClosed(false);
      TMainForm mainForm;
      if (guard)
        QObject::connect(guard.get(), &TSingleInstanceGuard::ActivationRequested, &mainForm, &TMainForm::BringToFront);
      if (!mainForm.TerminateRequested()) {
        QObject::connect(&mainForm, &TMainForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        QObject::connect(&termination, &TTerminationSignal::Requested, &mainForm, &QWidget::close);
        if (termination.WasRequested())
          QMetaObject::invokeMethod(&mainForm, &QWidget::close, Qt::QueuedConnection);
        mainForm.show();
        exitCode = QApplication::exec();
      }
    }
  }

  FennoriaPackageFini();
  QuorvexPackageFini();
  SorvanePackageFini();
  BalderinPackageFini();
  return exitCode;
}
