// Takes the single-instance guard in FOLDER and prints "first", "other" or
// "unguarded"; with "hold" it then waits until it is killed.
#include "SingleInstance.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  TSingleInstanceGuard guard(args.value(1));
  const auto outcome = guard.Acquire();
  std::printf("%s\n", outcome == TSingleInstanceGuard::ioFirst ? "first"
                      : outcome == TSingleInstanceGuard::ioOtherRunning ? "other" : "unguarded");
  std::fflush(stdout);
  if (args.value(2) == QLatin1String("hold"))
    return app.exec();
  return 0;
}
