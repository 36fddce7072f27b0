#pragma once
// Errors of the framework's lists.
#include "Classes.h"

// An index outside a list.
class EListError : public Exception {
public:
  using Exception::Exception;
  // "Listenindex überschreitet das Maximum (<index>)"
  static EListError IndexError(qsizetype index)
  {
    return EListError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
  }
};

// Errors of string lists and string tables.
class EStringListError : public Exception {
public:
  using Exception::Exception;
};
