#pragma once
// Text variables: names between two "%" in texts such as page headers and
// footers ("Seite %PageNumber%"), replaced by values at output time. Each
// variable is a plug-in class derived from TVariablePlugIn that answers to
// one or more alias names and computes its value, optionally from an
// information object (the print job being printed).
//
// A variable name consists of letters, digits, "." and "_" ("PageNumber",
// "Job.CreationDate", "Auftrag.Zeit"). A "%" that does not open such a name
// before the next "%" is plain text, so "50% von %PageNumber%" keeps its
// " von ". "%%" stands for one "%".
#include "PlugIns.h"

#include <QList>
#include <QPair>

// The character that encloses variable names.
inline constexpr char16_t VariableDelimiter = u'%';

// The application's registry of variable classes; exists while the framework
// is initialised (SorvanePackageInit to SorvanePackageFini).
extern TPlugIns* ApplicationVariables;

class TVariablePlugInClass : public TPlugInClass {
public:
  using TPlugInClass::TPlugInClass;
  // The value for the information object (which may be nullptr).
  virtual QString ResolveVariable(TObject* infoObject) const = 0;
  // The class the information object must belong to; nullptr: none needed.
  virtual const TClass* NeedInfoClass() const = 0;
  // Base: true when InfoObject is given and belongs to NeedInfoClass (or a
  // class derived from it); false when NeedInfoClass is nullptr.
  virtual bool SupportsInfoObject(TObject* infoObject) const = 0;
  // The alias names, separated by CR LF.
  virtual QString VariableNames() const = 0;

  // True when Name, as given, equals one of the aliases in lower case
  // (callers pass lower-case names).
  bool IsVariable(const QString& name) const;
  void GetValue(TObject* infoObject, QString& value) const { value = ResolveVariable(infoObject); }
  // The aliases: VariableNames split at CR LF; none for an empty text.
  QStringList Aliases() const;

protected:
  bool DefaultSupportsInfoObject(TObject* infoObject) const;
};

class TVariablePlugIn : public TPlugIn {
public:
  using Class = TVariablePlugInClass;
  template <class T, class Base = TVariablePlugInClass>
  class MetaFor : public TPlugIn::MetaFor<T, Base> {
  public:
    using TPlugIn::template MetaFor<T, Base>::MetaFor;
    QString ResolveVariable(TObject* infoObject) const override { return T::ResolveVariable(infoObject); }
    const TClass* NeedInfoClass() const override { return T::NeedInfoClass(); }
    bool SupportsInfoObject(TObject* infoObject) const override
    {
      // The base answer depends on the most derived NeedInfoClass, which
      // only the descriptor knows.
      if (&T::SupportsInfoObject == &TVariablePlugIn::SupportsInfoObject)
        return this->DefaultSupportsInfoObject(infoObject);
      return T::SupportsInfoObject(infoObject);
    }
    QString VariableNames() const override { return T::VariableNames(); }
  };
  MV_CLASS(TVariablePlugIn, TPlugIn)
public:
  static QString ResolveVariable(TObject* infoObject) { return {}; }
  static const TClass* NeedInfoClass() { return nullptr; }
  // Classes that override this decide alone; the base is answered by the
  // class descriptor (see TVariablePlugInClass::SupportsInfoObject).
  static bool SupportsInfoObject(TObject* infoObject) { return false; }
  static QString VariableNames() { return {}; }
};

// Replaces the variables of texts, looking them up in a registry.
class TVariableParser : public TObject {
  MV_CLASS(TVariableParser, TObject)
public:
  // PlugIns: the registry to search, not owned (usually ApplicationVariables).
  explicit TVariableParser(const TPlugIns* plugIns = nullptr);
  ~TVariableParser() override;

  // Base: Value becomes "?", Found stays as it was.
  virtual void GetVarValue(const QString& name, TObject* infoObject, QString& value, bool& found);
  // Prepares lookups after the registry changed; the base does nothing.
  virtual void InitParsing() {}

  // Text with every variable replaced. KeepUnknown keeps a variable that no
  // class answers as "%" + its name in lower case + "%", so that a later
  // pass can still replace it; otherwise it becomes what the lookup left
  // (empty for the fast parser, "?" for this base).
  QString Parse(const QString& text, TObject* infoObject, bool keepUnknown);

  const TPlugIns* PlugIns() const { return FPlugIns; }

protected:
  const TPlugIns* FPlugIns;
};

// A parser with a sorted table of all aliases of the registry's variable
// classes. InitParsing must run after classes were registered or removed and
// before parsing; Parse does not call it.
class TVariableFastParser : public TVariableParser {
  MV_CLASS(TVariableFastParser, TVariableParser)
public:
  explicit TVariableFastParser(const TPlugIns* plugIns = nullptr);

  // Value becomes empty; Found tells whether a class answers to Name and
  // supports the information object, and then Value is its value.
  void GetVarValue(const QString& name, TObject* infoObject, QString& value, bool& found) override;
  void InitParsing() override;

  int TableCount() const { return int(FTable.size()); }

private:
  // (alias in lower case, class), sorted by alias.
  QList<QPair<QString, const TVariablePlugInClass*>> FTable;
};

// Value becomes empty; then the first class of PlugIns, in registry order,
// that derives from TVariablePlugIn and answers to Name decides: a class that
// needs an information object gives its value only when it supports
// InfoObject; one that needs none gives its value for no object.
void GetVariableValue(const TPlugIns* plugIns, TObject* infoObject, const QString& name, QString& value);
// The replacement of TVariableParser::Parse with GetVariableValue as lookup;
// unknown variables become empty.
QString ReplaceVariables(const TPlugIns* plugIns, TObject* infoObject, const QString& text);
