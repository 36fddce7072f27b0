/*
 * Shows a dataset as a flat, sortable tree and keeps the tree and the dataset's current record in
 * step. The first show fills the tree from the dataset (FormActivate, FillBrowseTree). Each row is
 * filled by FillNode from whichever record is current in the dataset. Before a row's record is
 * edited or deleted, SelectCurrentRecord moves the dataset to the row's record number and checks
 * the row's key. After a dataset change, the tree is patched (AddNewRecordNode, AfterRecordEdit,
 * the renumbering in DeleteRecordActionExecute) or rebuilt (RefreshActionExecute).
 */
#include "SportMdiBrowseDatasetFormUnit.h"

#include "DbAccess.h"
#include "SportDataset.h"
#include "SportDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

MV_DEFINE_CLASS(TSportMdiBrowseDatasetForm)

namespace {
// Both values are stored on column 0 of a row, whatever columns the derived window fills.
constexpr int RecordNumberRole = Qt::UserRole;
constexpr int KeyRole = Qt::UserRole + 1;

// Rows sort through the window's CompareNodes.
class TBrowseTreeItem : public QTreeWidgetItem {
public:
  // Keeps the form so that QTreeWidget's sorting, which calls operator<, goes through the virtual
  // CompareNodes with the tree's current sort column (column 0 while the item is in no tree).
  explicit TBrowseTreeItem(const TSportMdiBrowseDatasetForm* form) : FForm(form) {}
  bool operator<(const QTreeWidgetItem& other) const override
  {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return FForm->CompareNodes(this, &other, column) < 0;
  }

private:
  const TSportMdiBrowseDatasetForm* FForm;
};

// Enter in the tree edits the focused record.
class TEnterFilter : public QObject {
public:
  // Both the main Return key and the keypad Enter trigger the action and swallow the key press;
  // every other event passes through unchanged.
  TEnterFilter(QObject* parent, QAction* action) : QObject(parent), FAction(action) {}
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        FAction->trigger();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QAction* FAction;
};
} // namespace

TSportMdiBrowseDatasetForm::TSportMdiBrowseDatasetForm(QWidget* parent) : TSportMdiDbForm(parent)
{
  setObjectName(QStringLiteral("SportMdiBrowseDatasetForm"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FTree = new QTreeWidget(this);
  FTree->setObjectName(QStringLiteral("BrowseTree"));
  FTree->setRootIsDecorated(false);
  FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTree->setSortingEnabled(true);
  FTree->header()->setSectionsMovable(true);
  FTree->header()->setSortIndicatorShown(true);
  FTree->header()->setSortIndicator(0, Qt::AscendingOrder);
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(FTree);

  // WidgetWithChildrenShortcut makes each shortcut work only while the focus is inside this
  // window, so several open list windows do not clash.
  auto newAction = [this](const char* name, const QString& caption, const QKeySequence& shortcut) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    return a;
  };
  // Edit has no shortcut of its own; Enter (TEnterFilter) and a double-click reach it instead.
  EditRecordAction = newAction("EditRecordAction", QStringLiteral("Bearbeiten"), QKeySequence());
  AddRecordAction = newAction("AddRecordAction", QStringLiteral("Hinzufügen"), QKeySequence(Qt::CTRL | Qt::Key_Insert));
  DeleteRecordAction = newAction("DeleteRecordAction", QStringLiteral("Löschen"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
  RefreshAction = newAction("RefreshAction", QStringLiteral("Aktualisieren"), QKeySequence(Qt::Key_F5));
  connect(EditRecordAction, &QAction::triggered, this, &TSportMdiBrowseDatasetForm::EditRecordActionExecute);
  connect(AddRecordAction, &QAction::triggered, this, &TSportMdiBrowseDatasetForm::AddRecordActionExecute);
  connect(DeleteRecordAction, &QAction::triggered, this, &TSportMdiBrowseDatasetForm::DeleteRecordActionExecute);
  connect(RefreshAction, &QAction::triggered, this, &TSportMdiBrowseDatasetForm::RefreshActionExecute);

  FPopup = new QMenu(this);
  FPopup->setObjectName(QStringLiteral("BrowseTreePopupMenu"));
  FPopup->addAction(EditRecordAction);
  FPopup->addAction(AddRecordAction);
  FPopup->addAction(DeleteRecordAction);
  FPopup->addSeparator();
  FPopup->addAction(RefreshAction);
  // A right-click on a row first makes that row current, so the menu's actions work on it; on
  // empty space the current row stays as it was.
  connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (QTreeWidgetItem* item = FTree->itemAt(pos))
      FTree->setCurrentItem(item);
    FPopup->popup(FTree->viewport()->mapToGlobal(pos));
  });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { EditRecordAction->trigger(); });
  // The filter is parented to the form, so it is freed with the window.
  FTree->installEventFilter(new TEnterFilter(this, EditRecordAction));
  // Enabled once the derived window can answer (after construction).
  EditRecordAction->setEnabled(false);
}

