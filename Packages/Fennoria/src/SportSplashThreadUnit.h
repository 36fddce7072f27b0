#pragma once
// The start-up window: "Anwendung wird gestartet..." and below it the step
// the program is at. It lives from the database module's construction until
// the first connection attempt is over. Qt windows belong to the main
// thread, so the window is painted there, synchronously on every new text.
#include <QWidget>

class TSportSplashWindow : public QWidget {
  Q_OBJECT
public:
  TSportSplashWindow();
  // Stores Text and repaints at once.
  void SetSplashMessage(const QString& text);
  const QString& Message() const { return FMessage; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString FMessage;
};
