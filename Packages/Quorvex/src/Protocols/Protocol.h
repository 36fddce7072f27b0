#pragma once
// The protocol base: one instance sits on one connection of a connector and
// turns the received byte stream into messages and messages into framed
// bytes. The base passes bytes through unframed: every received chunk goes
// to OnDataReceive, every send goes to the connection as it stands.
//
// Protocol classes are plug-in classes: a connector creates its instances by
// the class's virtual constructor Create(Properties). A descendant declares
//
//   class TMyProtocol : public TCustomLineBreakLineProtocol {
//     MV_CLASS(TMyProtocol, TCustomLineBreakLineProtocol)
//   public:
//     explicit TMyProtocol(TProtocolProperties* properties = nullptr);
//     static QString Caption() { return "Mein Protokoll"; }
//     static const TPropertiesClass* GetPropertiesClass() { return TMyProperties::StaticClass(); }
//   protected:
//     void ProcessLine(const char* line) override;
//   };
#include "Events.h"
#include "PlugIns.h"
#include "Properties.h"

#include <QByteArray>
#include <memory>
#include <type_traits>

class TConnection;
class TProtocol;
class TProtocolProperties;

class EOutOfMemory : public Exception {
public:
  using Exception::Exception;
};

// The class reference of protocols, with their class functions.
class TProtocolClass : public TPlugInClass {
public:
  using TPlugInClass::TPlugInClass;
  // The class of the protocol's settings (a TProtocolProperties descendant)
  // or nullptr when the protocol has no settings.
  virtual const TPropertiesClass* GetPropertiesClass() const = 0;
  // The virtual constructor; nullptr for an abstract class. Properties are
  // not owned by the instance.
  virtual TProtocol* Create(TProtocolProperties* properties) const = 0;
};

// (Buffer, Size): every received chunk, before any framing.
using TOnDataReceiveEvent = TMethodEvent<const char*, quint32>;

class TProtocol : public TInterfacedPlugIn {
protected:
  // Clears a "scanning" flag when a scan ends, unless the instance died in it.
  struct TScanGuard {
    bool& Flag;
    std::shared_ptr<bool> Alive;
    ~TScanGuard()
    {
      if (*Alive)
        Flag = false;
    }
  };

public:
  using Class = TProtocolClass;
  template <class T, class Base = TProtocolClass>
  class MetaFor : public TInterfacedPlugIn::MetaFor<T, Base> {
  public:
    using TInterfacedPlugIn::template MetaFor<T, Base>::MetaFor;
    const TPropertiesClass* GetPropertiesClass() const override { return T::GetPropertiesClass(); }
    TProtocol* Create(TProtocolProperties* properties) const override
    {
      if constexpr (std::is_abstract_v<T> || !std::is_constructible_v<T, TProtocolProperties*>)
        return nullptr;
      else
        return new T(properties);
    }
  };
  MV_CLASS(TProtocol, TInterfacedPlugIn)
public:
  explicit TProtocol(TProtocolProperties* properties = nullptr);
  ~TProtocol() override;
  TProtocol(const TProtocol&) = delete;
  TProtocol& operator=(const TProtocol&) = delete;

  static QString Caption() { return QStringLiteral("<NULL Protocol>"); }
  static const TPropertiesClass* GetPropertiesClass() { return nullptr; }

  // Attaches the instance (called by TConnection::SetProtocol); a connection
  // runs OnConnectionEstablished.
  void SetConnection(TConnection* connection);
  TConnection* Connection() const { return FConnection; }
  TProtocolProperties* Properties() const { return FProperties; }

  // Forgets received data.
  virtual void ResetBuffers();
  // Handles received bytes; the base calls OnDataReceive.
  virtual void ProcessData(const char* data, quint32 size);
  // Frames Data and sends the frame to the connection in one call; nothing
  // is sent while the instance is not attached.
  virtual void SendData(const char* data, quint32 size);
  void SendData(const QByteArray& data) { SendData(data.constData(), quint32(data.size())); }
  // Sends Text as Windows-1252 bytes through the framing.
  void SendString(const QString& text);
  // Unframed send.
  void SendRawData(const char* data, quint32 size);

  const TOnDataReceiveEvent& OnDataReceive() const { return FOnDataReceive; }
  void SetOnDataReceive(const TOnDataReceiveEvent& handler) { FOnDataReceive = handler; }

  int ChecksumLength() const { return FChecksumLength; }
  void SetChecksumLength(int value) { FChecksumLength = qMax(0, value); }
  int ReceiveChecksumLength() const { return FReceiveChecksumLength; }
  void SetReceiveChecksumLength(int value) { FReceiveChecksumLength = qMax(0, value); }
  int FrameOverhead() const { return FFrameOverhead; }

  // Called when the instance is attached to a connection; descendants greet
  // the peer or start timers here.
  virtual void OnConnectionEstablished();

protected:
  // Writes the checksum of Size bytes at Data to Checksum; the base writes nothing.
  virtual void ComputeChecksum(const char* data, quint32 size, char* checksum);
  // Fills Buffer with the frame of Data; the base copies the bytes.
  virtual void PrepareSendBuffer(const char* data, char* buffer, quint32 size);

  void SetFrameOverhead(int value) { FFrameOverhead = value; }

  // Cleared when the instance is destroyed: a scan that calls out to
  // descendants checks it before touching the instance again.
  std::shared_ptr<bool> AliveToken() const { return FAlive; }

private:
  TProtocolProperties* FProperties = nullptr;
  TConnection* FConnection = nullptr;
  TOnDataReceiveEvent FOnDataReceive;
  QByteArray FSendBuffer; // reused for every send, grows only
  int FChecksumLength = 0;
  int FReceiveChecksumLength = 0;
  int FFrameOverhead = 0;
  std::shared_ptr<bool> FAlive;
};
