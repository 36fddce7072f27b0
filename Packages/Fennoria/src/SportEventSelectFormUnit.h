#pragma once
// The list of all events (regattas): opening one makes it the current
// event; add, edit and delete through the event dialog of the sport
// package. The current event is shown in bold.
#include "SportMdiBrowseDatasetFormUnit.h"

#include <memory>

namespace EventSelectTexts {
inline const QString Caption = QStringLiteral("Veranstaltung auswählen und verwalten");
}

class TSportEventSelectForm : public TSportMdiBrowseDatasetForm {
  Q_OBJECT
  MV_CLASS(TSportEventSelectForm, TSportMdiBrowseDatasetForm)
public:
  explicit TSportEventSelectForm(QWidget* parent = nullptr);
  ~TSportEventSelectForm() override;
  static bool AllowMultipleInstances() { return false; }

  bool GetIsEventAware() const override { return true; }
  void OnEventChanged(TObject* sender) override;
  int GetInitialSortColumn() const override { return 2; }
  const TClass* GetRecordEditorFormClass() const override;
  void SetupRecordEditorForm(QDialog* form) override;
  void UpdateNodeData(QTreeWidgetItem* node) override;
  int CompareNodes(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) const override;
  void AfterRecordEdit() override;

  int GetNodeID(const QTreeWidgetItem* node) const;
  TSportDataset* EventTable() const { return FEventTable.get(); }

  // Makes the focused event the current one (double click, "Veranstaltung öffnen").
  void OpenFocusedEvent();
  void AddEvent();
  void EditEvent();
  void DeleteEvent();
  // Reloads the database module's event table.
  void RefreshEventTable();

private:
  void PaintCurrent();
  std::unique_ptr<TSportDataset> FEventTable;
  QAction* FOpenAction;
};
