/*
 * Builds the Qt editors for connector settings. A common frame holds name and protocol, and one
 * subclass each for serial, file, IP/TCP server and TCP client connectors appends its controls to
 * the shared form layout. UpdateGUI fills the controls from the edited properties. Name and
 * protocol go back into the properties on each user edit. The concrete settings are written only
 * by ApplyChanges, which validates through the virtual IsValidSetting and then calls the virtual
 * DoApplyChanges. Control changes report through OnChange, error texts go through a replaceable
 * handler, and the concrete frame classes can be entered in the class registry.
 */
#include "ConnectorPropertiesEditorFrameUnit.h"

#include "ComConnectorProperties.h"
#include "ConnectorProperties.h"
#include "FileConnectorProperties.h"
#include "GUITools.h"
#include "IpConnectorProperties.h"
#include "Protocol.h"
#include "QuorvexGlobals.h"
#include "Serial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <netdb.h>
#include <arpa/inet.h>

MV_DEFINE_CLASS(TConnectorPropertiesEditorFrame)
MV_DEFINE_CLASS(TComConnectorPropertiesEditorFrame)
MV_DEFINE_CLASS(TFileConnectorPropertiesEditorFrame)
MV_DEFINE_CLASS(TIpConnectorPropertiesEditorFrame)
MV_DEFINE_CLASS(TTcpServerConnectorPropertiesEditorFrame)
MV_DEFINE_CLASS(TTCPClientConnectorPropertiesEditorFrame)

namespace ConnectorEditMessages {
namespace {
// A function-local static exists on first use, whatever order the files' statics are initialised
// in.
THandler& Handler()
{
  static THandler handler;
  return handler;
}
} // namespace

void SetHandler(THandler handler) { Handler() = std::move(handler); }

void ShowError(QWidget* parent, const QString& text)
{
  // An empty handler falls back to a modal critical message box.
  if (Handler())
    Handler()(parent, text);
  else
    QMessageBox::critical(parent, QStringLiteral("Fehler"), text);
}
} // namespace ConnectorEditMessages

// --- common frame ---

TConnectorPropertiesEditorFrame::TConnectorPropertiesEditorFrame(QWidget* parent)
  : TPropertyEditorFrame(parent), ConnectorNameEdit(new QLineEdit(this)), ProtocolComboBox(new QComboBox(this)),
    FForm(new QFormLayout(this))
{
  ConnectorNameEdit->setObjectName(QStringLiteral("ConnectorNameEdit"));
  ProtocolComboBox->setObjectName(QStringLiteral("ProtocolComboBox"));
  FForm->addRow(QStringLiteral("Bezeichnung"), ConnectorNameEdit);
  FForm->addRow(QStringLiteral("Protokoll"), ProtocolComboBox);
  // Only plug-ins that are protocol classes are kept. Without a plug-in registry the list and the
  // combo box stay empty, so the protocol check always fails.
  if (IpcPlugIns) {
    const auto protocols = IpcPlugIns->GetPlugIns(TProtocol::StaticClass());
    for (const TPlugInClass* cls : *protocols)
      if (auto* p = dynamic_cast<const TProtocolClass*>(cls))
        FProtocolClasses.append(p);
  }
  // stable_sort keeps registry order for equal captions. The combo items are added in the same
  // order, so combo index i stands for FProtocolClasses[i].
  std::stable_sort(FProtocolClasses.begin(), FProtocolClasses.end(), [](const TProtocolClass* a, const TProtocolClass* b) {
    return QString::compare(a->Caption(), b->Caption(), Qt::CaseSensitive) < 0;
  });
  for (const TProtocolClass* p : FProtocolClasses)
    ProtocolComboBox->addItem(p->Caption());
  // No protocol is selected until UpdateGUI or the user picks one.
  ProtocolComboBox->setCurrentIndex(-1);
  // textEdited fires only on user edits, not on setText, so filling the edit from the settings
  // neither writes back nor reports a change.
  connect(ConnectorNameEdit, &QLineEdit::textEdited, this, [this] { ConnectorNameEditChange(); });
  connect(ProtocolComboBox, &QComboBox::currentIndexChanged, this, [this] { ProtocolComboBoxChange(); });
}

