/*
 * Keeps the shared state of the document windows: the MDI area, the list of open windows and the
 * menus' group indices. It also shows and raises a window in either of its two modes.
 */
#include "SportMdiFormUnit.h"

#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

MV_DEFINE_CLASS(TSportMdiForm)

bool NewFormsAsMDIChilds = true;

namespace {
// A QPointer turns null by itself when the area is destroyed, so SportMdiArea then returns
// nullptr.
QPointer<QMdiArea> GMdiArea;
QList<TSportMdiForm*>& Forms()
{
  static QList<TSportMdiForm*> forms;
  return forms;
}
// The group index is a dynamic Qt property on the menu; toInt of an unset property gives 0.
const char* const GroupIndexProperty = "MenuGroupIndex";
} // namespace

QMdiArea* SportMdiArea() { return GMdiArea.data(); }
void SetSportMdiArea(QMdiArea* area) { GMdiArea = area; }

void SetMenuGroupIndex(QMenu* menu, int groupIndex) { menu->setProperty(GroupIndexProperty, groupIndex); }
int MenuGroupIndex(const QMenu* menu) { return menu->property(GroupIndexProperty).toInt(); }

// The mode is copied from NewFormsAsMDIChilds here; changing the global later does not move
// existing windows.
TSportMdiForm::TSportMdiForm(QWidget* parent) : QWidget(parent), FMdiChild(NewFormsAsMDIChilds)
{
  setObjectName(QStringLiteral("SportMdiForm"));
  // Closing deletes the window, and the destructor removes it from the open-window list.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 480);
  Forms().append(this);
  // Registered for every window; only event-aware ones pass it on (the
  // answer of a derived class is not known while the base is constructed).
  if (AppEventNotifier)
    AppEventNotifier->RegisterHandler(APP_EVENT_CHANGED, TNotifyEvent(this, &TSportMdiForm::EventChangedHandler), this);
}

TSportMdiForm::~TSportMdiForm()
{
  if (AppEventNotifier)
    AppEventNotifier->UnRegisterHandler(APP_EVENT_CHANGED, this);
  Forms().removeAll(this);
}

void TSportMdiForm::EventChangedHandler(TObject* sender)
{
  if (GetIsEventAware())
    OnEventChanged(sender);
}

QMdiSubWindow* TSportMdiForm::SubWindow() const
{
  // Non-null only after ShowSportForm has wrapped the window in an MDI frame.
  return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TSportMdiForm::BringToFront()
{
  if (QMdiSubWindow* sub = SubWindow()) {
    // Restores a minimized window first, so that it does not stay an icon after activation.
    if (sub->isMinimized())
      sub->showNormal();
    sub->show();
    if (QMdiArea* area = sub->mdiArea())
      area->setActiveSubWindow(sub);
    setFocus();
  } else {
    if (isMinimized())
      showNormal();
    show();
    raise();
    activateWindow();
  }
}

QList<TSportMdiForm*> TSportMdiForm::OpenForms() { return Forms(); }

void ShowSportForm(TSportMdiForm* form)
{
  QMdiArea* area = SportMdiArea();
  // A window that already has a frame, is not an MDI child, or finds no MDI area is only raised.
  if (form->IsMdiChild() && area && !form->SubWindow()) {
    QMdiSubWindow* sub = area->addSubWindow(form);
    // The frame is freed on close too, besides the window inside it. The title is copied once, so
    // later title changes of the form do not reach the frame.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    sub->show();
    area->setActiveSubWindow(sub);
  } else {
    form->show();
    form->raise();
    form->activateWindow();
  }
}
