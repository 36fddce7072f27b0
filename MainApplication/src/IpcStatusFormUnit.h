#pragma once
// The connector status window "Verbindungen": the user's device connectors
// with their state; a double click opens them all. Closing hides it.
#include <QWidget>

class QTreeWidget;
class QTimer;

class TIpcStatusForm : public QWidget {
  Q_OBJECT
public:
  explicit TIpcStatusForm(QWidget* parent = nullptr);
  void Refresh();

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QTreeWidget* FList;
  QTimer* FTimer;
};
