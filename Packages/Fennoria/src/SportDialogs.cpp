/*
 * Routes the window bases' messages and Yes/No/Cancel questions either to replaceable handlers or
 * to standard message boxes titled with the application name. The handlers live in one
 * function-local static, created on first use.
 */
#include "SportDialogs.h"

#include <QApplication>

namespace {
TSportDialogHandlers& Handlers()
{
  static TSportDialogHandlers handlers;
  return handlers;
}
} // namespace

void SportShowMessage(QWidget* parent, TSportMessageKind kind, const QString& text)
{
  // A set Message handler takes over completely and no box is shown.
  if (Handlers().Message)
    return Handlers().Message(parent, kind, text);
  const QString title = QApplication::applicationName();
  switch (kind) {
  case smkError:
    QMessageBox::critical(parent, title, text);
    break;
  case smkWarning:
    QMessageBox::warning(parent, title, text);
    break;
  case smkInfo:
    QMessageBox::information(parent, title, text);
    break;
  }
}

QMessageBox::StandardButton SportAskYesNoCancel(QWidget* parent, const QString& text)
{
  if (Handlers().Ask)
    return Handlers().Ask(parent, text);
  return QMessageBox::question(parent, QApplication::applicationName(), text,
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
}

TSportDialogHandlers SetSportDialogHandlers(TSportDialogHandlers handlers)
{
  // Returning the old handlers lets a test restore them afterwards.
  TSportDialogHandlers old = Handlers();
  Handlers() = std::move(handlers);
  return old;
}
