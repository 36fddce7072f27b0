/*
 * Builds the read-only memo dialog and shows it modally through ShowMemoMessage.
 */
#include "SportMessageDlgFormUnit.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSportMessageDlgForm::TSportMessageDlgForm(const QString& text, TSportMessageDlgFormOptions options, QWidget* parent)
  : QDialog(parent)
{
  setObjectName(QStringLiteral("SportMessageDlgForm"));
  setWindowTitle(QStringLiteral("Meldung"));
  mMessage = new QPlainTextEdit(this);
  mMessage->setObjectName(QStringLiteral("mMessage"));
  mMessage->setReadOnly(true);
  mMessage->setPlainText(text);
  // Both modes keep the vertical scroll bar always shown; wrapping only turns the horizontal bar
  // off.
  if (options.testFlag(smdWrap)) {
    mMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  } else {
    mMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    mMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // As the default button, OK is also pressed by Enter; Escape reaches QDialog's reject.
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(btnOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mMessage);
  layout->addLayout(buttons);
  resize(480, 320);
}

void ShowMemoMessage(const QString& text, TSportMessageDlgFormOptions options)
{
  // Has no parent and lives on the stack; exec blocks until the dialog closes, and the dialog is
  // destroyed on return.
  TSportMessageDlgForm form(text, options);
  form.exec();
}
