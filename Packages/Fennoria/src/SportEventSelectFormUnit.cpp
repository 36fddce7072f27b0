/*
 * Lists the events of the "Event" table in a tree, with title, venue, start and end, newest start
 * first. Rows come from a dataset owned by the window and handed to the browse base. Node fonts
 * show which event is the database module's current one. The base's double-click, add, edit and
 * delete connections are replaced by handlers that also refresh the module's event table or change
 * the current event.
 */
#include "SportEventSelectFormUnit.h"

#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaEventEditorFormUnit.h"
#include "FennoriaGlobals.h"
#include "SportDataModuleUnit.h"
#include "SportDataset.h"
#include "SportInfo.h"

#include <QAction>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QTreeWidget>

MV_DEFINE_CLASS(TSportEventSelectForm)

namespace {
// Data roles above Qt::UserRole: EventIdRole holds Event_ID in column 0, and DateRole holds the
// full QDateTime in columns 2 and 3, which sorting uses instead of the shown short date.
constexpr int EventIdRole = Qt::UserRole + 2;
constexpr int DateRole = Qt::UserRole + 3;
} // namespace

TSportEventSelectForm::TSportEventSelectForm(QWidget* parent) : TSportMdiBrowseDatasetForm(parent)
{
  setObjectName(QStringLiteral("SportEventSelectForm"));
  setWindowTitle(EventSelectTexts::Caption);
  BrowseTree()->setHeaderLabels({QStringLiteral("Titel"), QStringLiteral("Ort"), QStringLiteral("Start"), QStringLiteral("Ende")});
  BrowseTree()->header()->resizeSection(0, 250);
  BrowseTree()->header()->resizeSection(1, 150);
  BrowseTree()->header()->resizeSection(2, 75);
  BrowseTree()->header()->resizeSection(3, 75);
  BrowseTree()->header()->setSortIndicator(2, Qt::DescendingOrder);

  FOpenAction = new QAction(QStringLiteral("Veranstaltung öffnen"), this);
  FOpenAction->setObjectName(QStringLiteral("OpenEventAction"));
  connect(FOpenAction, &QAction::triggered, this, &TSportEventSelectForm::OpenFocusedEvent);
  QMenu* popup = BrowseTreePopupMenu();
  // value(0) gives nullptr for an empty menu, and insertAction with nullptr appends; otherwise the
  // open command goes above the existing first action.
  QAction* first = popup->actions().value(0);
  popup->insertAction(first, FOpenAction);
  popup->insertSeparator(first);

  // Double click opens the event; Enter (through the edit action) edits it.
  disconnect(BrowseTree(), &QTreeWidget::itemDoubleClicked, this, nullptr);
  connect(BrowseTree(), &QTreeWidget::itemDoubleClicked, this, &TSportEventSelectForm::OpenFocusedEvent);
  disconnect(AddRecordAction, &QAction::triggered, this, nullptr);
  disconnect(EditRecordAction, &QAction::triggered, this, nullptr);
  disconnect(DeleteRecordAction, &QAction::triggered, this, nullptr);
  connect(AddRecordAction, &QAction::triggered, this, &TSportEventSelectForm::AddEvent);
  connect(EditRecordAction, &QAction::triggered, this, &TSportEventSelectForm::EditEvent);
  connect(DeleteRecordAction, &QAction::triggered, this, &TSportEventSelectForm::DeleteEvent);

  // The key must be Event_ID, because GetNodeID and the bold marking compare nodes by that value.
  FEventTable = std::make_unique<TSportDataset>(QStringLiteral("Event"), QStringLiteral("Event_ID"));
  SetBrowseDataset(FEventTable.get());
}

TSportEventSelectForm::~TSportEventSelectForm() = default;

void TSportEventSelectForm::OnEventChanged(TObject* sender)
{
  TSportMdiBrowseDatasetForm::OnEventChanged(sender);
  PaintCurrent();
}

const TClass* TSportEventSelectForm::GetRecordEditorFormClass() const
{
  // The editor class name is built from the sport's internal caption: caption "X" gives
  // "TXEventEditorForm". Without a module or sport info it becomes "TEventEditorForm".
  const QString caption = (SportDataModule && SportDataModule->SportInfo()) ? SportDataModule->SportInfo()->GetInternalCaption()
                                                                             : QString();
  return ClassRegistry::GetClass(QStringLiteral("T") + caption + QStringLiteral("EventEditorForm"));
}

void TSportEventSelectForm::SetupRecordEditorForm(QDialog* form)
{
  if (auto* editor = dynamic_cast<TFennoriaEventEditorForm*>(form))
    editor->SetDataset(BrowseDataset());
  else
    throw EClassError(QStringLiteral("Der Veranstaltungsdialog ist kein TFennoriaEventEditorForm"));
}

