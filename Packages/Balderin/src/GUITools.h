#pragma once
// Helpers for windows. The setters put a value into a control without
// running its change or click handlers (its signals are blocked meanwhile),
// so that filling a frame from stored settings does not count as an edit;
// the handlers stay connected.
#include "DateTimeTools.h"

#include <QString>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTextEdit;
class QWidget;

void SetEdit(QLineEdit* edit, const QString& text);
void SetMemo(QPlainTextEdit* memo, const QString& text);
void SetMemo(QTextEdit* memo, const QString& text);
void SetComboBox(QComboBox* comboBox, int index);
void SetDateTimePicker(QDateTimeEdit* picker, TDateTime value);
void SetCheckBox(QAbstractButton* checkBox, bool checked);
// The other radio buttons of its group, which it unchecks, stay silent too.
void SetRadioButton(QRadioButton* radioButton, bool checked);

// Sets the enabled state of Control and of every widget it contains (the
// children first).
void SetParentAndChildrenEnabled(QWidget* control, bool enabled);
void DisableParentAndChildren(QWidget* control);
void EnabledParentAndChildren(QWidget* control);
// Appends Text to the label's text; nothing without a label.
void AddLabelCaption(QLabel* label, const QString& text);
// The first top-level action of a menu bar or menu whose text, without any
// "&", equals Caption without regard to case; nullptr when none (sub-menus
// are not searched).
QAction* FindMenuItemByCaption(const QWidget* menu, const QString& caption);