TSportMdiBrowseDatasetForm::~TSportMdiBrowseDatasetForm() = default;

void TSportMdiBrowseDatasetForm::SetBrowseDataset(TSportDataset* dataset)
{
  // Only opens the dataset; the tree is filled on the first show (FFillPending), so assigning a
  // dataset later leaves the tree unchanged until Refresh.
  FDataset = dataset;
  if (FDataset && !FDataset->Active())
    FDataset->Open();
}

void TSportMdiBrowseDatasetForm::showEvent(QShowEvent* event)
{
  TSportMdiDbForm::showEvent(event);
  // Runs on every show; FormActivate re-checks the edit action each time but fills the tree only
  // once.
  FormActivate();
}

void TSportMdiBrowseDatasetForm::FormActivate()
{
  EditRecordAction->setEnabled(GetRecordEditorFormClass() != nullptr);
  if (!FFillPending)
    return;
  FFillPending = false;
  FillBrowseTree();
  // Keeps the sort order the header already has and only switches the column to the derived
  // window's initial one.
  FTree->header()->setSortIndicator(GetInitialSortColumn(), FTree->header()->sortIndicatorOrder());
  SortTree();
}

void TSportMdiBrowseDatasetForm::SortTree()
{
  FTree->sortItems(FTree->header()->sortIndicatorSection(), FTree->header()->sortIndicatorOrder());
}

int TSportMdiBrowseDatasetForm::GetNodeRecordNumber(const QTreeWidgetItem* node) const
{
  // A null node gives -1; a node that never got a number gives 0, because an empty QVariant
  // converts to 0.
  return node ? node->data(0, RecordNumberRole).toInt() : -1;
}

void TSportMdiBrowseDatasetForm::SetNodeRecordNumber(QTreeWidgetItem* node, int number)
{
  node->setData(0, RecordNumberRole, number);
}

QVariant TSportMdiBrowseDatasetForm::GetNodeKey(const QTreeWidgetItem* node) const
{
  return node ? node->data(0, KeyRole) : QVariant();
}

QTreeWidgetItem* TSportMdiBrowseDatasetForm::NewNode() { return new TBrowseTreeItem(this); }

// UpdateNodeData runs first, and the number and key are then taken from the same current record,
// so the dataset must be positioned on the row's record before the call.
void TSportMdiBrowseDatasetForm::FillNode(QTreeWidgetItem* node)
{
  UpdateNodeData(node);
  SetNodeRecordNumber(node, FDataset->RecNo());
  node->setData(0, KeyRole, FDataset->Key());
}

