/*
 * Builds the serial settings form and copies a TSerial's settings into it and back. Execute fills
 * the combo boxes from the port and runs the dialog modally. Only on OK does it write the choices
 * back. The combo box indices map directly onto the TDataBits, TParityBit and TStopBits values.
 */
#include "SerStdDlg.h"

#include "Serial.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

const QList<int>& TSerStdDlg::StandardRates()
{
  // Offered in the baud rate box; a rate typed in is kept only when it is in this list.
  static const QList<int> rates = {110,   300,   600,   1200,  2400,   4800,   9600,   14400,  19200, 28800,
                                   38400, 56000, 57600, 115200, 128000, 230400, 256000, 460800, 921600};
  return rates;
}

TSerialSettingsDialog::TSerialSettingsDialog(const QString& portName, QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("SerialSettingsDialog"));
  setWindowTitle(QStringLiteral("Eigenschaften von %1").arg(portName));
  auto* form = new QFormLayout(this);
  // Creates a combo box with an object name for later lookup, fills it and adds it to the form as
  // a row.
  auto combo = [&](const char* name, const QString& caption, const QStringList& items) {
    auto* box = new QComboBox(this);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    form->addRow(caption, box);
    return box;
  };
  QStringList rates;
  for (int r : TSerStdDlg::StandardRates())
    rates << QString::number(r);
  BaudrateComboBox = combo("BaudrateComboBox", QStringLiteral("Bits pro Sekunde"), rates);
  BaudrateComboBox->setEditable(true);
  BaudrateComboBox->setValidator(new QIntValidator(1, 99999999, BaudrateComboBox));
  // Index i means i + 4 data bits, the same mapping TSerial applies with + 4.
  DataBitsComboBox = combo("DataBitsComboBox", QStringLiteral("Datenbits"), {"4", "5", "6", "7", "8"});
  ParityComboBox = combo("ParityComboBox", QStringLiteral("Parität"),
                         {QStringLiteral("Keine"), QStringLiteral("Ungerade"), QStringLiteral("Gerade"),
                          QStringLiteral("Markierung"), QStringLiteral("Leerzeichen")});
  StopBitsComboBox = combo("StopBitsComboBox", QStringLiteral("Stoppbits"), {"1", "1,5", "2"});
  FlowControlComboBox = combo("FlowControlComboBox", QStringLiteral("Flusssteuerung"),
                              {QStringLiteral("Keine"), QStringLiteral("Xon / Xoff"), QStringLiteral("Hardware")});
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

bool TSerStdDlg::Execute(QWidget* parent)
{
  // Without a linked port the title shows COM1 and the boxes keep their first entries.
  const QString portName = QStringLiteral("COM%1").arg(FSerial ? FSerial->COMPort() : 1);
  TSerialSettingsDialog dialog(portName, parent);
  if (FSerial) {
    dialog.BaudrateComboBox->setEditText(QString::number(FSerial->Baudrate()));
    dialog.DataBitsComboBox->setCurrentIndex(int(FSerial->DataBits()));
    dialog.ParityComboBox->setCurrentIndex(int(FSerial->ParityBit()));
    dialog.StopBitsComboBox->setCurrentIndex(int(FSerial->StopBits()));
    // RTS/CTS takes precedence when both handshakes are set: it gives index 2, XOn/XOff gives 1,
    // and none gives 0.
    dialog.FlowControlComboBox->setCurrentIndex(FSerial->HandshakeRtsCts() ? 2 : FSerial->HandshakeXOnXOff() ? 1 : 0);
  }
  if (OnShow)
    OnShow(&dialog);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  if (FSerial) {
    const int rate = dialog.BaudrateComboBox->currentText().toInt();
    // Example: typing 10000 leaves the rate unchanged; text that is not a number gives 0, which is
    // not in the list either.
    if (StandardRates().contains(rate))
      FSerial->SetBaudrate(rate);
    FSerial->SetDataBits(TDataBits(dialog.DataBitsComboBox->currentIndex()));
    FSerial->SetParityBit(TParityBit(dialog.ParityComboBox->currentIndex()));
    FSerial->SetStopBits(TStopBits(dialog.StopBitsComboBox->currentIndex()));
    // Index 2 sets RTS/CTS and clears XOn/XOff, and index 0 clears both.
    FSerial->SetHandshakeRtsCts(dialog.FlowControlComboBox->currentIndex() == 2);
    FSerial->SetHandshakeXOnXOff(dialog.FlowControlComboBox->currentIndex() == 1);
  }
  return true;
}
