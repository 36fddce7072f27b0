// The connection settings dialog and the status control, offscreen, over
// real connectors.
#include "ComConnector.h"
#include "ComConnectorProperties.h"
#include "ConnectorList.h"
#include "ConnectorListEditFormUnit.h"
#include "ConnectorListStatusCtrl.h"
#include "ConnectorPropertiesEditorFrameUnit.h"
#include "FileConnectorProperties.h"
#include "FileConnectors.h"
#include "IpConnectorProperties.h"
#include "QuorvexGlobals.h"
#include "Serial.h"
#include "TcpServerConnector.h"
#include "TestConnectors.h"
#include "TestSupport.h"
#include "ProtocolProperties.h"
#include "PropertyEditorFrameUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// A protocol whose settings have an editor frame.
class TFramedProtocolProperties : public TProtocolProperties {
  MV_CLASS(TFramedProtocolProperties, TProtocolProperties)
public:
  using TProtocolProperties::TProtocolProperties;
  static QString PropertyEditorClassName() { return "TFramedProtocolFrame"; }
};
MV_DEFINE_CLASS(TFramedProtocolProperties)

class TFramedProtocolFrame : public TPropertyEditorFrame {
  MV_CLASS(TFramedProtocolFrame, TPropertyEditorFrame)
public:
  explicit TFramedProtocolFrame(QWidget* parent = nullptr) : TPropertyEditorFrame(parent) {}
};
MV_DEFINE_CLASS(TFramedProtocolFrame)

class TFramedProtocol : public TRecordingLineBreakProtocol {
  MV_CLASS(TFramedProtocol, TRecordingLineBreakProtocol)
public:
  using TRecordingLineBreakProtocol::TRecordingLineBreakProtocol;
  static QString Caption() { return "Framed"; }
  static const TPropertiesClass* GetPropertiesClass() { return TFramedProtocolProperties::StaticClass(); }
};
MV_DEFINE_CLASS(TFramedProtocol)

TFramedProtocolFrame* FramedFrame(QWidget& form)
{
  for (auto* w : form.findChildren<QWidget*>())
    if (auto* f = dynamic_cast<TFramedProtocolFrame*>(w))
      return f;
  return nullptr;
}

class ConnectorWindowsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    FRegs.Register(IpcPlugIns, TRecordingStxEtxProtocol::StaticClass());
    FRegs.Register(IpcPlugIns, TRecordingLineBreakProtocol::StaticClass());
    ConnectorEditMessages::SetHandler([this](QWidget*, const QString& text) { Errors << text; });
  }
  void TearDown() override
  {
    ConnectorEditMessages::SetHandler(nullptr);
    FList.CloseAll();
    for (TConnector* c : FOwned)
      delete c;
    FRegs.UnRegisterAll();
  }
  template <class T>
  T* Own(T* connector)
  {
    FOwned.append(connector);
    FList.Add(connector);
    return connector;
  }
  // The connector frame shown now.
  TConnectorPropertiesEditorFrame* ShownFrame(TConnectorListEditForm& form)
  {
    for (auto* w : form.findChildren<QWidget*>())
      if (auto* f = dynamic_cast<TConnectorPropertiesEditorFrame*>(w); f && f->isVisibleTo(&form))
        return f;
    return nullptr;
  }
  QAction* NewAction(TConnectorListEditForm& form, const QString& className)
  {
    return form.findChild<QAction*>("New" + className);
  }
  TPlugInRegistrations FRegs;
  TConnectorList FList;
  QList<TConnector*> FOwned;
  QStringList Errors;
};