void TSportMdiBrowseDatasetForm::FillBrowseTree()
{
  // Sorting is off while rows are added, so that they are not re-sorted one by one. Re-enabling it
  // sorts the whole tree once, and the rows are added as one list. Afterwards the dataset stands
  // at Eof.
  FTree->setUpdatesEnabled(false);
  const bool sorting = FTree->isSortingEnabled();
  FTree->setSortingEnabled(false);
  FTree->clear();
  if (FDataset && FDataset->Active()) {
    FDataset->First();
    QList<QTreeWidgetItem*> nodes;
    while (!FDataset->Eof()) {
      QTreeWidgetItem* node = NewNode();
      FillNode(node);
      nodes << node;
      FDataset->Next();
    }
    FTree->addTopLevelItems(nodes);
  }
  FTree->setSortingEnabled(sorting);
  FTree->setUpdatesEnabled(true);
}

int TSportMdiBrowseDatasetForm::CompareNodes(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) const
{
  // Built once, on the first comparison, with the default locale, and shared by every list window
  // from then on.
  static const QCollator collator = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
  }();
  const int columns = FTree->columnCount();
  // Starts at the sort column and moves right; columns left of it are never consulted. Example
  // with column 1: "Meier" against "Meier" ties, so column 2 decides; equal texts in all remaining
  // columns give 0.
  for (int c = column; c < columns; ++c) {
    const int r = collator.compare(a->text(c), b->text(c));
    if (r != 0)
      return r;
  }
  return 0;
}

int TSportMdiBrowseDatasetForm::GetCurrentRecordNumber() const
{
  QTreeWidgetItem* node = FTree->currentItem();
  return node ? GetNodeRecordNumber(node) : -1;
}

bool TSportMdiBrowseDatasetForm::SelectRecord(int number)
{
  // Rejects the -1 that GetNodeRecordNumber and GetCurrentRecordNumber return for a missing row.
  if (number < 0 || !FDataset)
    return false;
  return FDataset->MoveTo(number);
}

bool TSportMdiBrowseDatasetForm::SelectCurrentRecord()
{
  QTreeWidgetItem* node = FTree->currentItem();
  if (!node || !FDataset)
    return false;
  const int number = GetNodeRecordNumber(node);
  // Moving by number is the fast path. The key check catches rows shifted by inserts or deletes
  // since the tree was filled. A row without a key is trusted by its number alone.
  if (!SelectRecord(number))
    return false;
  // The row must still be the node's record; else find it by its key.
  const QVariant key = GetNodeKey(node);
  if (key.isValid() && FDataset->Key() != key)
    return FDataset->Locate(key);
  return true;
}

void TSportMdiBrowseDatasetForm::SelectRecordNode(int number)
{
  // Linear search; the first matching row becomes current. When no row matches, nothing changes.
  for (int i = 0; i < FTree->topLevelItemCount(); ++i)
    if (GetNodeRecordNumber(FTree->topLevelItem(i)) == number) {
      FTree->setCurrentItem(FTree->topLevelItem(i));
      FTree->scrollToItem(FTree->topLevelItem(i));
      return;
    }
}

void TSportMdiBrowseDatasetForm::SelectKeyNode(const QVariant& key)
{
  for (int i = 0; i < FTree->topLevelItemCount(); ++i)
    if (GetNodeKey(FTree->topLevelItem(i)) == key) {
      FTree->setCurrentItem(FTree->topLevelItem(i));
      FTree->scrollToItem(FTree->topLevelItem(i));
      return;
    }
}

void TSportMdiBrowseDatasetForm::EditRecord(bool isNew)
{
  const TClass* cls = GetRecordEditorFormClass();
  if (!cls || !FDataset)
    return;
  // The unique_ptr deletes the editor when the method returns, also on an exception. Qt detaches a
  // deleted child from its parent, so the parenting below does not free it twice.
  std::unique_ptr<TObject> object(cls->NewInstance());
  auto* editor = dynamic_cast<QDialog*>(object.get());
  if (!editor)
    throw EClassError(QStringLiteral("%1 ist kein Dialog").arg(cls->ClassName()));
  // Qt::Dialog keeps the editor a separate window while it is parented to this form.
  editor->setParent(this, editor->windowFlags() | Qt::Dialog);
  // The editor is set up before Append or Edit puts the dataset into its editing state.
  SetupRecordEditorForm(editor);
  if (isNew) {
    FDataset->Append();
    InitNewRecord();
  } else {
    FDataset->Edit();
  }
  // Accept posts the record and then patches the tree; any other result cancels. An exception from
  // Post reaches the action handlers, which cancel.
  if (editor->exec() == QDialog::Accepted) {
    FDataset->Post();
    if (isNew)
      AddNewRecordNode();
    else
      AfterRecordEdit();
  } else {
    FDataset->Cancel();
  }
}

