#pragma once
// The sport descriptor: what the sport package tells the core about itself.
// The sport package subclasses it and hands one instance to
// SportDataModule->SetSportInfo().
#include "Classes.h"

class TSportInfo : public TObject {
  MV_CLASS(TSportInfo, TObject)
public:
  virtual QString GetCaption() const { return QStringLiteral("NoSport"); }
  // Short code, sent in the neighbour announcements.
  virtual QString GetCode() const { return QStringLiteral("XX"); }
  // Class name of the event list window, looked up by name.
  virtual QString GetEventSelectFormClassName() const { return QStringLiteral("TSportEventSelectForm"); }
  virtual QString GetInternalCaption() const { return QString(); }
};
