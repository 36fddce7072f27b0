#pragma once
// Settings objects: options of connectors, protocols, impulse sources and
// print settings. A settings object saves itself into and loads itself from
// an INI file (its class decides sections and keys), copies itself through
// an INI file held only in memory, resets to its defaults by copying from a
// fresh instance of its class, tells a listener when it was modified, and
// names the class of the frame that edits it.
#include "PlugIns.h"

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