void TSportMdiBrowseDatasetForm::AddRecordActionExecute()
{
  // A failure anywhere in EditRecord, including the EClassError for a non-dialog editor class,
  // cancels any pending append and shows the message.
  try {
    EditRecord(true);
  } catch (const Exception& e) {
    if (FDataset)
      FDataset->Cancel();
    SportShowMessage(this, smkError, e.Message());
  }
}

void TSportMdiBrowseDatasetForm::EditRecordActionExecute()
{
  // Does nothing when there is no editor class, or when no row is current or its record cannot be
  // found.
  if (!GetRecordEditorFormClass() || !SelectCurrentRecord())
    return;
  try {
    EditRecord(false);
  } catch (const Exception& e) {
    if (FDataset)
      FDataset->Cancel();
    SportShowMessage(this, smkError, e.Message());
  }
}

void TSportMdiBrowseDatasetForm::AddNewRecordNode()
{
  // The dataset's current record is the record just posted. Re-sorting puts the new row in order
  // before it is selected.
  QTreeWidgetItem* node = NewNode();
  FillNode(node);
  FTree->addTopLevelItem(node);
  SortTree();
  FTree->setCurrentItem(node);
  FTree->scrollToItem(node);
}

void TSportMdiBrowseDatasetForm::AfterRecordEdit()
{
  if (QTreeWidgetItem* node = FTree->currentItem()) {
    // The edited texts may change the row's place, so the tree is re-sorted before scrolling to
    // the row.
    FillNode(node);
    SortTree();
    FTree->scrollToItem(node);
  }
}

void TSportMdiBrowseDatasetForm::DeleteRecordActionExecute()
{
  if (!SelectCurrentRecord()) {
    QApplication::beep();
    return;
  }
  QTreeWidgetItem* node = FTree->currentItem();
  // Taken before Delete, while the dataset still stands on the record.
  const int number = FDataset->RecNo();
  try {
    FDataset->Delete();
  } catch (const EDatabaseError&) {
    SportShowMessage(this, smkError, BrowseTexts::DeleteRefused);
    return;
  }
  const int index = FTree->indexOfTopLevelItem(node);
  // Selects the row below the deleted one, else the row above. topLevelItem returns nullptr past
  // the end, so the last row falls back to its predecessor.
  QTreeWidgetItem* next = FTree->topLevelItem(index + 1);
  if (!next && index > 0)
    next = FTree->topLevelItem(index - 1);
  // Renumbers by number, not by tree position, because the tree's sort order differs from the
  // dataset's order. Example: deleting record 3 turns rows numbered 4 and 5 into 3 and 4.
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* sibling = FTree->topLevelItem(i);
    const int n = GetNodeRecordNumber(sibling);
    if (n > number)
      SetNodeRecordNumber(sibling, n - 1);
  }
  delete node;
  if (next)
    FTree->setCurrentItem(next);
  AfterRecordDeleted();
}

void TSportMdiBrowseDatasetForm::RefreshActionExecute()
{
  if (!FDataset)
    return;
  // The key is saved before Requery, because the tree is rebuilt and every row is replaced.
  const QVariant key = GetNodeKey(FTree->currentItem());
  try {
    FDataset->Requery();
  } catch (const Exception& e) {
    SportShowMessage(this, smkError, e.Message());
    return;
  }
  FillBrowseTree();
  SortTree();
  // If the record is gone, or no row was current, no row is selected.
  if (key.isValid())
    SelectKeyNode(key);
}
