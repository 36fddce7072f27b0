/*
 * Builds the event dialog's widgets in code and moves values between them and the dataset given by
 * SetDataset. showEvent copies the dataset's fields into the widgets each time the dialog appears,
 * and OK copies them back through the virtual SaveEventProperties before accepting. Cancel and
 * Escape close the dialog without writing anything. SetDataset has to be called before the dialog
 * is shown; without a dataset the widgets keep their values and saving does nothing.
 */
#include "FennoriaEventEditorFormUnit.h"

#include "SportDataset.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

MV_DEFINE_CLASS(TFennoriaEventEditorForm)

TFennoriaEventEditorForm::TFennoriaEventEditorForm(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("FennoriaEventEditorForm"));
  setWindowTitle(QStringLiteral("Veranstaltung"));
  auto* form = new QFormLayout(this);
  // Each widget gets its member name as object name, so it can be looked up with findChild by that
  // name.
  auto newEdit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  auto newDate = [this](const char* name) {
    auto* d = new QDateEdit(this);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    return d;
  };
  dbeTitle = newEdit("dbeTitle");
  dbeSubTitle = newEdit("dbeSubTitle");
  dbeVenue = newEdit("dbeVenue");
  dbtEventID = new QLabel(this);
  dbtEventID->setObjectName(QStringLiteral("dbtEventID"));
  dbtEventID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  dbtEventID->setStyleSheet(QStringLiteral("color: gray"));
  dtpStart = newDate("dtpStart");
  dtpEnd = newDate("dtpEnd");
  // An empty label puts the key alone on the first row, right-aligned.
  form->addRow(QString(), dbtEventID);
  form->addRow(QStringLiteral("Titel"), dbeTitle);
  form->addRow(QStringLiteral("Titelzusatz"), dbeSubTitle);
  form->addRow(QStringLiteral("Regatta-Ort"), dbeVenue);
  form->addRow(QStringLiteral("Beginn"), dtpStart);
  form->addRow(QStringLiteral("Ende"), dtpEnd);
  auto* buttons = new QHBoxLayout();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // Without autoDefault a focused button ignores Enter, so the key reaches keyPressEvent and moves
  // focus instead of clicking the button.
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  form->addRow(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TFennoriaEventEditorForm::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFennoriaEventEditorForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (!dsEvent)
    return;
  const bool inserting = dsEvent->State() == dsInsert;
  dbeTitle->setText(dsEvent->FieldByName(QStringLiteral("Event_Title")).toString());
  dbeSubTitle->setText(dsEvent->FieldByName(QStringLiteral("Event_SubTitle")).toString());
  dbeVenue->setText(dsEvent->FieldByName(QStringLiteral("Event_Venue")).toString());
  dbtEventID->setText(inserting ? QString() : dsEvent->FieldByName(QStringLiteral("Event_ID")).toString());
  // In insert state the key is left blank and both dates start on today instead of the buffer's
  // values.
  dtpStart->setDate(inserting ? QDate::currentDate() : dsEvent->FieldByName(QStringLiteral("Event_StartDate")).toDate());
  dtpEnd->setDate(inserting ? QDate::currentDate() : dsEvent->FieldByName(QStringLiteral("Event_EndDate")).toDate());
  // Centres the dialog on the parent's top-level window: with the window centre at (500, 400) and
  // a dialog rect centre of (150, 100), the dialog moves to (350, 300).
  if (parentWidget())
    move(parentWidget()->window()->geometry().center() - rect().center());
}

void TFennoriaEventEditorForm::keyPressEvent(QKeyEvent* event)
{
  // Enter moves on to the next field; it never closes the dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // focusNextChild walks the tab order and wraps from the last field back to the first; Escape
    // and other keys still go to QDialog.
    focusNextChild();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFennoriaEventEditorForm::SaveEventProperties()
{
  if (!dsEvent)
    return;
  dsEvent->SetFieldValue(QStringLiteral("Event_Title"), dbeTitle->text());
  dsEvent->SetFieldValue(QStringLiteral("Event_SubTitle"), dbeSubTitle->text());
  dsEvent->SetFieldValue(QStringLiteral("Event_Venue"), dbeVenue->text());
  // Dates are stored at midnight, so only the chosen day is kept.
  dsEvent->SetFieldValue(QStringLiteral("Event_EndDate"), QDateTime(dtpEnd->date(), QTime(0, 0)));
  dsEvent->SetFieldValue(QStringLiteral("Event_StartDate"), QDateTime(dtpStart->date(), QTime(0, 0)));
}

void TFennoriaEventEditorForm::btnOKClick()
{
  // The change event is raised by the list window once the row is stored.
  SaveEventProperties();
  // accept comes after saving, so the caller finds the buffer filled once the dialog returns
  // Accepted.
  accept();
}
