#pragma once
// The login dialog shown when the stored settings do not connect. Each press
// of "Verbinden" makes one attempt through the database module; the dialog
// closes as soon as one succeeds. An empty server means the managed local
// database.
#include "SportDataModuleUnit.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TDBLoginForm : public QDialog {
  Q_OBJECT
public:
  explicit TDBLoginForm(TSportDataModule* module, QWidget* parent = nullptr);

  // Fills the fields from the module's settings (the password from the
  // password file) and shows the dialog modally.
  TDBConnectResult Execute();
  // The fields from the module's settings.
  void FillFromSettings();
  // One attempt with the fields' values.
  void DoConnect();
  // The port text as a number; the default port when it is not one.
  static int ParsePort(const QString& text);
  static TDBConnectResult ResultFor(int dialogCode);

  QLineEdit* edDBServer;
  QLineEdit* edDBName;
  QLineEdit* edDBUser;
  QLineEdit* edPassword;
  QLineEdit* edPort;
  QLabel* lblPort;
  QCheckBox* cbSecuredConnection;
  QPushButton* ConnectionButton;
  QPushButton* CancelButton;
  QPushButton* btnSkip;
  QLabel* lblExtendedOptions;
  QLabel* lblGenerealConnectionError;

  static constexpr int SkipResult = 2; // Ignore

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SetInputsEnabled(bool enabled);
  void ShowExtendedOptions();

  TSportDataModule* FModule;
  QList<QWidget*> FInputs;
};
