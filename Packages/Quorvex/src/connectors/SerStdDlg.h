#pragma once
// The serial settings dialog for a TSerial: port, baud rate, data bits,
// parity, stop bits and flow control. The system offers no such dialog
// here, so it is ours; it edits the linked port's settings like the
// system's dialog would (a baud rate outside the standard list is ignored).
#include <QDialog>
#include <functional>

class QComboBox;
class TSerial;

class TSerialSettingsDialog : public QDialog {
  Q_OBJECT
public:
  explicit TSerialSettingsDialog(const QString& portName, QWidget* parent = nullptr);
  QComboBox* BaudrateComboBox;
  QComboBox* DataBitsComboBox;
  QComboBox* ParityComboBox;
  QComboBox* StopBitsComboBox;
  QComboBox* FlowControlComboBox; // none, XOn/XOff, RTS/CTS
};

class TSerStdDlg {
public:
  // The standard rates taken back from the dialog.
  static const QList<int>& StandardRates();

  TSerStdDlg() = default;
  TSerial* Serial() const { return FSerial; }
  // Not owned; set to nullptr when the port goes away.
  void SetSerial(TSerial* serial) { FSerial = serial; }
  // Shows the dialog; false when cancelled.
  bool Execute(QWidget* parent = nullptr);

  // For tests: called with the dialog after it is filled, before it runs.
  std::function<void(TSerialSettingsDialog*)> OnShow;

private:
  TSerial* FSerial = nullptr;
};
