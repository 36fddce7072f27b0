/*
 * Draws a frameless, always-on-top start-up window centred on the primary screen, with a fixed
 * title line and the current step below it. SetSplashMessage() stores the text and repaints at
 * once only while the window is visible.
 */
#include "SportSplashThreadUnit.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TSportSplashWindow::TSportSplashWindow()
  : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
  setObjectName(QStringLiteral("SplashWindow"));
  setWindowTitle(QStringLiteral("Merovane"));
  // Closing hides the window without deleting it, so the owner decides its lifetime.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(260, 85);
  setCursor(Qt::WaitCursor);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
  }
}

void TSportSplashWindow::SetSplashMessage(const QString& text)
{
  FMessage = text;
  if (isVisible())
    repaint();
}

void TSportSplashWindow::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const QString title = QStringLiteral("Anwendung wird gestartet...");
  const int lineHeight = p.fontMetrics().height();
  QRect r = rect();
  p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, title);
  // The message rectangle starts one font line lower, so the two centred lines are one line height
  // apart.
  r.setTop(r.top() + lineHeight);
  p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, FMessage);
}
