// A second program using the managed local database, for the tests: takes
// the database of the folder given, prints "ready", and lets go of it when a
// line arrives on standard input (or standard input closes).
//   LocalDatabaseUser ROOT
#include "ManagedLocalDatabase.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  if (argc < 2)
    return 2;
  try {
    TManagedLocalDatabase db(QString::fromLocal8Bit(argv[1]));
    db.Acquire();
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    db.Release();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
