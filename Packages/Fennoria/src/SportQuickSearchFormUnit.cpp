/*
 * Builds a modal picker that lists the rows of a TSportDataset and narrows them as the user types.
 * SetDataset() copies each record into a tree item and stores the record ID and an upper-case
 * search text in item data roles. DoIncrementalSearch() compares the edit's text with that stored
 * text: it either moves to the first prefix match or hides every row that does not contain the
 * value. Key presses on both the edit and the list go through eventFilter(), and UpdateOk() keeps
 * the OK button in step with the current row. While FSearching is set, the code changes the edit's
 * text without starting a search.
 */
#include "SportQuickSearchFormUnit.h"

#include "FennoriaGlobals.h"
#include "MemIniFile.h"
#include "SportDataset.h"
#include "SportDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data roles on column 0: the record ID, and the text the search compares against, built once
// when the list is filled.
constexpr int IdRole = Qt::UserRole;
constexpr int SearchTextRole = Qt::UserRole + 1;
} // namespace

QString QuickSearch::RowText(const QString& master, const QString& detail, bool hasDetail)
{
  // Example: master "Rudern" with detail "Essen" and a detail column gives "RUDERN, ESSEN", so a
  // search value with a comma can reach into the second column.
  return (hasDetail ? master + QStringLiteral(", ") + detail : master).toUpper();
}

bool QuickSearch::Matches(const QString& rowText, const QString& value, bool fuzzy)
{
  // The compare is case-sensitive; row texts are stored in upper case and typed input is turned
  // upper by the edit's handler.
  return fuzzy ? rowText.contains(value) : rowText.startsWith(value);
}

TSportQuickSearchForm::TSportQuickSearchForm(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("SportQuickSearchForm"));
  setWindowTitle(QStringLiteral("Inkrementelle Suche"));
  setSizeGripEnabled(true);
  resize(320, 400);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Suchwert (Komma für Suche in zweiter Spalte)"), this));
  edSearchValue = new QLineEdit(this);
  edSearchValue->setObjectName(QStringLiteral("edSearchValue"));
  layout->addWidget(edSearchValue);
  vtSearchList = new QTreeWidget(this);
  vtSearchList->setObjectName(QStringLiteral("vtSearchList"));
  vtSearchList->setRootIsDecorated(false);
  vtSearchList->setSelectionBehavior(QAbstractItemView::SelectRows);
  vtSearchList->setColumnCount(2);
  vtSearchList->header()->resizeSection(0, 100);
  vtSearchList->header()->resizeSection(1, 175);
  // Set again in SetDataset(), since the public field names can be assigned after construction.
  vtSearchList->setHeaderLabels({MasterField, DetailField});
  layout->addWidget(vtSearchList);
  cbUnsharpSearch = new QCheckBox(QStringLiteral("&unscharfe Suche"), this);
  cbUnsharpSearch->setObjectName(QStringLiteral("cbUnsharpSearch"));
  layout->addWidget(cbUnsharpSearch);
  auto* buttons = new QHBoxLayout();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // textEdited fires only on user input, so the setText below does not loop back here. Its
  // textChanged then searches with the upper-case value, and the cursor position is kept so that
  // typing in the middle does not jump to the end.
  connect(edSearchValue, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Input is upper case.
    if (text != text.toUpper()) {
      const int pos = edSearchValue->cursorPosition();
      edSearchValue->setText(text.toUpper());
      edSearchValue->setCursorPosition(pos);
    }
  });
  // textChanged also fires when the code sets the text; FSearching blocks the search during
  // showEvent() and SelectItemByID().
  connect(edSearchValue, &QLineEdit::textChanged, this, [this] {
    if (!FSearching)
      DoIncrementalSearch();
  });
  connect(cbUnsharpSearch, &QCheckBox::clicked, this, &TSportQuickSearchForm::UnsharpClicked);
  connect(vtSearchList, &QTreeWidget::currentItemChanged, this, &TSportQuickSearchForm::UpdateOk);
  connect(vtSearchList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && !item->isHidden() && item == vtSearchList->currentItem())
      accept();
  });
  // Both widgets send their key presses to eventFilter(), so Up, Down and Enter act the same from
  // the edit and from the list.
  edSearchValue->installEventFilter(this);
  vtSearchList->installEventFilter(this);

  // The fuzzy setting is read from the ini file here and written back in the destructor.
  if (AppIniFile)
    cbUnsharpSearch->setChecked(AppIniFile->ReadBool(QuickSearchIni::Section, QuickSearchIni::KeyUnsharp, false));
  edSearchValue->setFocus();
  UpdateOk();
}

