/*
 * Builds both dialogs as stack objects whose child widgets have the dialog as parent, so Qt frees
 * them when the function returns. Each dialog runs modally through exec. The selection is read
 * back from the widgets after exec and before they are destroyed. ComboChoose places its widgets
 * at fixed coordinates in a fixed-size window. SingleChoiceBox uses layouts and sizes itself to
 * its choices.
 */
#include "MoreDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

bool ComboChoose(const QString& caption, const QString& prompt, const QStringList& items, int& index, QWidget* parent)
{
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ComboChooseDialog"));
  dialog.setWindowTitle(caption);
  // No layout: every widget below is placed at absolute coordinates inside this 280 x 120 window.
  dialog.setFixedSize(280, 120);
  auto* label = new QLabel(prompt, &dialog);
  label->setObjectName(QStringLiteral("lblPrompt"));
  label->setWordWrap(true);
  label->setGeometry(10, 0, 260, 40);
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName(QStringLiteral("cbChoice"));
  combo->setEditable(false);
  combo->addItems(items);
  combo->setGeometry(20, 45, 220, combo->sizeHint().height());
  // An index outside the items selects the first item, or nothing (-1) when there are no items.
  // Example: 3 items with index 5 select item 0.
  combo->setCurrentIndex(index >= 0 && index < items.size() ? index : (items.isEmpty() ? -1 : 0));
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  ok->setGeometry(62, 75, 75, 25);
  auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), &dialog);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  cancel->setGeometry(142, 75, 75, 25);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  // exec runs a local event loop until accept or reject. Closing the window or pressing Escape
  // counts as reject.
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Read whether or not the dialog was accepted, so Cancel also reports the selection shown.
  index = combo->currentIndex();
  return accepted;
}

bool SingleChoiceBox(const QString& caption, const QString& prompt, const QStringList& choices, int& index,
                     QWidget* parent)
{
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("SingleChoiceDialog"));
  dialog.setWindowTitle(caption);
  auto* outer = new QVBoxLayout(&dialog);
  outer->setContentsMargins(2, 2, 2, 2);

  auto* choicePanel = new QWidget(&dialog);
  choicePanel->setObjectName(QStringLiteral("pnlChoices"));
  auto* choiceLayout = new QVBoxLayout(choicePanel);
  choiceLayout->setContentsMargins(10, 10, 10, 10);
  choiceLayout->setSpacing(2);
  auto* label = new QLabel(prompt, choicePanel);
  label->setObjectName(QStringLiteral("lblPrompt"));
  label->setWordWrap(true);
  choiceLayout->addWidget(label);
  choiceLayout->addSpacing(6);
  QList<QRadioButton*> buttons;
  for (qsizetype i = 0; i < choices.size(); ++i) {
    auto* rb = new QRadioButton(choices.at(i), choicePanel);
    rb->setObjectName(QStringLiteral("rbChoice%1").arg(i));
    // Only the button at Index starts checked; an index outside 0..n-1 leaves all unchecked. The
    // buttons share choicePanel as their parent, so at most one can be checked.
    rb->setChecked(i == index);
    choiceLayout->addWidget(rb);
    buttons << rb;
  }
  outer->addWidget(choicePanel);

  auto* buttonPanel = new QFrame(&dialog);
  buttonPanel->setObjectName(QStringLiteral("pnlButtons"));
  // Fixed height 35, of which the top 8 pixels are layout margin above the buttons.
  buttonPanel->setFixedHeight(35);
  buttonPanel->setFrameShape(QFrame::NoFrame);
  auto* line = new QFrame(buttonPanel);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* buttonLayout = new QHBoxLayout(buttonPanel);
  buttonLayout->setContentsMargins(0, 8, 0, 0);
  buttonLayout->setSpacing(8);
  buttonLayout->addStretch();
  auto* ok = new QPushButton(QStringLiteral("OK"), buttonPanel);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), buttonPanel);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  buttonLayout->addWidget(ok);
  buttonLayout->addWidget(cancel);
  outer->addWidget(buttonPanel);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

  dialog.setMinimumWidth(280);
  // The dialog grows to what the layouts ask for, and is never narrower than 280.
  dialog.adjustSize();
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Stays -1 when no button is checked, e.g. when the dialog started with none checked and the
  // user chose none.
  index = -1;
  for (qsizetype i = 0; i < buttons.size(); ++i)
    if (buttons.at(i)->isChecked())
      index = int(i);
  return accepted;
}
