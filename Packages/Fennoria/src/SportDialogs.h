#pragma once
// The message boxes of the window bases. Tests (and a caller that wants the
// messages elsewhere) put in a handler of their own; the default shows
// message boxes.
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

enum TSportMessageKind { smkError, smkInfo, smkWarning };

// Shows Text; returns nothing.
void SportShowMessage(QWidget* parent, TSportMessageKind kind, const QString& text);
// Asks Yes / No / Cancel with No as default; the answer.
QMessageBox::StandardButton SportAskYesNoCancel(QWidget* parent, const QString& text);

struct TSportDialogHandlers {
  std::function<void(QWidget*, TSportMessageKind, const QString&)> Message;
  std::function<QMessageBox::StandardButton(QWidget*, const QString&)> Ask;
};
// Replaces the handlers (empty members: the message boxes); returns the old ones.
TSportDialogHandlers SetSportDialogHandlers(TSportDialogHandlers handlers);
