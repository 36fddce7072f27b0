// Takes the picture of the main window for the README: the program's
// start-up without a database, a few windows open and tiled, the window
// grabbed from the X server (run under Xvfb with the xcb platform).
//
//   xvfb-run -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=/tmp/x \
//     build/tests/MainWindowScreenshot docs/main-window.png
#include "BalderinPackage.h"
#include "FennoriaGlobals.h"
#include "FennoriaPackage.h"
#include "MainFormUnit.h"
#include "MainPluginManagerFormUnit.h"
#include "QuorvexPackage.h"
#include "SorvanePackage.h"
#include "SportMessageLogFormUnit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QMdiArea>
#include <QScreen>
#include <QTimer>

int main(int argc, char* argv[])
{
  if (argc < 2)
    return 2;
  const QString target = QString::fromLocal8Bit(argv[1]);
  char noConnect[] = "-noconnect";
  char* args[] = {argv[0], noConnect, nullptr};
  int count = 2;
  QApplication app(count, args);
  QApplication::setApplicationName(QStringLiteral("Merovane"));
  {
    // The event bus talks TCP to loopback only: nothing leaves the machine.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/MainWindowScreenshot";
    QDir().mkpath(dir);
    QFile ini(dir + "/MainWindowScreenshot.ini");
    if (ini.open(QIODevice::WriteOnly))
      ini.write("[EventNotifier]\nUseTcp=1\nServer=127.0.0.1\nPort=9\n\n[Application]\nExpertMode=1\n");
  }
  BalderinPackageInit();
  SorvanePackageInit();
  QuorvexPackageInit();
  FennoriaPackageInit();
  int result = 1;
  {
    TMainForm form;
    form.resize(1200, 720);
    form.show();
    ShowSportForm(new TMainPluginFormManagerForm());
    ShowSportForm(new TSportMessageLogForm());
    form.TileVertical();
    QTimer::singleShot(1500, &app, [&] {
      const QPixmap shot = form.screen()->grabWindow(form.winId());
      result = shot.save(target) ? 0 : 1;
      app.quit();
    });
    QApplication::exec();
  }
  AppIniFileWriteBack = false;
  FennoriaPackageFini();
  QuorvexPackageFini();
  SorvanePackageFini();
  BalderinPackageFini();
  return result;
}