TConnectorProperties* TConnectorPropertiesEditorFrame::ConnectorProperties() const
{
  return dynamic_cast<TConnectorProperties*>(Properties());
}

void TConnectorPropertiesEditorFrame::UpdateGUI()
{
  TConnectorProperties* props = ConnectorProperties();
  if (!props)
    return;
  SetEdit(ConnectorNameEdit, props->ConnectorName());
  // A protocol class that is not in the list leaves the combo box as it was.
  const int index = int(FProtocolClasses.indexOf(props->ProtocolClass()));
  if (index >= 0)
    SetComboBox(ProtocolComboBox, index);
}

void TConnectorPropertiesEditorFrame::Changed()
{
  if (OnChange)
    OnChange();
}

void TConnectorPropertiesEditorFrame::ConnectorNameEditChange()
{
  if (TConnectorProperties* props = ConnectorProperties())
    props->SetConnectorName(ConnectorNameEdit->text());
  Changed();
}

void TConnectorPropertiesEditorFrame::ProtocolComboBoxChange()
{
  // The class is replaced at once, which also replaces the protocol settings. OnProtocolChanged
  // runs before OnChange.
  if (TConnectorProperties* props = ConnectorProperties())
    props->SetProtocolClass(GetSelectedProtocolClass());
  if (OnProtocolChanged)
    OnProtocolChanged();
  Changed();
}

const TProtocolClass* TConnectorPropertiesEditorFrame::GetSelectedProtocolClass() const
{
  // value() turns index -1 (nothing selected), or any index out of range, into nullptr.
  return FProtocolClasses.value(ProtocolComboBox->currentIndex(), nullptr);
}

bool TConnectorPropertiesEditorFrame::ApplyChanges()
{
  const bool valid = IsValidSetting();
  // Nothing is written when a check fails; the failing check has already shown its error.
  if (valid)
    DoApplyChanges();
  return valid;
}

// The common frame has nothing to write here, because name and protocol are stored while editing.
void TConnectorPropertiesEditorFrame::DoApplyChanges() {}

bool TConnectorPropertiesEditorFrame::IsValidSetting()
{
  if (GetSelectedProtocolClass())
    return true;
  ConnectorEditMessages::ShowError(
    this, QStringLiteral("Sie haben kein Protokoll für die Verbindung \"%1\" angegeben.").arg(ConnectorNameEdit->text()));
  return false;
}

// --- serial frame ---

namespace {
// These rates are offered as text, and UpdateGUI finds the stored rate by that text. A rate
// missing from this table gives findText's -1.
const int BaudRates[] = {50,    110,   150,   300,   600,    1200,   2400,   4800,   9600,   14400, 19200,
                         28800, 38400, 56000, 57600, 115200, 128000, 230400, 256000, 460800, 921600};

QCheckBox* AddCheckBox(QFormLayout* form, QWidget* parent, const char* name, const QString& caption)
{
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QLatin1String(name));
  // The empty label lets the check box's own caption stand in the form row.
  form->addRow(QString(), box);
  return box;
}

QComboBox* AddComboBox(QFormLayout* form, QWidget* parent, const char* name, const QString& caption, const QStringList& items)
{
  auto* box = new QComboBox(parent);
  box->setObjectName(QLatin1String(name));
  box->addItems(items);
  // Starting with no selection lets IsValidSetting detect a box the user never set.
  box->setCurrentIndex(-1);
  form->addRow(caption, box);
  return box;
}
} // namespace

