/*
 * Turns registered command classes into QActions and places them in the main menu.
 * GetSortedMenuItemPlugIns filters the registry to command classes and sorts them, and
 * CreatePlugInActions wraps each in a TMenuItemPlugInAction. CreatePlugInMenuItems then finds each
 * action's anchor by object name, depth first, and inserts the action after it. Triggering an
 * action runs a fresh command instance and reports its exceptions in a message box.
 */
#include "MenuItemPlugIn.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <algorithm>
#include <memory>

QImage TMenuItemPlugInClass::GetGlyph() const
{
  if (UseGlyph()) {
    // The resource path is keyed by the class's ClassName; a missing resource gives a null image
    // and falls through to the fallback.
    QImage image(QStringLiteral(":/glyphs/%1").arg(ClassName()));
    if (!image.isNull())
      return image;
  }
  // ARGB32 filled with transparent, so the fallback draws nothing.
  QImage empty(16, 16, QImage::Format_ARGB32);
  empty.fill(Qt::transparent);
  return empty;
}

MV_DEFINE_CLASS(TMenuItemPlugIn)

// --- TMenuItemPlugInAction ---

TMenuItemPlugInAction::TMenuItemPlugInAction(QObject* owner, const TClass* commandClass) : QAction(owner)
{
  // Both checks must pass; otherwise the class stays null and the action gets no text, no instance
  // and no effect.
  if (commandClass && commandClass->InheritsFrom(TMenuItemPlugIn::StaticClass()))
    FCommandClass = dynamic_cast<const TMenuItemPlugInClass*>(commandClass);
  if (FCommandClass) {
    setObjectName(FCommandClass->ClassName());
    setText(FCommandClass->Caption());
    setShortcut(FCommandClass->ShortCut());
    setStatusTip(FCommandClass->Description());
    setToolTip(FCommandClass->Description());
    // The action takes ownership from the unique_ptr and frees the instance in its destructor.
    FInstance = FCommandClass->Create<TMenuItemPlugIn>().release();
  }
  // Connected in every case; Triggered does nothing when there is no class.
  connect(this, &QAction::triggered, this, &TMenuItemPlugInAction::Triggered);
}

TMenuItemPlugInAction::~TMenuItemPlugInAction()
{
  FCommandClass = nullptr;
  delete FInstance;
}

QString TMenuItemPlugInAction::GetAnchor() const
{
  // Asked through the instance's class: the class function of the most
  // derived class answers.
  const auto* cls = FInstance ? dynamic_cast<const TMenuItemPlugInClass*>(FInstance->ClassType()) : nullptr;
  return cls ? cls->AnchorName() : QString();
}

QString TMenuItemPlugInAction::GetCategory() const
{
  if (!FCommandClass)
    return {};
  const QString anchor = FCommandClass->AnchorName();
  const qsizetype slash = anchor.indexOf(u'/');
  // Example: "miExtras/Tools" gives "miExtras".
  return slash < 0 ? anchor : anchor.left(slash);
}

void TMenuItemPlugInAction::ExecutePlugIn()
{
  if (!FCommandClass)
    return;
  std::unique_ptr<TMenuItemPlugIn> command = FCommandClass->Create<TMenuItemPlugIn>();
  // The unique_ptr frees the command even when Execute throws.
  if (command && command->GetEnabled())
    command->Execute();
}

void TMenuItemPlugInAction::Triggered()
{
  QString message;
  try {
    ExecutePlugIn();
    // Only framework Exceptions and std::exceptions are caught; any other exception type leaves
    // this handler.
    return;
  } catch (const Exception& e) {
    message = e.Message();
  } catch (const std::exception& e) {
    message = QString::fromLocal8Bit(e.what());
  }
  QWidget* parent = QApplication::activeWindow();
  // Titled with the application name and parented on the window that is active when the error
  // occurs.
  QMessageBox::critical(parent, QApplication::applicationName(), message);
}

// --- sorting and menu building ---

int CompareMenuItemPlugBySortOrder(const TMenuItemPlugInClass* item1, const TMenuItemPlugInClass* item2)
{
  // The sign of the difference, without overflowing at the ends of the range.
  const int a = item1->GetSortOrder();
  const int b = item2->GetSortOrder();
  return (a > b) - (a < b);
}

QList<const TMenuItemPlugInClass*> GetSortedMenuItemPlugIns(const TPlugIns& plugIns)
{
  QList<const TMenuItemPlugInClass*> result;
  // The filtered registry is owned here and freed on return; the class pointers taken from it are
  // kept.
  const std::unique_ptr<TPlugIns> commands = plugIns.GetPlugIns(TMenuItemPlugIn::StaticClass());
  for (const TPlugInClass* cls : *commands)
    if (const auto* command = dynamic_cast<const TMenuItemPlugInClass*>(cls))
      result.append(command);
  std::stable_sort(result.begin(), result.end(), [](const auto* a, const auto* b) {
    return CompareMenuItemPlugBySortOrder(a, b) < 0;
  });
  return result;
}

QList<QAction*> CreatePlugInActions(const TPlugIns& plugIns, QObject* owner)
{
  QList<QAction*> actions;
  for (const TMenuItemPlugInClass* cls : GetSortedMenuItemPlugIns(plugIns))
    actions.append(new TMenuItemPlugInAction(owner, cls));
  return actions;
}

namespace {

struct TAnchorPlace {
  QWidget* Container = nullptr; // the menu bar or menu that holds the anchor
  QAction* Anchor = nullptr;
};

QString ItemName(const QAction* action)
{
  if (!action->objectName().isEmpty())
    return action->objectName();
  // An action that opens a submenu may carry no name of its own, so the submenu's objectName
  // stands for it.
  if (const QMenu* menu = action->menu())
    return menu->objectName();
  return {};
}

bool FindAnchor(QWidget* container, const QString& name, TAnchorPlace& place)
{
  for (QAction* item : container->actions()) {
    if (ItemName(item) == name) {
      // The first match in action order wins; a submenu is searched before the siblings that
      // follow it.
      place = {container, item};
      return true;
    }
    if (QMenu* sub = item->menu())
      if (FindAnchor(sub, name, place))
        return true;
  }
  return false;
}

} // namespace

void CreatePlugInMenuItems(const QList<QAction*>& actions, QMenuBar* mainMenu)
{
  if (!mainMenu)
    return;
  // Each anchored action goes straight after its anchor and pushes earlier-inserted ones down. For
  // A then B on one anchor, B goes in first and A lands above it, giving anchor, A, B. Actions
  // appended at the top level end up in reverse list order.
  for (qsizetype i = actions.size() - 1; i >= 0; --i) {
    auto* action = qobject_cast<TMenuItemPlugInAction*>(actions.at(i));
    if (!action)
      continue;
    const QString anchor = action->GetAnchor();
    TAnchorPlace place;
    // An empty anchor names no item: such a command goes to the top level.
    if (!anchor.isEmpty() && FindAnchor(mainMenu, anchor, place)) {
      const QList<QAction*> items = place.Container->actions();
      const qsizetype at = items.indexOf(place.Anchor);
      // Inserts before the anchor's successor; when the anchor is last, the action is appended.
      if (at + 1 < items.size())
        place.Container->insertAction(items.at(at + 1), action);
      else
        place.Container->addAction(action);
    } else {
      mainMenu->addAction(action);
    }
  }
}
