#pragma once
// Settings objects: options of connectors, protocols, impulse sources and
// print settings. A settings object saves itself into and loads itself from
// an INI file (its class decides sections and keys), copies itself through
// an INI file held only in memory, resets to its defaults by copying from a
// fresh instance of its class, tells a listener when it was modified, and
// names the class of the frame that edits it.
#include "PlugIns.h"

#include <QList>
#include <functional>

class TMemIniFile;
class QWidget;

class TPropertiesClass : public TPlugInClass {
public:
  using TPlugInClass::TPlugInClass;
  // Class name of the editor frame; empty: no editor.
  virtual QString PropertyEditorClassName() const = 0;
  // The class registered under PropertyEditorClassName() in the process-wide
  // class registry (case ignored); nullptr when the name is empty or unknown.
  const TClass* PropertyEditorClass() const;
};

class TProperties;
// Listener of modifications: (Sender, Modified).
using TPropertiesChanged = std::function<void(TProperties* sender, bool modified)>;

class TProperties : public TInterfacedPlugIn {
public:
  using Class = TPropertiesClass;
  template <class T, class Base = TPropertiesClass>
  class MetaFor : public TInterfacedPlugIn::MetaFor<T, Base> {
  public:
    using TInterfacedPlugIn::template MetaFor<T, Base>::MetaFor;
    QString PropertyEditorClassName() const override { return T::PropertyEditorClassName(); }
  };
  MV_CLASS(TProperties, TInterfacedPlugIn)
public:
  TProperties() = default;

  // Calls OnChange(this, true) when a listener is set.
  virtual void Changed();
  static QString PropertyEditorClassName() { return {}; }
  // The class's INI form; the base writes and reads nothing and answers true.
  virtual bool SaveToIniFile(TMemIniFile& ini) const;
  virtual bool LoadFromIniFile(const TMemIniFile& ini);
  // Resets to the defaults of a fresh instance of the object's own class.
  virtual void DefaultValues();
  // For classes that edit themselves in a dialog; true means accepted.
  virtual bool ShowPropertyEditorDialog(const QString& caption, QWidget* parent);

  bool Modified() const { return FModified; }
  // Stores Value; true also calls Changed().
  void SetModified(bool value);

  const TPropertiesChanged& OnChange() const { return FOnChange; }
  void SetOnChange(TPropertiesChanged handler) { FOnChange = std::move(handler); }

  // Copies Source (any settings object) through an in-memory INI file: keys
  // that both classes use are carried over. OnChange and Modified are not
  // copied, and the copy calls no listener.
  void Assign(const TPersistent* source) override;

protected:
  void AssignTo(TPersistent* dest) const override;

private:
  TPropertiesChanged FOnChange;
  bool FModified = false;
};

// One entry of a TPropertiesList: a name, a settings object (owned) and the
// class the settings belong to (typically a plug-in class).
class TPropertiesListItem : public TObject {
  MV_CLASS(TPropertiesListItem, TObject)
public:
  TPropertiesListItem() = default;
  TPropertiesListItem(QString name, TProperties* properties, const TClass* ownerClass);
  ~TPropertiesListItem() override;
  TPropertiesListItem(const TPropertiesListItem&) = delete;
  TPropertiesListItem& operator=(const TPropertiesListItem&) = delete;

  const QString& Name() const { return FName; }
  TProperties* Properties() const { return FProperties; }
  // Replaces the reference; the previous object is not freed.
  void SetProperties(TProperties* properties) { FProperties = properties; }
  const TClass* OwnerClass() const { return FOwnerClass; }

private:
  QString FName;
  TProperties* FProperties = nullptr;
  const TClass* FOwnerClass = nullptr;
};

// A small named collection of settings objects (owning).
class TPropertiesList : public TObject {
  MV_CLASS(TPropertiesList, TObject)
public:
  TPropertiesList() = default;
  ~TPropertiesList() override;
  TPropertiesList(const TPropertiesList&) = delete;
  TPropertiesList& operator=(const TPropertiesList&) = delete;

  // Creates an instance of PropertiesClass through its virtual constructor,
  // appends it under Name with OwnerClass and returns it.
  TProperties* AddProperties(const TClass* ownerClass, const TPropertiesClass* propertiesClass, const QString& name);
  // The settings object of the last item whose object is exactly of Class;
  // nullptr when none is.
  TProperties* GetProperties(const TClass* cls) const;
  // With ClearFirst frees the own items; then for every item of Source, in
  // order, copies its settings into the own object of the same class,
  // creating one (with the source item's owner class and name) when needed.
  void Assign(const TPropertiesList& source, bool clearFirst);
  void Clear();

  int Count() const { return int(FItems.size()); }
  // Items(i): the settings object of item I; SetItems replaces the reference
  // without freeing the previous object.
  TProperties* Items(int index) const;
  void SetItems(int index, TProperties* properties);
  const TPropertiesListItem* Item(int index) const { return FItems.value(index, nullptr); }

private:
  QList<TPropertiesListItem*> FItems;
};

// Orders items by name ignoring case (locale-aware), then by the Caption of
// their settings classes ignoring case.
int CompareTPropertiesListItem(const TPropertiesListItem* item1, const TPropertiesListItem* item2);
