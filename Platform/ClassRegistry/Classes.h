#pragma once
// Class references, class functions and virtual constructors.
//
// A class that others must be able to create or find by name describes itself
// with a class descriptor (a TClass, or a subclass that adds class-level
// virtual operations). The descriptor of T is T::StaticClass(); an object's
// is ClassType(). The descriptor carries the class name, its parent's
// descriptor and a virtual constructor (NewInstance / Create<T>()).
//
// Declaring a class:
//
//   class TMyPlugIn : public TPlugIn {
//     MV_CLASS(TMyPlugIn, TPlugIn)
//   public:
//     static QString Caption() { return "Mein Plug-in"; }   // class function
//   };
//   MV_DEFINE_CLASS(TMyPlugIn)                                // in the .cpp
//
// Class functions are static member functions; the descriptor forwards to the
// most derived one, so TMyPlugIn::StaticClass()->Caption() and a TPlugInClass*
// pointing at it both answer "Mein Plug-in" without an instance.
//
// A base that adds class functions declares, before MV_CLASS, its descriptor
// type as `Class` and a template `MetaFor<T, Base>` that implements it by
// forwarding to T's statics (see TPlugIn for the pattern). Classes that add no
// class functions inherit both.
#include <QString>
#include <memory>
#include <stdexcept>
#include <type_traits>

class TObject;

// Base of every exception of the system: a message (German where users see it).
class Exception : public std::exception {
public:
  explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
  const QString& Message() const { return FMessage; }
  const char* what() const noexcept override { return FUtf8.constData(); }

private:
  QString FMessage;
  QByteArray FUtf8;
};

// Raised when a class cannot be registered or is not found by name.
class EClassError : public Exception {
public:
  using Exception::Exception;
};

class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// The class reference: one descriptor object per class, living as long as the
// code that defines the class is loaded.
class TClass {
public:
  TClass(const char* name, const TClass* parent);
  virtual ~TClass();
  TClass(const TClass&) = delete;
  TClass& operator=(const TClass&) = delete;

  const QString& ClassName() const { return FName; }
  const TClass* ClassParent() const { return FParent; }
  // True when this class is Base or derives from it.
  bool InheritsFrom(const TClass* base) const;

  // The virtual constructor: a new instance of the most derived class, owned
  // by the caller; nullptr for abstract classes and classes without a
  // default constructor.
  virtual TObject* NewInstance() const = 0;
  virtual bool IsAbstract() const = 0;

  // NewInstance() cast to T; nullptr when the instance is no T.
  template <class T>
  std::unique_ptr<T> Create() const;

private:
  QString FName;
  const TClass* FParent;
};

// Root of the classes that have descriptors.
class TObject {
public:
  using Class = TClass;
  template <class T, class Base = TClass>
  class MetaFor : public Base {
  public:
    using Base::Base;
    TObject* NewInstance() const override
    {
      if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
        return nullptr;
      else
        return new T();
    }
    bool IsAbstract() const override { return std::is_abstract_v<T>; }
  };

  TObject() = default;
  virtual ~TObject();
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;

  static const TClass* StaticClass();
  virtual const TClass* ClassType() const { return StaticClass(); }
  QString ClassName() const { return ClassType()->ClassName(); }
  bool InheritsFrom(const TClass* base) const { return ClassType()->InheritsFrom(base); }
};

template <class T>
std::unique_ptr<T> TClass::Create() const
{
  std::unique_ptr<TObject> obj(NewInstance());
  if (auto* t = dynamic_cast<T*>(obj.get())) {
    obj.release();
    return std::unique_ptr<T>(t);
  }
  return nullptr;
}

#define MV_CLASS(ThisClass, ParentClass)                                                            \
public:                                                                                            \
  using Inherited = ParentClass;                                                                   \
  static const ThisClass::Class* StaticClass();                                                    \
  const TClass* ClassType() const override { return StaticClass(); }                               \
                                                                                                   \
private:

#define MV_DEFINE_CLASS(ThisClass)                                                                 \
  const ThisClass::Class* ThisClass::StaticClass()                                                 \
  {                                                                                                \
    static const ThisClass::MetaFor<ThisClass> meta(#ThisClass, ThisClass::Inherited::StaticClass()); \
    return &meta;                                                                                  \
  }

// TPersistent: objects that can copy themselves from others (Assign).
class TPersistent : public TObject {
  MV_CLASS(TPersistent, TObject)
public:
  // Copies Source into this object. The base hands the work to Source's
  // AssignTo, which raises EConvertError when no class knows the pair.
  virtual void Assign(const TPersistent* source);

protected:
  virtual void AssignTo(TPersistent* dest) const;
};

// The process-wide class registry: class name to class, names compared
// without regard to case, one class per name in the whole process.
namespace ClassRegistry {
// Enters Class. Registering the same class again does nothing; another class
// with the same name is refused with EClassError naming the package being
// loaded. Recorded in the current package context, so that a package that
// fails or is released leaves nothing behind.
void RegisterClass(const TClass* cls);
// Removes Class (by identity); nothing happens when it is not registered.
void UnRegisterClass(const TClass* cls);
// The class registered under Name, or nullptr.
const TClass* GetClass(const QString& name);
// As GetClass, but raises EClassError ("Klasse %s nicht gefunden") when unknown.
const TClass* FindClass(const QString& name);
bool IsRegistered(const TClass* cls);
int Count();
} // namespace ClassRegistry
