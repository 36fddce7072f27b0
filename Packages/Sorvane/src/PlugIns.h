#pragma once
// Plug-in classes and their registries.
//
// A plug-in is a registered class, not an object: registries hold class
// descriptors (TPlugInClass), code reads their class functions without
// creating anything and creates an instance through the virtual constructor
// only when it needs one.
#include "Classes.h"

#include <QList>
#include <atomic>
#include <memory>

struct TPlugInVersion {
  QString Major;
  QString Minor;
};

// "%s.%s" of the two parts; empty when the major part is empty.
QString PlugInVersionToStr(const TPlugInVersion& version);

// The class reference of plug-ins, with their class functions.
class TPlugInClass : public TClass {
public:
  using TClass::TClass;
  virtual QString Caption() const = 0;
  virtual QString Description() const = 0;
  virtual QString Copyright() const = 0;
  virtual TPlugInVersion Version() const = 0;
};

class TPlugIn : public TPersistent {
public:
  using Class = TPlugInClass;
  template <class T, class Base = TPlugInClass>
  class MetaFor : public TPersistent::MetaFor<T, Base> {
  public:
    using TPersistent::template MetaFor<T, Base>::MetaFor;
    QString Caption() const override { return T::Caption(); }
    QString Description() const override { return T::Description(); }
    QString Copyright() const override { return T::Copyright(); }
    TPlugInVersion Version() const override { return T::Version(); }
  };
  MV_CLASS(TPlugIn, TPersistent)
public:
  TPlugIn() = default;
  static QString Caption() { return {}; }
  static QString Description() { return {}; }
  // The framework's copyright line, a setting of the product's build.
  static QString Copyright();
  static TPlugInVersion Version() { return {}; }
};

class EIntfRefCount : public Exception {
public:
  EIntfRefCount();
};

// A plug-in object that implements interfaces (abstract classes). The count
// of references taken through QueryInterface/_AddRef only detects a
// destruction while references are held; it never frees the object: the
// owner frees it through Destroy().
class TInterfacedPlugIn : public TPlugIn {
  MV_CLASS(TInterfacedPlugIn, TPlugIn)
public:
  static constexpr long S_OK = 0;
  static constexpr long E_NOINTERFACE = long(0x80004002);

  TInterfacedPlugIn();
  ~TInterfacedPlugIn() override;

  int _AddRef();
  int _Release();
  int RefCount() const { return FRefCount.load(); }

  // S_OK and Out set (one reference taken) when the object implements I,
  // else E_NOINTERFACE and Out nullptr.
  template <class I>
  long QueryInterface(I*& out)
  {
    out = dynamic_cast<I*>(this);
    if (!out)
      return E_NOINTERFACE;
    _AddRef();
    return S_OK;
  }
  template <class I>
  bool SupportsInterface()
  {
    return dynamic_cast<I*>(this) != nullptr;
  }

  // Frees Obj; raises EIntfRefCount (and Obj stays alive) while references
  // are held.
  static void Destroy(TInterfacedPlugIn* obj);

private:
  std::atomic<int> FRefCount{0};
};

// The registry of plug-in classes, in registration order, each at most once.
class TPlugIns {
public:
  TPlugIns() = default;
  virtual ~TPlugIns();
  TPlugIns(const TPlugIns&) = delete;
  TPlugIns& operator=(const TPlugIns&) = delete;

  // Enters the class in the process-wide class registry, then appends it;
  // nothing when it is listed already.
  void RegisterPlugInAndClass(const TPlugInClass* cls);
  // Removes the class from the process-wide class registry (always), then
  // from this list when listed.
  void UnRegisterPlugIn(const TPlugInClass* cls);
  // A new list, owned by the caller, of every listed class that is Base or
  // derives from it, in registration order.
  std::unique_ptr<TPlugIns> GetPlugIns(const TClass* base) const;
  // Empties the slots of Base's descendants (Base itself when IncludeBase)
  // and removes them from the process-wide class registry; positions stay.
  void UnRegisterDescendants(const TClass* base, bool includeBase);

  const TPlugInClass* Items(int index) const { return FItems.value(index, nullptr); }
  void SetItems(int index, const TPlugInClass* cls);
  int Count() const { return int(FItems.size()); }
  bool Contains(const TPlugInClass* cls) const { return FItems.contains(cls); }
  int IndexOf(const TPlugInClass* cls) const { return int(FItems.indexOf(cls)); }

  // Range access over the slots (empty slots are nullptr).
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

protected:
  void Append(const TPlugInClass* cls) { FItems.append(cls); }

private:
  QList<const TPlugInClass*> FItems;
};

// Registers the classes of a package in a registry and unregisters exactly
// those, in reverse order. A package's init calls Register() per class; its
// fini calls UnRegisterAll().
class TPlugInRegistrations {
public:
  void Register(TPlugIns* registry, const TPlugInClass* cls);
  void UnRegisterAll();

private:
  QList<QPair<TPlugIns*, const TPlugInClass*>> FItems;
};
