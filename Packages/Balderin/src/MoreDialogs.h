#pragma once
// Two small choice dialogs built at run time.
#include <QString>
#include <QStringList>

class QWidget;

// A drop-down list of Items with Index selected (the first item when Index is
// invalid). Index is set to the selection however the dialog closes; True
// only when OK closed it. Object names: "ComboChooseDialog", "cbChoice",
// "btnOK", "btnCancel".
bool ComboChoose(const QString& caption, const QString& prompt, const QStringList& items, int& index,
                 QWidget* parent = nullptr);
// One radio button per choice, the one at Index checked. Index is the
// checked button's number afterwards; True only when OK closed the dialog.
// Object names: "SingleChoiceDialog", "rbChoice<n>", "btnOK", "btnCancel".
bool SingleChoiceBox(const QString& caption, const QString& prompt, const QStringList& choices, int& index,
                     QWidget* parent = nullptr);
