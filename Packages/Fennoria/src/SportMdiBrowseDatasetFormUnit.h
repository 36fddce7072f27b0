#pragma once
// A list window over a dataset: one tree row per record, with actions to
// add, edit (through an editor dialog), delete and refresh.
//
// Each row carries the record's position in the dataset (its record
// number, GetNodeRecordNumber) and its key. Refresh (F5) finds the row
// again by its key, so that rows other workstations inserted or deleted
// meanwhile never move the selection to another record.
//
// Derived windows fill a row from the dataset's current record in
// UpdateNodeData and name their editor dialog class (a QDialog that is a
// registered TObject) in GetRecordEditorFormClass.
#include "SportMdiDbFormUnit.h"

#include <QTreeWidgetItem>

class QAction;
class QDialog;
class QMenu;
class QTreeWidget;
class TSportDataset;

namespace BrowseTexts {
inline const QString DeleteRefused = QStringLiteral(
  "Der ausgewählte Datensatz konnte nicht aus der Datenbank gelöscht werden. Er wird von anderen Datensätzen genutzt "
  "(z.B. Veranstaltungen)");
}

class TSportMdiBrowseDatasetForm : public TSportMdiDbForm {
  Q_OBJECT
  MV_CLASS(TSportMdiBrowseDatasetForm, TSportMdiDbForm)
public:
  explicit TSportMdiBrowseDatasetForm(QWidget* parent = nullptr);
  ~TSportMdiBrowseDatasetForm() override;

  // The browsed dataset (not owned); opened when assigned.
  void SetBrowseDataset(TSportDataset* dataset);
  TSportDataset* BrowseDataset() const { return FDataset; }
  QTreeWidget* BrowseTree() const { return FTree; }
  QMenu* BrowseTreePopupMenu() const { return FPopup; }

  // The work of the first activation: fill, sort by the initial column.
  void FormActivate();

  virtual void AfterRecordEdit();
  virtual void AfterRecordDeleted() {}
  virtual int GetNodeRecordNumber(const QTreeWidgetItem* node) const;
  virtual int GetInitialSortColumn() const { return 0; }
  virtual const TClass* GetRecordEditorFormClass() const { return nullptr; }
  virtual void InitNewRecord() {}
  virtual void SetNodeRecordNumber(QTreeWidgetItem* node, int number);
  virtual void SetupRecordEditorForm(QDialog* form) {}
  // Copies the dataset's current record into the row.
  virtual void UpdateNodeData(QTreeWidgetItem* node) {}
  virtual void FillBrowseTree();
  // Negative when A sorts before B in Column (texts compared locale-aware and
  // case-sensitive; equal texts compare the next column).
  virtual int CompareNodes(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) const;

  // The key of the row's record.
  QVariant GetNodeKey(const QTreeWidgetItem* node) const;

  void EditRecord(bool isNew);
  void AddRecordActionExecute();
  void EditRecordActionExecute();
  void DeleteRecordActionExecute();
  void RefreshActionExecute();
  void AddNewRecordNode();
  int GetCurrentRecordNumber() const;
  bool SelectCurrentRecord();
  bool SelectRecord(int number);
  void SelectRecordNode(int number);
  void SelectKeyNode(const QVariant& key);

protected:
  void showEvent(QShowEvent* event) override;
  void SortTree();
  QTreeWidgetItem* NewNode();

  QAction* EditRecordAction;
  QAction* AddRecordAction;
  QAction* DeleteRecordAction;
  QAction* RefreshAction;

private:
  void FillNode(QTreeWidgetItem* node);
  QTreeWidget* FTree;
  QMenu* FPopup;
  TSportDataset* FDataset = nullptr;
  bool FFillPending = true;
};