void TSportEventSelectForm::UpdateNodeData(QTreeWidgetItem* node)
{
  TSportDataset* ds = BrowseDataset();
  // Called with the browse dataset on the row for this node.
  const QDateTime start = ds->FieldByName(QStringLiteral("Event_StartDate")).toDateTime();
  const QDateTime end = ds->FieldByName(QStringLiteral("Event_EndDate")).toDateTime();
  node->setData(0, EventIdRole, ds->FieldByName(QStringLiteral("Event_ID")).toInt());
  node->setText(0, ds->FieldByName(QStringLiteral("Event_Title")).toString());
  node->setText(1, ds->FieldByName(QStringLiteral("Event_Venue")).toString());
  node->setText(2, QLocale().toString(start.date(), QLocale::ShortFormat));
  node->setText(3, QLocale().toString(end.date(), QLocale::ShortFormat));
  node->setData(2, DateRole, start);
  node->setData(3, DateRole, end);
  // The bold marking set here is the same one PaintCurrent sets on every node.
  const bool current = SportDataModule && node->data(0, EventIdRole).toInt() == SportDataModule->GetCurrentEventID();
  for (int c = 0; c < 4; ++c) {
    QFont f = node->font(c);
    f.setBold(current);
    node->setFont(c, f);
  }
}

// Repaints all top-level nodes, because changing the current event changes the font of two nodes
// at once.
void TSportEventSelectForm::PaintCurrent()
{
  const int current = SportDataModule ? SportDataModule->GetCurrentEventID() : -1;
  for (int i = 0; i < BrowseTree()->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = BrowseTree()->topLevelItem(i);
    for (int c = 0; c < 4; ++c) {
      QFont f = node->font(c);
      f.setBold(GetNodeID(node) == current);
      node->setFont(c, f);
    }
  }
}

int TSportEventSelectForm::CompareNodes(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) const
{
  if (column == 2 || column == 3) {
    const QDateTime x = a->data(column, DateRole).toDateTime();
    const QDateTime y = b->data(column, DateRole).toDateTime();
    if (x != y)
      return x < y ? -1 : 1;
    // Equal start dates fall through to the end date, and equal end dates compare as equal,
    // leaving the order to the sort.
    return column < 3 ? CompareNodes(a, b, column + 1) : 0;
  }
  return TSportMdiBrowseDatasetForm::CompareNodes(a, b, column);
}

int TSportEventSelectForm::GetNodeID(const QTreeWidgetItem* node) const
{
  // A node without stored ID gives 0, and no node gives -1.
  return node ? node->data(0, EventIdRole).toInt() : -1;
}

void TSportEventSelectForm::AfterRecordEdit()
{
  TSportMdiBrowseDatasetForm::AfterRecordEdit();
  // Told only now that the row is stored, so that nobody reloads old data.
  if (AppEventNotifier)
    AppEventNotifier->RaiseGlobalEvent(APP_EVENT_MODIFIED, {BrowseDataset()->Key().toString()}, 0, nullptr);
}

void TSportEventSelectForm::OpenFocusedEvent()
{
  QTreeWidgetItem* node = BrowseTree()->currentItem();
  // Nothing happens while the module is Locked.
  if (!node || !SportDataModule || SportDataModule->Locked)
    return;
  SportDataModule->SetCurrentEventByID(GetNodeID(node), false);
  PaintCurrent();
}

void TSportEventSelectForm::AddEvent()
{
  AddRecordActionExecute();
  RefreshEventTable();
}

void TSportEventSelectForm::EditEvent()
{
  EditRecordActionExecute();
  RefreshEventTable();
}

void TSportEventSelectForm::DeleteEvent()
{
  // Taken before the delete, because the node of the deleted event is gone afterwards.
  const bool wasCurrent = SportDataModule && GetNodeID(BrowseTree()->currentItem()) == SportDataModule->GetCurrentEventID();
  DeleteRecordActionExecute();
  RefreshEventTable();
  // The event that is focused now becomes current (raised even when the
  // module already fell back to it).
  if (wasCurrent && SportDataModule && !SportDataModule->Locked && BrowseTree()->currentItem()) {
    SportDataModule->SetCurrentEventByID(GetNodeID(BrowseTree()->currentItem()), true);
    PaintCurrent();
  }
}

// The module keeps its own event table, separate from this window's dataset, and it is reloaded
// here after every add, edit and delete.
void TSportEventSelectForm::RefreshEventTable()
{
  if (SportDataModule)
    SportDataModule->RefreshEventTable();
}
