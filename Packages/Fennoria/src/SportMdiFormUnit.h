#pragma once
// Base of the document windows. A document window lives inside the main
// window's MDI area, or as a top-level window of its own while
// NewFormsAsMDIChilds is False (decided when the window is created); closing
// it frees it. An event-aware window (GetIsEventAware) hears, through
// OnEventChanged, that the current event changed.
//
// Windows are created with new and handed to ShowSportForm, which puts them
// into the MDI area (or shows them on their own).
//
// A window may bring menus of its own (GetMergeMenus): while it is the
// active MDI child they are merged into the main menu bar by group index
// (SetMenuGroupIndex): a child menu goes among the main menus in group-index
// order, and replaces the main menus with the same group index.
#include "Classes.h"

#include <QList>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;
class QMenu;

// True at start: new document windows open inside the main window.
extern bool NewFormsAsMDIChilds;

// The MDI area of the main window; nullptr while there is none (windows
// then open on their own).
QMdiArea* SportMdiArea();
void SetSportMdiArea(QMdiArea* area);

// The group index of a menu for merging (0 when never set).
void SetMenuGroupIndex(QMenu* menu, int groupIndex);
int MenuGroupIndex(const QMenu* menu);

class TSportMdiForm : public QWidget, public TObject {
  Q_OBJECT
  MV_CLASS(TSportMdiForm, TObject)
public:
  explicit TSportMdiForm(QWidget* parent = nullptr);
  ~TSportMdiForm() override;

  // Whether the window hears of changes of the current event.
  virtual bool GetIsEventAware() const { return false; }
  // Runs after the current event changed (event-aware windows only);
  // overrides call the inherited one.
  virtual void OnEventChanged(TObject* sender) {}
  // Whether several windows of the class may be open at once.
  static bool AllowMultipleInstances() { return true; }

  // Menus merged into the main menu bar while this window is the active MDI
  // child (the window owns them).
  virtual QList<QMenu*> GetMergeMenus() const { return {}; }

  // True when the window was created for the MDI area.
  bool IsMdiChild() const { return FMdiChild; }
  // The MDI frame around the window; nullptr when it shows on its own.
  QMdiSubWindow* SubWindow() const;
  // Shows the window and makes it the active one.
  void BringToFront();

  // Every open document window, in creation order.
  static QList<TSportMdiForm*> OpenForms();

private:
  void EventChangedHandler(TObject* sender);
  bool FMdiChild;
};

// Shows a new document window: in the MDI area when it was created as an MDI
// child and there is one, else on its own.
void ShowSportForm(TSportMdiForm* form);
