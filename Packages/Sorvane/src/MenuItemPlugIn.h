#pragma once
// Menu commands contributed by packages.
//
// Each command is a plug-in class derived from TMenuItemPlugIn that names the
// main-menu item after which it appears (its anchor, found by objectName), a
// sort order, a short-cut and a caption. The main window turns every
// registered command class into a TMenuItemPlugInAction (CreatePlugInActions)
// and then calls CreatePlugInMenuItems, which inserts each action after its
// anchor. Executing a command creates a fresh instance of its class, calls
// Execute on it and frees it.
#include "PlugIns.h"

#include <QAction>
#include <QImage>
#include <QKeySequence>
#include <QList>

class QMenuBar;
class QWidget;

// Anchors that the main window's menu offers (separator items, most of them
// invisible, that only mark a position).
namespace MenuAnchors {
inline const QString miFileMenu = QStringLiteral("miFileMenu");
inline const QString miAdministration = QStringLiteral("miAdministration");
inline const QString miAdminClasses = QStringLiteral("miAdminClasses");
inline const QString miAdminExtra = QStringLiteral("miAdminExtra");
inline const QString miEvent = QStringLiteral("miEvent");
inline const QString miExtras = QStringLiteral("miExtras");
inline const QString miHelpMenu = QStringLiteral("miHelpMenu");
} // namespace MenuAnchors

class TMenuItemPlugInClass : public TPlugInClass {
public:
  using TPlugInClass::TPlugInClass;
  // Ascending order within one anchor.
  virtual int GetSortOrder() const = 0;
  virtual bool UseGlyph() const = 0;
  // objectName of the main-menu item after which the command goes; the part
  // before the first "/" is also the action's category.
  virtual QString AnchorName() const = 0;
  // Empty: no short-cut.
  virtual QKeySequence ShortCut() const = 0;

  // A new image: with UseGlyph the image resource ":/glyphs/<class name>",
  // otherwise (or when there is none) a fully transparent 16 by 16 image.
  QImage GetGlyph() const;
};

class TMenuItemPlugIn : public TInterfacedPlugIn {
public:
  using Class = TMenuItemPlugInClass;
  template <class T, class Base = TMenuItemPlugInClass>
  class MetaFor : public TInterfacedPlugIn::MetaFor<T, Base> {
  public:
    using TInterfacedPlugIn::template MetaFor<T, Base>::MetaFor;
    int GetSortOrder() const override { return T::GetSortOrder(); }
    bool UseGlyph() const override { return T::UseGlyph(); }
    QString AnchorName() const override { return T::AnchorName(); }
    QKeySequence ShortCut() const override { return T::ShortCut(); }
  };
  MV_CLASS(TMenuItemPlugIn, TInterfacedPlugIn)
public:
  TMenuItemPlugIn() = default;

  static int GetSortOrder() { return 0; }
  static bool UseGlyph() { return false; }
  static QString AnchorName() { return {}; }
  static QKeySequence ShortCut() { return {}; }

  virtual bool GetEnabled() { return true; }
  virtual void SetEnabled(bool value) {}
  virtual void Execute() {}
};

// One action per command class. It keeps one instance of the class, which
// only answers GetAnchor; every execution runs on a fresh instance.
class TMenuItemPlugInAction : public QAction {
  Q_OBJECT
public:
  // CommandClass may be nullptr or a class that is no command: the action
  // then does nothing when triggered.
  TMenuItemPlugInAction(QObject* owner, const TClass* commandClass);
  ~TMenuItemPlugInAction() override;

  const TMenuItemPlugInClass* CommandClass() const { return FCommandClass; }
  // The kept instance's AnchorName; empty without an instance.
  QString GetAnchor() const;
  // The class's AnchorName up to the first "/" (the whole name without one).
  QString GetCategory() const;

  // Creates a fresh instance, runs Execute when it answers GetEnabled true,
  // frees it. Exceptions of the command propagate to the caller.
  void ExecutePlugIn();

private:
  // The triggered handler: errors are shown here, never passed into the
  // event loop.
  void Triggered();

  const TMenuItemPlugInClass* FCommandClass = nullptr;
  TMenuItemPlugIn* FInstance = nullptr;
};

// Negative when the first sorts earlier (smaller GetSortOrder), 0 when equal.
int CompareMenuItemPlugBySortOrder(const TMenuItemPlugInClass* item1, const TMenuItemPlugInClass* item2);

// The command classes of PlugIns (TMenuItemPlugIn and descendants), sorted
// by sort order; equal sort orders keep their registration order, so the
// menu is the same on every start.
QList<const TMenuItemPlugInClass*> GetSortedMenuItemPlugIns(const TPlugIns& plugIns);

// One TMenuItemPlugInAction, owned by Owner, per command class of PlugIns in
// sorted order.
QList<QAction*> CreatePlugInActions(const TPlugIns& plugIns, QObject* owner);

// Inserts every TMenuItemPlugInAction of Actions (others are skipped) into
// MainMenu directly after the item whose objectName equals its anchor
// (case-sensitive, searched depth first); actions whose anchor is missing or
// empty are appended to the top level. Walking the list backwards puts the
// commands of one anchor below it in list order. Nothing happens without a
// menu.
void CreatePlugInMenuItems(const QList<QAction*>& actions, QMenuBar* mainMenu);
