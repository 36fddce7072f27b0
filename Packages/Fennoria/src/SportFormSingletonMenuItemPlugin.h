#pragma once
// The menu command that opens a document window once: the first open window
// of exactly its FormClassType is brought to the front; without one a new
// window of that class is created and shown.
#include "MenuItemPlugIn.h"

class TSportMdiForm;

class TSportFormSingletonMenuItemPluginClass : public TMenuItemPlugInClass {
public:
  using TMenuItemPlugInClass::TMenuItemPlugInClass;
  // The window class the command opens (a TSportMdiForm descendant).
  virtual const TClass* FormClassType() const = 0;
};

class TSportFormSingletonMenuItemPlugin : public TMenuItemPlugIn {
public:
  using Class = TSportFormSingletonMenuItemPluginClass;
  template <class T, class Base = TSportFormSingletonMenuItemPluginClass>
  class MetaFor : public TMenuItemPlugIn::MetaFor<T, Base> {
  public:
    using TMenuItemPlugIn::template MetaFor<T, Base>::MetaFor;
    const TClass* FormClassType() const override { return T::FormClassType(); }
  };
  MV_CLASS(TSportFormSingletonMenuItemPlugin, TMenuItemPlugIn)
public:
  static const TClass* FormClassType() { return nullptr; }
  void Execute() override;
};

// The first open window whose class is exactly FormClass, brought to the
// front; else a new window of FormClass, shown. Raises EClassError when
// FormClass is nullptr or no document window class that can be created.
TSportMdiForm* OpenSingletonForm(const TClass* formClass);
