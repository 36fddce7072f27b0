#pragma once
// XML plug-ins: plug-in classes bound to an XML element name, and their
// registry with lookup by element name.
#include "PlugIns.h"

class TInterfacedXMLPlugInClass : public TPlugInClass {
public:
  using TPlugInClass::TPlugInClass;
  virtual QString GetXMLNodeName() const = 0;
};

class TInterfacedXMLPlugIn : public TInterfacedPlugIn {
public:
  using Class = TInterfacedXMLPlugInClass;
  template <class T, class Base = TInterfacedXMLPlugInClass>
  class MetaFor : public TInterfacedPlugIn::MetaFor<T, Base> {
  public:
    using TInterfacedPlugIn::template MetaFor<T, Base>::MetaFor;
    QString GetXMLNodeName() const override { return T::GetXMLNodeName(); }
  };
  MV_CLASS(TInterfacedXMLPlugIn, TInterfacedPlugIn)
public:
  static QString GetXMLNodeName() { return {}; }
};

class TXMLPlugIns : public TPlugIns {
public:
  // The first class, in registration order, whose element name equals Name
  // ignoring case; nullptr when none does.
  virtual const TInterfacedXMLPlugInClass* GetClassOfElementName(const QString& name) const;
  const TInterfacedXMLPlugInClass* Items(int index) const;
};
