#pragma once
// Errors of opening and creating files.
#include "Classes.h"

// The file could not be created.
class EFCreateError : public Exception {
public:
  using Exception::Exception;
  static EFCreateError ForFile(const QString& fileName)
  {
    return EFCreateError(QStringLiteral("Datei %1 kann nicht erstellt werden").arg(fileName));
  }
};

// The file could not be opened.
class EFOpenError : public Exception {
public:
  using Exception::Exception;
  static EFOpenError ForFile(const QString& fileName)
  {
    return EFOpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(fileName));
  }
};
