#pragma once
// Editor frames of connector settings: the common frame (name and protocol)
// and the frames of the concrete connectors, which add their own controls
// below. Name and protocol are stored on every change; the concrete
// settings when the dialog applies (ApplyChanges).
#include "PropertyEditorFrameUnit.h"

#include <QList>
#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class TConnectorProperties;
class TProtocolClass;

// Error boxes of the editor frames and the settings dialog. Tests replace
// the handler so that no modal box waits for a click.
namespace ConnectorEditMessages {
using THandler = std::function<void(QWidget* parent, const QString& text)>;
void SetHandler(THandler handler);
void ShowError(QWidget* parent, const QString& text);
} // namespace ConnectorEditMessages

class TConnectorPropertiesEditorFrame : public TPropertyEditorFrame {
  Q_OBJECT
  MV_CLASS(TConnectorPropertiesEditorFrame, TPropertyEditorFrame)
public:
  explicit TConnectorPropertiesEditorFrame(QWidget* parent = nullptr);

  TConnectorProperties* ConnectorProperties() const;
  void UpdateGUI() override;
  // IsValidSetting, and when valid DoApplyChanges; returns the validity.
  bool ApplyChanges();
  const TProtocolClass* GetSelectedProtocolClass() const;
  // The protocol classes offered, sorted by caption.
  const QList<const TProtocolClass*>& ProtocolClasses() const { return FProtocolClasses; }

  std::function<void()> OnChange;
  std::function<void()> OnProtocolChanged;

protected:
  virtual void DoApplyChanges();
  virtual bool IsValidSetting();
  QFormLayout* Form() const { return FForm; }
  void Changed();

  QLineEdit* ConnectorNameEdit;
  QComboBox* ProtocolComboBox;

private:
  void ConnectorNameEditChange();
  void ProtocolComboBoxChange();

  QFormLayout* FForm;
  QList<const TProtocolClass*> FProtocolClasses;
};

class TComConnectorPropertiesEditorFrame : public TConnectorPropertiesEditorFrame {
  Q_OBJECT
  MV_CLASS(TComConnectorPropertiesEditorFrame, TConnectorPropertiesEditorFrame)
public:
  explicit TComConnectorPropertiesEditorFrame(QWidget* parent = nullptr);
  void UpdateGUI() override;

protected:
  void DoApplyChanges() override;
  bool IsValidSetting() override;

private:
  QComboBox* FPort;
  QComboBox* FBaudrate;
  QComboBox* FParity;
  QComboBox* FStopBits;
  QComboBox* FDataBits;
  QCheckBox* FRts;
  QCheckBox* FDtr;
  QCheckBox* FXOn;
  QList<int> FPortNumbers; // the ports listed when the frame was made
};

class TFileConnectorPropertiesEditorFrame : public TConnectorPropertiesEditorFrame {
  Q_OBJECT
  MV_CLASS(TFileConnectorPropertiesEditorFrame, TConnectorPropertiesEditorFrame)
public:
  explicit TFileConnectorPropertiesEditorFrame(QWidget* parent = nullptr);
  void UpdateGUI() override;

protected:
  void DoApplyChanges() override;

private:
  QLineEdit* FilenameEdit;
  QToolButton* FBrowse;
  QCheckBox* FWriteThrough;
};

class TIpConnectorPropertiesEditorFrame : public TConnectorPropertiesEditorFrame {
  Q_OBJECT
  MV_CLASS(TIpConnectorPropertiesEditorFrame, TConnectorPropertiesEditorFrame)
public:
  explicit TIpConnectorPropertiesEditorFrame(QWidget* parent = nullptr);
  void UpdateGUI() override;

protected:
  void DoApplyChanges() override;
  QSpinBox* FPort;
};

class TTcpServerConnectorPropertiesEditorFrame : public TIpConnectorPropertiesEditorFrame {
  Q_OBJECT
  MV_CLASS(TTcpServerConnectorPropertiesEditorFrame, TIpConnectorPropertiesEditorFrame)
public:
  explicit TTcpServerConnectorPropertiesEditorFrame(QWidget* parent = nullptr);
  void UpdateGUI() override;

protected:
  void DoApplyChanges() override;

private:
  QCheckBox* FNoDelay;
};

class TTCPClientConnectorPropertiesEditorFrame : public TConnectorPropertiesEditorFrame {
  Q_OBJECT
  MV_CLASS(TTCPClientConnectorPropertiesEditorFrame, TConnectorPropertiesEditorFrame)
public:
  explicit TTCPClientConnectorPropertiesEditorFrame(QWidget* parent = nullptr);
  void UpdateGUI() override;
  // "protocol (service)" of the port from the system's services database, or empty.
  static QString ServiceText(int port);

protected:
  void DoApplyChanges() override;

private:
  void RemotePortEditChange();
  QLineEdit* RemoteAddressEdit;
  QSpinBox* FPort;
  QLabel* FService;
  QCheckBox* FNoDelay;
};

namespace ConnectorFrames {
// Enters the concrete frames in the class registry (the common one stays out).
void Register();
void Unregister();
} // namespace ConnectorFrames
