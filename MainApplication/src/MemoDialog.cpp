/*
 * Shows a text read-only in a modal dialog with one OK button and returns once it is closed; the
 * dialog lives on the stack, and its child widgets are destroyed with it.
 */
#include "MemoDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

void ShowMainMemoText(QWidget* parent, const QString& text, bool wrap)
{
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("MemoDialog"));
  dialog.setWindowTitle(QStringLiteral("Meldung"));
  dialog.resize(560, 400);
  auto* layout = new QVBoxLayout(&dialog);
  auto* memo = new QPlainTextEdit(text, &dialog);
  memo->setObjectName(QStringLiteral("Memo"));
  memo->setReadOnly(true);
  memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  layout->addWidget(memo);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  dialog.exec();
}
