/*
 * The provider plug-in class, which the dependent package derives from.
 */
#pragma once
#include "PlugIns.h"

class TTestPlugInProvider : public TPlugIn {
  MV_CLASS(TTestPlugInProvider, TPlugIn)
public:
  static QString Caption() { return QStringLiteral("Test Provider"); }
};