TEST_F(ConnectorWindowsTest, DialogShowsAndEditsTheList)
{
  auto* server = Own(new TTcpServerConnector());
  server->Properties()->SetConnectorName("Anzeigetafel");
  server->Properties()->SetProtocolClass(TRecordingLineBreakProtocol::StaticClass());
  static_cast<TTcpServerConnectorProperties*>(server->Properties())->SetPort(0);
  auto* file = Own(new TFileOutputConnector());
  file->Properties()->SetConnectorName("Protokolldatei");
  file->Properties()->SetEnabled(false);

  TConnectorListEditForm form;
  form.SetList(&FList);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Verbindungs-Einstellungen");
  ASSERT_EQ(form.ItemCount(), 2);
  EXPECT_EQ(form.RowText(0), "Anzeigetafel\nTCP Server\nTest lines");
  EXPECT_EQ(form.RowText(1), "Protokolldatei (deaktiviert)\nFile (Output)\nkein Protokoll definiert");
  EXPECT_EQ(form.SelectedIndex(), 0);
  auto* frame = ShownFrame(form);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->objectName(), "TTcpServerConnectorPropertiesEditorFrame");
  EXPECT_TRUE(form.findChild<QAction*>("DeleteConnector")->isEnabled());
  EXPECT_TRUE(form.findChild<QAction*>("acToggleEnabled")->isChecked());
  // The test protocols have no settings frame.
  EXPECT_TRUE(form.findChild<QLabel*>("NotAvailableLabel")->isVisibleTo(&form));

  // Edit the name: the row follows at once, the connector only on apply.
  auto* name = frame->findChild<QLineEdit*>("ConnectorNameEdit");
  name->setText("Tafel Ziel");
  emit name->textEdited(name->text());
  EXPECT_TRUE(form.RowText(0).startsWith("Tafel Ziel\n"));
  EXPECT_EQ(server->Properties()->ConnectorName(), "Anzeigetafel");
  frame->findChild<QCheckBox*>("NoDelayCheckBox")->setChecked(true);

  // The protocol list is sorted by caption and offers no "none".
  auto* protocols = frame->findChild<QComboBox*>("ProtocolComboBox");
  QStringList captions;
  for (int i = 0; i < protocols->count(); ++i)
    captions << protocols->itemText(i);
  QStringList sorted = captions;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(captions, sorted);
  EXPECT_TRUE(captions.contains("Test STX/ETX"));
  EXPECT_FALSE(captions.contains(QString()));

  // Connectors without protocol cannot be applied: first the file connector's turn.
  NewAction(form, "TTcpClientConnector")->trigger();
  ASSERT_EQ(form.ItemCount(), 3);
  EXPECT_EQ(form.SelectedIndex(), 0); // the new row is not selected
  EXPECT_FALSE(form.ApplyChanges());
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_EQ(Errors[0], "Sie haben kein Protokoll für die Verbindung \"Protokolldatei\" angegeben.");
  EXPECT_EQ(FList.Count(), 2);

  form.SelectRow(1);
  form.acToggleEnabledExecute();
  EXPECT_EQ(form.RowText(1), "Protokolldatei\nFile (Output)\nkein Protokoll definiert");
  auto* fileFrame = ShownFrame(form);
  ASSERT_NE(fileFrame, nullptr);
  auto* fileProtocols = fileFrame->findChild<QComboBox*>("ProtocolComboBox");
  fileProtocols->setCurrentIndex(fileProtocols->findText("Test lines"));
  TestSupport::TKeptTempDir dir;
  fileFrame->findChild<QLineEdit*>("FilenameEdit")->setText(dir.FilePath("tafel.txt"));

  // Then the new one's.
  EXPECT_FALSE(form.ApplyChanges());
  ASSERT_EQ(Errors.size(), 2);
  EXPECT_EQ(Errors[1], "Sie haben kein Protokoll für die Verbindung \"TTcpClientConnector\" angegeben.");
  EXPECT_EQ(FList.Count(), 2);
  form.SelectRow(2);
  auto* clientFrame = ShownFrame(form);
  ASSERT_NE(clientFrame, nullptr);
  EXPECT_EQ(clientFrame->objectName(), "TTCPClientConnectorPropertiesEditorFrame");
  auto* clientProtocols = clientFrame->findChild<QComboBox*>("ProtocolComboBox");
  clientProtocols->setCurrentIndex(clientProtocols->findText("Test STX/ETX"));
  EXPECT_EQ(form.RowText(2), "TTcpClientConnector\nTCP Client\nTest STX/ETX");
  clientFrame->findChild<QLineEdit*>("RemoteAddressEdit")->setText("127.0.0.1");
  auto* port = clientFrame->findChild<QSpinBox*>("RemotePortEdit");
  port->setValue(22);
  EXPECT_EQ(clientFrame->findChild<QLabel*>("ServiceLabel")->text(),
            TTCPClientConnectorPropertiesEditorFrame::ServiceText(22));
  port->setValue(1);

  form.findChild<QPushButton*>("ApplyButton")->click();
  EXPECT_EQ(Errors.size(), 2);
  ASSERT_EQ(FList.Count(), 3); // the new one at the end
  FOwned.append(FList.Connectors(2));
  EXPECT_EQ(server->Properties()->ConnectorName(), "Tafel Ziel");
  EXPECT_TRUE(static_cast<TTcpServerConnectorProperties*>(server->Properties())->TcpNoDelay());
  EXPECT_TRUE(file->Properties()->Enabled());
  EXPECT_EQ(static_cast<TFileConnectorProperties*>(file->Properties())->FileName(), dir.FilePath("tafel.txt"));
  // Everything was reopened.
  EXPECT_EQ(server->State(), csConnected);
  EXPECT_EQ(file->State(), csConnected);
  EXPECT_EQ(FList.Connectors(2)->ClassName(), "TTcpClientConnector");
  EXPECT_EQ(FList.Connectors(2)->Properties()->ProtocolClass(), TRecordingStxEtxProtocol::StaticClass());
  EXPECT_TRUE(form.isVisible()); // "Anwenden" keeps the dialog open
}

