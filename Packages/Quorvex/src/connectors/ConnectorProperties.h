#pragma once
// The settings of one connector: its display name, its protocol class with
// the protocol's settings, and whether it is enabled. Each concrete
// connector has a descendant that adds its own keys after these.
#include "Events.h"
#include "Properties.h"

class TMemIniFile;
class TProtocolClass;
class TProtocolProperties;

// Keys of a connector's settings section. Protocol keys share the section,
// so no protocol may use these names.
namespace IpcKeys {
inline constexpr char Type[] = "Type";
inline constexpr char Name[] = "Name";
inline constexpr char Protocol[] = "Protocol";
inline constexpr char Enabled[] = "Enabled";
inline constexpr char Port[] = "Port";
inline constexpr char Baudrate[] = "Baudrate";
inline constexpr char Parity[] = "Parity";
inline constexpr char Stop[] = "Stop";
inline constexpr char DataBits[] = "DataBits";
inline constexpr char RTS[] = "RTS";
inline constexpr char DTR[] = "DTR";
inline constexpr char XOnXOff[] = "XOnXOff";
inline constexpr char Host[] = "Host";
inline constexpr char ClientTcpNoDelay[] = "TcpNoDelay";
inline constexpr char ServerTcpNoDelay[] = "TCPNoDelay";
inline constexpr char FileName[] = "FileName";
inline constexpr char WriteThrough[] = "WriteThrough";
// Text written for a connector without protocol.
inline constexpr char NoProtocol[] = "nil";
} // namespace IpcKeys

class TConnectorProperties : public TProperties {
  MV_CLASS(TConnectorProperties, TProperties)
public:
  explicit TConnectorProperties(TObject* owner = nullptr);
  ~TConnectorProperties() override;
  TConnectorProperties(const TConnectorProperties&) = delete;
  TConnectorProperties& operator=(const TConnectorProperties&) = delete;

  static QString PropertyEditorClassName() { return QStringLiteral("TConnectorPropertiesEditorFrame"); }

  // The connector the settings belong to; nullptr for a copy.
  TObject* Owner() const { return FOwner; }
  void SetOwner(TObject* owner) { FOwner = owner; }

  const QString& ConnectorName() const { return FConnectorName; }
  void SetConnectorName(const QString& value) { FConnectorName = value; }

  const TProtocolClass* ProtocolClass() const { return FProtocolClass; }
  // A new class replaces the protocol settings with a fresh object of the
  // class's settings class (none when it has none) and fires
  // OnProtocolClassChanged; the same class again does nothing.
  void SetProtocolClass(const TProtocolClass* cls);
  TProtocolProperties* ProtocolProperties() const { return FProtocolProperties; }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }

  const TNotifyEvent& OnProtocolClassChanged() const { return FOnProtocolClassChanged; }
  void SetOnProtocolClassChanged(const TNotifyEvent& handler) { FOnProtocolClassChanged = handler; }

  // Each descendant loads and saves the inherited keys first.
  virtual void LoadFromIniSection(const TMemIniFile& ini, const QString& section);
  virtual void SaveToIniSection(TMemIniFile& ini, const QString& section) const;

protected:
  // Copies through an in-memory INI section: name, protocol class, enabled
  // flag, protocol settings and all keys of the concrete connector.
  void AssignTo(TPersistent* dest) const override;

private:
  TObject* FOwner = nullptr;
  QString FConnectorName;
  const TProtocolClass* FProtocolClass = nullptr;
  TProtocolProperties* FProtocolProperties = nullptr;
  bool FEnabled = true;
  TNotifyEvent FOnProtocolClassChanged;
};
