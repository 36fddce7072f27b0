#pragma once
// The modal memo message dialog "Meldung": a longer text in a read-only
// memo with an OK button (also Escape).
#include <QDialog>
#include <QFlags>

class QPlainTextEdit;
class QPushButton;

enum TSportMessageDlgFormOption { smdWrap = 0x1 };
Q_DECLARE_FLAGS(TSportMessageDlgFormOptions, TSportMessageDlgFormOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSportMessageDlgFormOptions)

class TSportMessageDlgForm : public QDialog {
  Q_OBJECT
public:
  TSportMessageDlgForm(const QString& text, TSportMessageDlgFormOptions options, QWidget* parent = nullptr);
  QPlainTextEdit* mMessage;
  QPushButton* btnOK;
};

// Shows Text modally; with smdWrap the lines wrap at the memo's width and
// only the vertical scroll bar shows, else lines are not wrapped.
void ShowMemoMessage(const QString& text, TSportMessageDlgFormOptions options = {});