TComConnectorPropertiesEditorFrame::TComConnectorPropertiesEditorFrame(QWidget* parent)
  : TConnectorPropertiesEditorFrame(parent)
{
  // FPortNumbers is filled in the same order as the port names, so combo index i maps to
  // PortNumber(i). Without COMManager the port box stays empty and validation fails.
  QStringList ports;
  if (COMManager) {
    ports = COMManager->Ports();
    for (int i = 0; i < ports.size(); ++i)
      FPortNumbers.append(COMManager->PortNumber(i));
  }
  QStringList rates;
  for (int r : BaudRates)
    rates << QString::number(r);
  FPort = AddComboBox(Form(), this, "PortComboBox", QStringLiteral("Schnittstelle"), ports);
  FBaudrate = AddComboBox(Form(), this, "BaudrateComboBox", QStringLiteral("Baudrate"), rates);
  FParity = AddComboBox(Form(), this, "ParityComboBox", QStringLiteral("Paritätsbit"),
                        {QStringLiteral("kein (none)"), QStringLiteral("ungerade (odd)"), QStringLiteral("gerade (even)"),
                         QStringLiteral("Markierung (mark)"), QStringLiteral("Leerzeichen (space)")});
  FStopBits = AddComboBox(Form(), this, "StopBitsComboBox", QStringLiteral("Stoppbits"),
                          {QStringLiteral("1"), QStringLiteral("1,5"), QStringLiteral("2")});
  FDataBits = AddComboBox(Form(), this, "DataBitsComboBox", QStringLiteral("Datenbits"),
                          {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
  FRts = AddCheckBox(Form(), this, "RtsCtsCheckBox", QStringLiteral("RTS/CTS-Handshake"));
  FDtr = AddCheckBox(Form(), this, "DtrDsrCheckBox", QStringLiteral("DTR/DSR-Handshake"));
  FXOn = AddCheckBox(Form(), this, "XOnXOffCheckBox", QStringLiteral("XOn/XOff-Protokoll"));
  for (QComboBox* box : {FPort, FBaudrate, FParity, FStopBits, FDataBits})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  for (QCheckBox* box : {FRts, FDtr, FXOn})
    connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
}

void TComConnectorPropertiesEditorFrame::UpdateGUI()
{
  TConnectorPropertiesEditorFrame::UpdateGUI();
  auto* props = dynamic_cast<TComConnectorProperties*>(Properties());
  if (!props)
    return;
  // A port number that is no longer listed gives index -1.
  SetComboBox(FPort, int(FPortNumbers.indexOf(props->PortNumber())));
  SetComboBox(FBaudrate, FBaudrate->findText(QString::number(props->BaudRate())));
  // Parity, stop bits and data bits map enum values straight to combo positions, so the item lists
  // in the constructor must follow the enums' order.
  SetComboBox(FParity, int(props->ParityBit()));
  SetComboBox(FStopBits, int(props->StopBits()));
  SetComboBox(FDataBits, int(props->DataBits()));
  SetCheckBox(FRts, props->RTSHandshake());
  SetCheckBox(FDtr, props->DTRHandshake());
  SetCheckBox(FXOn, props->XOnHandshake());
}

bool TComConnectorPropertiesEditorFrame::IsValidSetting()
{
  if (!TConnectorPropertiesEditorFrame::IsValidSetting())
    return false;
  // Each of the five boxes needs a selection. The first box without one ends the check with a
  // single error for the whole serial setup.
  for (QComboBox* box : {FPort, FBaudrate, FParity, FStopBits, FDataBits}) {
    if (box->currentIndex() < 0) {
      ConnectorEditMessages::ShowError(this, QStringLiteral("Die Einstellungen der seriellen Schnittstelle \"%1\" sind "
                                                            "unvollständig bzw. ungültig. Überprüfen Sie die Einstellungen")
                                               .arg(ConnectorNameEdit->text()));
      return false;
    }
  }
  return true;
}

void TComConnectorPropertiesEditorFrame::DoApplyChanges()
{
  auto* props = dynamic_cast<TComConnectorProperties*>(Properties());
  if (!props)
    return;
  // The stored port number is kept if the index is out of range.
  props->SetPortNumber(FPortNumbers.value(FPort->currentIndex(), props->PortNumber()));
  // The rate is parsed from the item text, e.g. "9600" becomes 9600.
  props->SetBaudRate(FBaudrate->currentText().toInt());
  props->SetParityBit(TParityBit(FParity->currentIndex()));
  props->SetStopBits(TStopBits(FStopBits->currentIndex()));
  props->SetDataBits(TDataBits(FDataBits->currentIndex()));
  props->SetRTSHandshake(FRts->isChecked());
  props->SetDTRHandshake(FDtr->isChecked());
  props->SetXOnHandshake(FXOn->isChecked());
}

// --- file frame ---

TFileConnectorPropertiesEditorFrame::TFileConnectorPropertiesEditorFrame(QWidget* parent)
  : TConnectorPropertiesEditorFrame(parent), FilenameEdit(new QLineEdit(this)), FBrowse(new QToolButton(this))
{
  FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
  FBrowse->setObjectName(QStringLiteral("FilenameButton"));
  FBrowse->setText(QStringLiteral("..."));
  FBrowse->setToolTip(QStringLiteral("Datei auswählen"));
  auto* row = new QHBoxLayout();
  row->addWidget(FilenameEdit);
  row->addWidget(FBrowse);
  Form()->addRow(QStringLiteral("Dateiname"), row);
  FWriteThrough = AddCheckBox(Form(), this, "WriteThroughCheckBox", QStringLiteral("direktes Schreiben"));
  connect(FilenameEdit, &QLineEdit::textEdited, this, [this] { Changed(); });
  connect(FWriteThrough, &QCheckBox::toggled, this, [this] { Changed(); });
  connect(FBrowse, &QToolButton::clicked, this, [this] {
    // A save dialog lets the user name a file that does not exist yet. Cancelling returns an empty
    // name, which leaves the edit and the settings untouched.
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Datei auswählen"), FilenameEdit->text());
    if (!name.isEmpty()) {
      FilenameEdit->setText(name);
      Changed();
    }
  });
}

void TFileConnectorPropertiesEditorFrame::UpdateGUI()
{
  TConnectorPropertiesEditorFrame::UpdateGUI();
  if (auto* props = dynamic_cast<TFileConnectorProperties*>(Properties())) {
    SetEdit(FilenameEdit, props->FileName());
    SetCheckBox(FWriteThrough, props->WriteThrough());
  }
}

void TFileConnectorPropertiesEditorFrame::DoApplyChanges()
{
  if (auto* props = dynamic_cast<TFileConnectorProperties*>(Properties())) {
    props->SetFileName(FilenameEdit->text());
    props->SetWriteThrough(FWriteThrough->isChecked());
  }
}

// --- IP and TCP server frames ---

TIpConnectorPropertiesEditorFrame::TIpConnectorPropertiesEditorFrame(QWidget* parent)
  : TConnectorPropertiesEditorFrame(parent), FPort(new QSpinBox(this))
{
  FPort->setObjectName(QStringLiteral("PortEdit"));
  // 0..65535 is the range of a 16-bit port number.
  FPort->setRange(0, 65535);
  Form()->addRow(QStringLiteral("Port"), FPort);
  connect(FPort, &QSpinBox::valueChanged, this, [this] { Changed(); });
}

void TIpConnectorPropertiesEditorFrame::UpdateGUI()
{
  TConnectorPropertiesEditorFrame::UpdateGUI();
  if (auto* props = dynamic_cast<TIpConnectorProperties*>(Properties())) {
    // Blocking signals keeps loading the stored port from reporting a change.
    const QSignalBlocker block(FPort);
    FPort->setValue(props->Port());
  }
}

void TIpConnectorPropertiesEditorFrame::DoApplyChanges()
{
  if (auto* props = dynamic_cast<TIpConnectorProperties*>(Properties()))
    props->SetPort(FPort->value());
}

TTcpServerConnectorPropertiesEditorFrame::TTcpServerConnectorPropertiesEditorFrame(QWidget* parent)
  : TIpConnectorPropertiesEditorFrame(parent)
{
  FNoDelay = AddCheckBox(Form(), this, "NoDelayCheckBox", QStringLiteral("TCP No Delay aktivieren"));
  connect(FNoDelay, &QCheckBox::toggled, this, [this] { Changed(); });
}

void TTcpServerConnectorPropertiesEditorFrame::UpdateGUI()
{
  TIpConnectorPropertiesEditorFrame::UpdateGUI();
  if (auto* props = dynamic_cast<TTcpServerConnectorProperties*>(Properties()))
    SetCheckBox(FNoDelay, props->TcpNoDelay());
}

void TTcpServerConnectorPropertiesEditorFrame::DoApplyChanges()
{
  // The base frame writes the port first, then this frame adds the no-delay flag.
  TIpConnectorPropertiesEditorFrame::DoApplyChanges();
  if (auto* props = dynamic_cast<TTcpServerConnectorProperties*>(Properties()))
    props->SetTcpNoDelay(FNoDelay->isChecked());
}

// --- TCP client frame ---

TTCPClientConnectorPropertiesEditorFrame::TTCPClientConnectorPropertiesEditorFrame(QWidget* parent)
  : TConnectorPropertiesEditorFrame(parent), RemoteAddressEdit(new QLineEdit(this)), FPort(new QSpinBox(this)),
    FService(new QLabel(this))
{
  RemoteAddressEdit->setObjectName(QStringLiteral("RemoteAddressEdit"));
  FPort->setObjectName(QStringLiteral("RemotePortEdit"));
  FPort->setRange(0, 65535);
  FService->setObjectName(QStringLiteral("ServiceLabel"));
  Form()->addRow(QStringLiteral("Serveradresse"), RemoteAddressEdit);
  auto* row = new QHBoxLayout();
  row->addWidget(FPort);
  row->addWidget(FService, 1);
  Form()->addRow(QStringLiteral("Serverport"), row);
  FNoDelay = AddCheckBox(Form(), this, "NoDelayCheckBox", QStringLiteral("TCP No Delay aktivieren"));
  connect(RemoteAddressEdit, &QLineEdit::textEdited, this, [this] { Changed(); });
  connect(FPort, &QSpinBox::valueChanged, this, [this] {
    RemotePortEditChange();
    Changed();
  });
  connect(FNoDelay, &QCheckBox::toggled, this, [this] { Changed(); });
}

QString TTCPClientConnectorPropertiesEditorFrame::ServiceText(int port)
{
  // The services database is a local file; nothing goes to the network.
  const servent* service = ::getservbyport(htons(quint16(port)), nullptr);
  // A port the services database does not know gives empty text.
  if (!service)
    return {};
  // getservbyport fills storage of the C library that a later call reuses, so the names are copied
  // into QStrings at once. The port went through htons because the lookup expects network byte
  // order.
  return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(service->s_proto), QString::fromLocal8Bit(service->s_name));
}

// Called on each port change and at the end of UpdateGUI, so the label follows the spin box.
void TTCPClientConnectorPropertiesEditorFrame::RemotePortEditChange() { FService->setText(ServiceText(FPort->value())); }

void TTCPClientConnectorPropertiesEditorFrame::UpdateGUI()
{
  TConnectorPropertiesEditorFrame::UpdateGUI();
  if (auto* props = dynamic_cast<TTcpClientConnectorProperties*>(Properties())) {
    SetEdit(RemoteAddressEdit, props->RemoteAddress());
    {
      // The port is loaded with signals blocked, so RemotePortEditChange is called explicitly
      // below to refresh the service label.
      const QSignalBlocker block(FPort);
      FPort->setValue(props->RemotePort());
    }
    SetCheckBox(FNoDelay, props->TcpNoDelay());
    RemotePortEditChange();
  }
}

void TTCPClientConnectorPropertiesEditorFrame::DoApplyChanges()
{
  if (auto* props = dynamic_cast<TTcpClientConnectorProperties*>(Properties())) {
    // Blanks around the address are dropped before it is stored.
    props->SetRemoteAddress(RemoteAddressEdit->text().trimmed());
    props->SetRemotePort(FPort->value());
    props->SetTcpNoDelay(FNoDelay->isChecked());
  }
}

namespace ConnectorFrames {

static const TClass* const* Frames()
{
  // The array ends in nullptr, which is where Register and Unregister stop; the common frame is
  // left out.
  static const TClass* const frames[] = {
    TComConnectorPropertiesEditorFrame::StaticClass(), TFileConnectorPropertiesEditorFrame::StaticClass(),
    TIpConnectorPropertiesEditorFrame::StaticClass(), TTcpServerConnectorPropertiesEditorFrame::StaticClass(),
    TTCPClientConnectorPropertiesEditorFrame::StaticClass(), nullptr};
  return frames;
}

void Register()
{
  for (const TClass* const* c = Frames(); *c; ++c)
    ClassRegistry::RegisterClass(*c);
}

void Unregister()
{
  for (const TClass* const* c = Frames(); *c; ++c)
    ClassRegistry::UnRegisterClass(*c);
}

} // namespace ConnectorFrames
