#pragma once
// The connector status window "Verbindungen": the status control over the
// user's device connectors; a double click on it opens them all. It stays
// on top, sizes itself to the control, and closing only hides it.
#include <QWidget>

class TConnectorListStatusCtrl;

class TIpcStatusForm : public QWidget {
  Q_OBJECT
public:
  explicit TIpcStatusForm(QWidget* parent = nullptr);
  ~TIpcStatusForm() override;
  TConnectorListStatusCtrl* StatusCtrl() const { return FCtrl; }

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TConnectorListStatusCtrl* FCtrl;
};
