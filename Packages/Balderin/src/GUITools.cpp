/*
 * Every setter returns at once for a null pointer. Otherwise it holds a QSignalBlocker only for
 * the duration of its one call, so blocking ends when it returns. A QSignalBlocker also restores
 * the earlier blocked state, so a control that was already blocked stays blocked. SetRadioButton
 * widens the blocking to the buttons that Qt unchecks for it.
 */
#include "GUITools.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <memory>
#include <vector>

void SetEdit(QLineEdit* edit, const QString& text)
{
  if (!edit)
    return;
  const QSignalBlocker block(edit);
  edit->setText(text);
}

void SetMemo(QPlainTextEdit* memo, const QString& text)
{
  if (!memo)
    return;
  const QSignalBlocker block(memo);
  // The text document sends its own signals (such as contentsChanged) from a separate object, so
  // it is blocked as well as the editor.
  const QSignalBlocker blockDoc(memo->document());
  memo->setPlainText(text);
}

void SetMemo(QTextEdit* memo, const QString& text)
{
  if (!memo)
    return;
  const QSignalBlocker block(memo);
  const QSignalBlocker blockDoc(memo->document());
  memo->setPlainText(text);
}

void SetComboBox(QComboBox* comboBox, int index)
{
  if (!comboBox)
    return;
  const QSignalBlocker block(comboBox);
  comboBox->setCurrentIndex(index);
}

void SetDateTimePicker(QDateTimeEdit* picker, TDateTime value)
{
  if (!picker)
    return;
  const QSignalBlocker block(picker);
  picker->setDateTime(DateTimeToQDateTime(value));
}

void SetCheckBox(QAbstractButton* checkBox, bool checked)
{
  if (!checkBox)
    return;
  const QSignalBlocker block(checkBox);
  checkBox->setChecked(checked);
}

void SetRadioButton(QRadioButton* radioButton, bool checked)
{
  if (!radioButton)
    return;
  // Everything that may report the change: the button, the buttons it
  // unchecks and their button group.
  std::vector<QObject*> quiet{radioButton};
  // Checking a grouped button makes Qt uncheck the others, and each of those sends its own toggled
  // signal; so the whole group and all its buttons are blocked.
  if (QButtonGroup* group = radioButton->group()) {
    quiet.push_back(group);
    for (QAbstractButton* b : group->buttons())
      quiet.push_back(b);
  } else if (radioButton->autoExclusive() && radioButton->parentWidget()) {
    // Without a group, auto-exclusive radio buttons with the same parent widget are the ones Qt
    // unchecks.
    for (QRadioButton* b : radioButton->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
      if (b->autoExclusive())
        quiet.push_back(b);
  }
  // Each blocker lives until this vector is destroyed at the end of the function, i.e. until after
  // setChecked.
  std::vector<std::unique_ptr<QSignalBlocker>> blocks;
  for (QObject* o : quiet)
    blocks.push_back(std::make_unique<QSignalBlocker>(o));
  radioButton->setChecked(checked);
}

void SetParentAndChildrenEnabled(QWidget* control, bool enabled)
{
  if (!control)
    return;
  // Recurses depth-first through direct children, so every descendant is set before its parent.
  for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    SetParentAndChildrenEnabled(child, enabled);
  control->setEnabled(enabled);
}

void DisableParentAndChildren(QWidget* control)
{
  SetParentAndChildrenEnabled(control, false);
}

void EnabledParentAndChildren(QWidget* control)
{
  SetParentAndChildrenEnabled(control, true);
}

void AddLabelCaption(QLabel* label, const QString& text)
{
  if (label)
    label->setText(label->text() + text);
}

QAction* FindMenuItemByCaption(const QWidget* menu, const QString& caption)
{
  if (!menu)
    return nullptr;
  for (QAction* a : menu->actions()) {
    QString text = a->text();
    // Mnemonic markers are stripped, so an action "&Datei" matches "datei".
    text.remove(u'&');
    if (text.compare(caption, Qt::CaseInsensitive) == 0)
      return a;
  }
  return nullptr;
}