TEST_F(ConnectorWindowsTest, DeletingIsUndoneByCancelAndDoneByOk)
{
  const int destroyedBefore = TRecordingConnector::Destroyed;
  auto* keep = new TRecordingConnector();
  keep->Properties()->SetProtocolClass(TRecordingLineBreakProtocol::StaticClass());
  FList.Add(keep);
  auto* second = Own(new TRecordingConnector());
  second->Properties()->SetProtocolClass(TRecordingLineBreakProtocol::StaticClass());
  FRegs.Register(IpcPlugIns, TRecordingConnector::StaticClass());

  {
    TConnectorListEditForm form;
    form.SetList(&FList);
    form.DeleteConnectorExecute(); // the first row
    EXPECT_EQ(form.ItemCount(), 1);
    EXPECT_EQ(form.SelectedIndex(), 0); // the first row again
    form.findChild<QPushButton*>("CancelButton")->click();
  }
  EXPECT_EQ(FList.Count(), 2);

  TConnectorListEditForm form;
  form.SetList(&FList);
  keep->Open();
  ASSERT_EQ(keep->State(), csConnected);
  form.DeleteConnectorExecute();
  form.findChild<QPushButton*>("OKButton")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  ASSERT_EQ(FList.Count(), 1);
  EXPECT_EQ(FList.Connectors(0), second);
  EXPECT_EQ(TRecordingConnector::Destroyed, destroyedBefore + 1); // closed and freed

  // Deleting the last row leaves no row selected.
  form.SelectRow(0);
  form.DeleteConnectorExecute();
  EXPECT_EQ(form.SelectedIndex(), -1);
  EXPECT_FALSE(form.findChild<QAction*>("DeleteConnector")->isEnabled());
}

TEST_F(ConnectorWindowsTest, ProtocolFrameFollowsTheProtocolChoice)
{
  FRegs.Register(IpcPlugIns, TFramedProtocol::StaticClass());
  ClassRegistry::RegisterClass(TFramedProtocolFrame::StaticClass());
  auto* server = Own(new TTcpServerConnector());
  server->Properties()->SetProtocolClass(TFramedProtocol::StaticClass());
  {
    TConnectorListEditForm form;
    form.SetList(&FList);
    form.show();
    auto* notAvailable = form.findChild<QLabel*>("NotAvailableLabel");
    auto* framed = FramedFrame(form);
    ASSERT_NE(framed, nullptr);
    EXPECT_TRUE(framed->isVisibleTo(&form));
    EXPECT_FALSE(notAvailable->isVisibleTo(&form));
    // The frame edits the copy's protocol settings, not the connector's.
    EXPECT_NE(framed->Properties(), server->Properties()->ProtocolProperties());

    auto* protocols = ShownFrame(form)->findChild<QComboBox*>("ProtocolComboBox");
    protocols->setCurrentIndex(protocols->findText("Test lines"));
    EXPECT_EQ(FramedFrame(form), nullptr);
    EXPECT_TRUE(notAvailable->isVisibleTo(&form));
    protocols->setCurrentIndex(protocols->findText("Framed"));
    ASSERT_NE(FramedFrame(form), nullptr);
    EXPECT_TRUE(FramedFrame(form)->isVisibleTo(&form));
  }
  ClassRegistry::UnRegisterClass(TFramedProtocolFrame::StaticClass());
}