TSportQuickSearchForm::~TSportQuickSearchForm()
{
  if (AppIniFile)
    AppIniFile->WriteBool(QuickSearchIni::Section, QuickSearchIni::KeyUnsharp, cbUnsharpSearch->isChecked());
}

QString TSportQuickSearchForm::GetDetailFieldValue() const
{
  // Reads from the dataset's current record, so it gives the right row only while SetDataset()
  // walks the records.
  return FDataset->FieldByName(DetailField).toString();
}

void TSportQuickSearchForm::SetDataset(TSportDataset* dataset)
{
  if (!dataset->Active())
    dataset->Open();
  // A missing ID or master field throws before FDataset is assigned, so the form keeps its
  // previous dataset.
  if (RecordIDField.isEmpty() || !dataset->HasField(RecordIDField))
    throw EInvalidOperation(QStringLiteral("Unknown record ID field. Search disabled"));
  if (MasterField.isEmpty() || !dataset->HasField(MasterField))
    throw EInvalidOperation(QStringLiteral("Unknown master field. Search disabled"));
  FDataset = dataset;
  // An empty dataset only shows a notice; the list stays empty and OK stays disabled.
  if (dataset->IsEmpty())
    SportShowMessage(this, smkInfo, QStringLiteral("Es sind keine Datensätze für eine Suche verfügbar."));
  FHasDetail = !DetailField.isEmpty() && dataset->HasField(DetailField);
  vtSearchList->setHeaderLabels({MasterField, DetailField});
  if (!FHasDetail && vtSearchList->columnCount() > 1) {
    vtSearchList->setColumnCount(1);
    vtSearchList->header()->resizeSection(0, 280);
    vtSearchList->setHeaderHidden(true);
  }
  // Items are collected first and added in one call with painting off, instead of one by one.
  vtSearchList->setUpdatesEnabled(false);
  vtSearchList->clear();
  QList<QTreeWidgetItem*> items;
  // Walks from First() to Eof(), which leaves the dataset's cursor at its end.
  for (dataset->First(); !dataset->Eof(); dataset->Next()) {
    auto* item = new QTreeWidgetItem();
    const QString master = dataset->FieldByName(MasterField).toString();
    const QString detail = FHasDetail ? GetDetailFieldValue() : QString();
    item->setText(0, master);
    if (FHasDetail)
      item->setText(1, detail);
    item->setData(0, IdRole, dataset->FieldByName(RecordIDField).toInt());
    item->setData(0, SearchTextRole, QuickSearch::RowText(master, detail, FHasDetail));
    items << item;
  }
  vtSearchList->addTopLevelItems(items);
  vtSearchList->setUpdatesEnabled(true);
  UpdateOk();
}

void TSportQuickSearchForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Clearing the edit with FSearching set runs no search, so showing the form keeps the rows and
  // the current item as they were, e.g. a preselection.
  FSearching = true;
  edSearchValue->clear();
  FSearching = false;
  edSearchValue->setFocus();
}

