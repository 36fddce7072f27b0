#pragma once
// The modal text dialog "Meldung" with an OK button; Wrap turns on word
// wrap (with a vertical scroll bar), without it lines are not wrapped.
#include <QString>

class QWidget;

void ShowMainMemoText(QWidget* parent, const QString& text, bool wrap);
