#pragma once
// Base of the document windows that work on the database. The main window
// closes them all before it disconnects.
#include "SportMdiFormUnit.h"

class TSportMdiDbForm : public TSportMdiForm {
  Q_OBJECT
  MV_CLASS(TSportMdiDbForm, TSportMdiForm)
public:
  explicit TSportMdiDbForm(QWidget* parent = nullptr) : TSportMdiForm(parent) {}
};