void TSportQuickSearchForm::DoIncrementalSearch()
{
  const QString value = edSearchValue->text();
  const bool fuzzy = cbUnsharpSearch->isChecked();
  if (value.trimmed().isEmpty()) {
    // Nothing to look for: every entry shows again.
    for (int i = 0; i < vtSearchList->topLevelItemCount(); ++i)
      vtSearchList->topLevelItem(i)->setHidden(false);
    UpdateOk();
    return;
  }
  QTreeWidgetItem* first = nullptr;
  vtSearchList->setUpdatesEnabled(false);
  for (int i = 0; i < vtSearchList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = vtSearchList->topLevelItem(i);
    const bool match = QuickSearch::Matches(item->data(0, SearchTextRole).toString(), value, fuzzy);
    // Only fuzzy mode hides rows; prefix mode leaves visibility alone and only moves the current
    // row.
    if (fuzzy)
      item->setHidden(!match);
    if (match && !first)
      first = item;
    // Prefix mode stops at the first match, while fuzzy mode visits every row to set its
    // visibility. Example: "RU" over ABEL, RUDERN, KRUG: prefix mode picks RUDERN and stops; fuzzy
    // mode hides ABEL, keeps RUDERN and KRUG, and makes RUDERN current.
    if (!fuzzy && first)
      break;
  }
  vtSearchList->setUpdatesEnabled(true);
  // With no match the current row stays where it was; in fuzzy mode it may now be hidden, and
  // UpdateOk() then disables OK.
  if (first) {
    vtSearchList->setCurrentItem(first);
    vtSearchList->scrollToItem(first);
  }
  UpdateOk();
}

void TSportQuickSearchForm::UnsharpClicked()
{
  // Unhides every row first, because prefix mode never unhides rows that an earlier fuzzy search
  // hid.
  for (int i = 0; i < vtSearchList->topLevelItemCount(); ++i)
    vtSearchList->topLevelItem(i)->setHidden(false);
  DoIncrementalSearch();
  if (vtSearchList->currentItem())
    vtSearchList->scrollToItem(vtSearchList->currentItem());
}

void TSportQuickSearchForm::UpdateOk()
{
  QTreeWidgetItem* item = vtSearchList->currentItem();
  // OK needs a current row that is visible and selected.
  btnOK->setEnabled(item && !item->isHidden() && item->isSelected());
}

void TSportQuickSearchForm::SelectItemByID(int id)
{
  for (int i = 0; i < vtSearchList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = vtSearchList->topLevelItem(i);
    if (item->data(0, IdRole).toInt() == id) {
      vtSearchList->setCurrentItem(item);
      FSearching = true;
      // Puts the chosen master text into the edit without searching.
      edSearchValue->setText(item->text(0));
      FSearching = false;
      UpdateOk();
      return;
    }
  }
}

void TSportQuickSearchForm::SetPreselection(int id) { SelectItemByID(id); }

int TSportQuickSearchForm::GetSelectedRecordID() const
{
  QTreeWidgetItem* item = vtSearchList->currentItem();
  return item ? item->data(0, IdRole).toInt() : -1;
}

QString TSportQuickSearchForm::GetSelectedFieldValue(bool master) const
{
  QTreeWidgetItem* item = vtSearchList->currentItem();
  if (!item)
    return QString();
  return master ? item->text(0) : item->text(1);
}

void TSportQuickSearchForm::MoveSelection(int step)
{
  const int count = vtSearchList->topLevelItemCount();
  QTreeWidgetItem* current = vtSearchList->currentItem();
  // Starts one step away from the current row; with no current row it starts at the top and goes
  // down.
  int i = current ? vtSearchList->indexOfTopLevelItem(current) + step : 0;
  if (!current)
    step = 1;
  // Hidden rows are skipped, and past either end the current row stays. Example: rows 0 to 4 with
  // 2 and 3 hidden and current 1: Down goes to 4.
  for (; i >= 0 && i < count; i += step)
    if (!vtSearchList->topLevelItem(i)->isHidden()) {
      vtSearchList->setCurrentItem(vtSearchList->topLevelItem(i));
      vtSearchList->scrollToItem(vtSearchList->topLevelItem(i));
      break;
    }
  UpdateOk();
}

void TSportQuickSearchForm::AcceptIfSelected()
{
  // Checks only that a current row exists, unlike UpdateOk() and the double-click handler.
  if (vtSearchList->currentItem())
    accept();
  else
    QApplication::beep();
}

bool TSportQuickSearchForm::eventFilter(QObject* watched, QEvent* event)
{
  // Up, Down and Enter are consumed here, so the edit and the list do not handle them as well;
  // other keys pass on.
  if (event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      AcceptIfSelected();
      return true;
    case Qt::Key_Up:
      MoveSelection(-1);
      return true;
    case Qt::Key_Down:
      MoveSelection(1);
      return true;
    default:
      break;
    }
  }
  return QDialog::eventFilter(watched, event);
}
