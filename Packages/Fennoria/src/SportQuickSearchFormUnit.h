#pragma once
// The modal picker: the records of a dataset as (ID, master text, optional
// detail text); typing selects the first entry that begins with the search
// value, or (fuzzy search) hides every entry that does not contain it. The
// chosen record's ID comes back.
#include "Classes.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TSportDataset;

class EInvalidOperation : public Exception {
public:
  using Exception::Exception;
};

namespace QuickSearchIni {
inline const QString Section = QStringLiteral("QuickSearch");
inline const QString KeyUnsharp = QStringLiteral("Unsharp");
} // namespace QuickSearchIni

// The matching rules without widgets.
namespace QuickSearch {
// The text searched: master, ", ", detail (with a detail column), upper case.
QString RowText(const QString& master, const QString& detail, bool hasDetail);
// Prefix mode: the text begins with Value; fuzzy mode: contains it.
bool Matches(const QString& rowText, const QString& value, bool fuzzy);
} // namespace QuickSearch

class TSportQuickSearchForm : public QDialog {
  Q_OBJECT
public:
  explicit TSportQuickSearchForm(QWidget* parent = nullptr);
  ~TSportQuickSearchForm() override;

  QString MasterField;
  QString DetailField;
  QString RecordIDField;

  // Raises EInvalidOperation when the ID or master field is missing.
  void SetDataset(TSportDataset* dataset);
  TSportDataset* GetDataset() const { return FDataset; }
  void SetPreselection(int id);
  int GetSelectedRecordID() const;
  QString GetSelectedFieldValue(bool master) const;
  bool HasDetail() const { return FHasDetail; }

  // The text of the second column for the dataset's current record.
  virtual QString GetDetailFieldValue() const;
  void DoIncrementalSearch();

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SelectItemByID(int id);
  void MoveSelection(int step);
  void UpdateOk();
  void UnsharpClicked();
  void AcceptIfSelected();

  QLineEdit* edSearchValue;
  QTreeWidget* vtSearchList;
  QCheckBox* cbUnsharpSearch;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  TSportDataset* FDataset = nullptr;
  bool FHasDetail = false;
  bool FSearching = false;
};
