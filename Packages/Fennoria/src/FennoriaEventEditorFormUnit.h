#pragma once
// The dialog that edits one event (regatta): title, subtitle, venue and the
// first and last day, on the event dataset of the list window (in edit or
// insert state when the dialog opens). Sport packages derive their own
// dialog and register it as "T" + internal caption + "EventEditorForm".
#include "Classes.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TSportDataset;

class TFennoriaEventEditorForm : public QDialog, public TObject {
  Q_OBJECT
  MV_CLASS(TFennoriaEventEditorForm, TObject)
public:
  explicit TFennoriaEventEditorForm(QWidget* parent = nullptr);

  // dsEvent: the dataset edited (not owned).
  void SetDataset(TSportDataset* dataset) { dsEvent = dataset; }
  TSportDataset* Dataset() const { return dsEvent; }

  // Writes the dialog's fields into the dataset's buffer. Derived dialogs
  // add their own fields and call it.
  virtual void SaveEventProperties();
  void btnOKClick();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  TSportDataset* dsEvent = nullptr;
  QLineEdit* dbeTitle;
  QLineEdit* dbeSubTitle;
  QLineEdit* dbeVenue;
  QLabel* dbtEventID;
  QDateEdit* dtpStart;
  QDateEdit* dtpEnd;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