TEST_F(ConnectorWindowsTest, SerialFrameStoresDataBits)
{
  TestSupport::TKeptTempDir dir;
  COMManager->SetPortPath(31, "/dev/null"); // listed, so that the frame offers it
  auto* com = Own(new TComConnector());
  auto* props = static_cast<TComConnectorProperties*>(com->Properties());
  props->SetPortNumber(31);
  props->SetProtocolClass(TRecordingLineBreakProtocol::StaticClass());
  props->SetEnabled(false); // no opening here
  TConnectorListEditForm form;
  form.SetList(&FList);
  auto* frame = ShownFrame(form);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->objectName(), "TComConnectorPropertiesEditorFrame");
  EXPECT_EQ(frame->findChild<QComboBox*>("PortComboBox")->currentText(), "COM31");
  EXPECT_EQ(frame->findChild<QComboBox*>("BaudrateComboBox")->currentText(), "9600");
  EXPECT_EQ(frame->findChild<QComboBox*>("DataBitsComboBox")->currentText(), "8");
  frame->findChild<QComboBox*>("DataBitsComboBox")->setCurrentIndex(3); // 7 bits
  frame->findChild<QComboBox*>("ParityComboBox")->setCurrentIndex(2);   // even
  frame->findChild<QCheckBox*>("XOnXOffCheckBox")->setChecked(true);
  ASSERT_TRUE(form.ApplyChanges());
  EXPECT_EQ(props->DataBits(), db_7);
  EXPECT_EQ(props->ParityBit(), TParityBit::even);
  EXPECT_TRUE(props->XOnHandshake());

  // A port missing from the list makes the settings incomplete.
  props->SetPortNumber(99);
  TConnectorListEditForm again;
  again.SetList(&FList);
  EXPECT_FALSE(again.ApplyChanges());
  ASSERT_FALSE(Errors.isEmpty());
  EXPECT_TRUE(Errors.last().startsWith("Die Einstellungen der seriellen Schnittstelle"));
  COMManager->SetPortPath(31, QString());
}

TEST_F(ConnectorWindowsTest, StatusControlFollowsListStatesAndConnections)
{
  TConnectorListStatusCtrl ctrl;
  ctrl.resize(200, 10);
  ctrl.SetList(&FList);
  EXPECT_EQ(ctrl.height(), 0); // an empty list

  auto* server = Own(new TTcpServerConnector());
  server->Properties()->SetConnectorName("Server");
  server->Properties()->SetProtocolClass(TRecordingLineBreakProtocol::StaticClass());
  static_cast<TTcpServerConnectorProperties*>(server->Properties())->SetPort(0);
  auto* off = new TRecordingConnector();
  off->Properties()->SetEnabled(false);
  Own(off);
  const int h = ctrl.RowHeight();
  ASSERT_GT(h, 0);
  EXPECT_EQ(ctrl.height(), 2 * h);
  auto pixel = [&](int row) { return ctrl.Bitmap().pixelColor(1, row * h + h / 2); };
  EXPECT_EQ(pixel(0), QColor(232, 192, 192)); // closed
  EXPECT_EQ(pixel(1), QColor(192, 192, 192)); // disabled in its settings

  server->Open();
  EXPECT_EQ(pixel(0), QColor(192, 232, 192));
  QTcpSocket a, b, c;
  for (QTcpSocket* s : {&a, &b, &c})
    s->connectToHost(QHostAddress::LocalHost, server->ServerPort());
  ASSERT_TRUE(WaitFor([&] { return server->GetConnectionCount() == 3; }));
  QCoreApplication::processEvents();
  // "3" is drawn in black at the right of the green row.
  const QImage& image = ctrl.Bitmap();
  bool blackRight = false, blackFarLeft = false;
  for (int y = 0; y < h; ++y) {
    for (int x = image.width() - 40; x < image.width(); ++x)
      blackRight |= image.pixelColor(x, y).lightness() < 60;
    for (int x = image.width() / 2 - 20; x < image.width() / 2 + 20; ++x)
      blackFarLeft |= image.pixelColor(x, y).lightness() < 60;
  }
  EXPECT_TRUE(blackRight);
  EXPECT_FALSE(blackFarLeft);

  server->SetState(csDisconnected);
  EXPECT_EQ(pixel(0), QColor(232, 232, 192));
  // No connection count for a disabled connector, whatever its state.
  bool blackInDisabledRow = false;
  for (int y = h; y < 2 * h; ++y)
    for (int x = image.width() - 40; x < image.width(); ++x)
      blackInDisabledRow |= ctrl.Bitmap().pixelColor(x, y).lightness() < 60;
  EXPECT_FALSE(blackInDisabledRow);

  FList.Delete(off);
  EXPECT_EQ(ctrl.height(), h);
  ctrl.SetList(nullptr);
  server->Close(); // no longer observed: nothing may reach the control
}

} // namespace
