/*
 * Declares the settings classes of the IP connectors. A base class holds the port, the TCP server
 * settings add TcpNoDelay to it, and the TCP client settings hold address, port and TcpNoDelay on
 * their own. Each class loads and saves itself in an ini section and names the editor frame class
 * that edits it.
 */
#pragma once
// Settings of the IP connectors: the port shared by the TCP server and the
// UDP broadcast connector, and the TCP client's server address.
#include "ConnectorProperties.h"

class TIpConnectorProperties : public TConnectorProperties {
  MV_CLASS(TIpConnectorProperties, TConnectorProperties)
public:
  // The port used when none is configured, both by the base and by the client.
  static constexpr int DefaultPort = 2048;
  using TConnectorProperties::TConnectorProperties;
  static QString PropertyEditorClassName() { return QStringLiteral("TIpConnectorPropertiesEditorFrame"); }

  int Port() const { return FPort; }
  void SetPort(int value) { FPort = value; }

  void LoadFromIniSection(const TMemIniFile& ini, const QString& section) override;
  void SaveToIniSection(TMemIniFile& ini, const QString& section) const override;

private:
  int FPort = DefaultPort;
};

class TTcpServerConnectorProperties : public TIpConnectorProperties {
  MV_CLASS(TTcpServerConnectorProperties, TIpConnectorProperties)
public:
  using TIpConnectorProperties::TIpConnectorProperties;
  static QString PropertyEditorClassName() { return QStringLiteral("TTcpServerConnectorPropertiesEditorFrame"); }

  bool TcpNoDelay() const { return FTcpNoDelay; }
  void SetTcpNoDelay(bool value) { FTcpNoDelay = value; }

  void LoadFromIniSection(const TMemIniFile& ini, const QString& section) override;
  void SaveToIniSection(TMemIniFile& ini, const QString& section) const override;

private:
  // Saved only when true, and a missing key reads back as false.
  bool FTcpNoDelay = false;
};

// Not derived from TIpConnectorProperties, so its port is FRemotePort and Port() is not available.
class TTcpClientConnectorProperties : public TConnectorProperties {
  MV_CLASS(TTcpClientConnectorProperties, TConnectorProperties)
public:
  using TConnectorProperties::TConnectorProperties;
  static QString PropertyEditorClassName() { return QStringLiteral("TTcpClientConnectorPropertiesEditorFrame"); }

  const QString& RemoteAddress() const { return FRemoteAddress; }
  void SetRemoteAddress(const QString& value) { FRemoteAddress = value; }
  int RemotePort() const { return FRemotePort; }
  void SetRemotePort(int value) { FRemotePort = value; }
  bool TcpNoDelay() const { return FTcpNoDelay; }
  void SetTcpNoDelay(bool value) { FTcpNoDelay = value; }

  // Missing keys give the defaults, not the current values.
  void LoadFromIniSection(const TMemIniFile& ini, const QString& section) override;
  void SaveToIniSection(TMemIniFile& ini, const QString& section) const override;

private:
  // These are the same defaults LoadFromIniSection applies for missing keys.
  QString FRemoteAddress = QStringLiteral("localhost");
  int FRemotePort = TIpConnectorProperties::DefaultPort;
  bool FTcpNoDelay = false;
};
