// The memo message dialog: wrapping as asked, OK closes it.
#include "SportMessageDlgFormUnit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TEST(SportMessageDlgFormTest, WrapOptionDecidesLinesAndScrollBars)
{
  // The smdWrap option wraps lines at the widget width with no horizontal scroll bar; with no
  // options lines stay unwrapped and the bar is always shown.
  TSportMessageDlgForm wrapped("eine sehr lange Zeile", smdWrap);
  EXPECT_EQ(wrapped.windowTitle(), "Meldung");
  EXPECT_EQ(wrapped.mMessage->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(wrapped.mMessage->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(wrapped.mMessage->isReadOnly());
  EXPECT_EQ(wrapped.mMessage->toPlainText(), "eine sehr lange Zeile");

  TSportMessageDlgForm plain("a\nb", {});
  EXPECT_EQ(plain.mMessage->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(plain.mMessage->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // exec runs its own event loop, so the OK click is queued on a zero-delay timer that fires
  // inside that loop.
  QTimer::singleShot(0, &plain, [&plain] { plain.btnOK->click(); });
  EXPECT_EQ(plain.exec(), QDialog::Accepted);
}
