#pragma once
// The event bus: one per process (AppEventNotifier), between the packages of
// the process and between all workstations that work on the same regatta.
//
// Local events (RaiseEvent) carry a sender object and stay in the process.
// Global events (RaiseGlobalEvent) carry text arguments; they reach the own
// global handlers and go, as one 8-bit text line, to every other workstation
// whose GlobalPrefix (the current regatta) is the same. Handlers of one code
// run in registration order, synchronously, on the raising thread (the main
// thread for received events).
//
// Every line on the wire carries a time stamp and an authentication code
// (HMAC-SHA256 with the key that all workstations of one regatta share, see
// SetAuthenticationKey): a line from a host without the key, a changed line
// and a replayed line are refused. Without a key nothing is sent or accepted.
#include "Classes.h"
#include "EventCodes.h"
#include "Events.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class TConnection;
class TConnector;
class TProtocol;

namespace FennoriaIni {
// [EventNotifier] keys read by the bus itself (never written).
inline const QString KeyEventServer = QStringLiteral("Server");
inline const QString KeyEventPort = QStringLiteral("Port");
} // namespace FennoriaIni

// procedure(EventType, Params) of object: a global handler.
using TGlobalEventNotifyEvent = TMethodEvent<quint32, const QStringList&>;

// Flags of RaiseGlobalEvent (a bit set; 0 = deliver locally and send).
constexpr quint32 GEF_EXCLUDE_OWNER = 1; // skip the handlers whose Owner is Exclude
constexpr quint32 GEF_NO_LOCAL = 2;      // no delivery inside the own process
constexpr quint32 GEF_NO_SEND = 4;       // not sent on the wire

// ---------------------------------------------------------------------------
// The wire line of a global event and its authentication.
//
//   NTFYv2|<prefix>|<sender GUID>|<code, upper-case hex, 8+ digits>[|<arg>...]|<stamp>.<mac>
//
// Everything before the last "|" is the event itself (arguments unescaped;
// a "|" inside an argument splits it at the receiver, which reads at most 14
// arguments, the last one holding the rest; one empty argument
// reads as none). The last field is the sender's time stamp (milliseconds
// since 1970 UTC, decimal, strictly increasing per sender) and, after a ".",
// the HMAC-SHA256 of everything before that "." as 64 lower-case hex digits.
class TEventLineCodec {
public:
  // A line whose stamp is further than this from the receiver's clock is
  // refused (an old line replayed, or a workstation whose clock is wrong).
  static constexpr qint64 ReplayWindowMs = 120000;
  static constexpr int MaxPieces = 16;

  enum TVerdict {
    lvAccepted,  // authentic and new: deliver
    lvIgnored,   // not for us: another regatta's prefix, malformed, not hexadecimal (dropped silently)
    lvOwn,       // the own echo
    lvNoKey,     // no key: nothing is accepted
    lvForged,    // authentication field missing or wrong
    lvReplayed,  // authentic, but seen before
    lvStale,     // authentic, but its stamp lies outside the window
  };

  struct TMessage {
    QString Sender;
    quint32 Code = 0;
    QStringList Args;
    qint64 Stamp = 0;
  };

  void SetKey(const QByteArray& key);
  bool HasKey() const { return !FKey.isEmpty(); }

  // The event's line without the authentication field.
  static QByteArray BuildBody(const QString& prefix, const QString& sender, quint32 code, const QStringList& args);
  // Body with the authentication field appended; NowMs is the current time
  // (the stamp is raised above the last one used when the clock stands still
  // or goes back). Empty without a key.
  QByteArray Seal(const QByteArray& body, qint64 nowMs);
  // Checks a received line (without line break) and fills Message when the
  // verdict is lvAccepted. Remembers accepted stamps per sender.
  TVerdict Open(const QByteArray& line, const QString& prefix, const QString& ownGuid, qint64 nowMs, TMessage& message);

  // The authentication code of Data with the current key (64 hex digits).
  QByteArray Mac(const QByteArray& data) const;

private:
  void Prune(qint64 nowMs);

  QByteArray FKey;
  qint64 FLastStamp = 0;
  // Per sender: the stamps accepted within the window.
  QHash<QString, QSet<qint64>> FSeen;
  qint64 FLastPrune = 0;
};

// ---------------------------------------------------------------------------

class TEventNotifier {
public:
  static constexpr int DefaultPort = 65172;

  // UseTcp: a TCP client connector to the relay ([EventNotifier] Server,
  // default "localhost", and Port, read from AppIniFile) instead of UDP
  // broadcast on Port; TTL: multicast TTL of the UDP transport. The bus is
  // inactive afterwards.
  TEventNotifier(bool useTcp, int multicastTTL);
  ~TEventNotifier();
  TEventNotifier(const TEventNotifier&) = delete;
  TEventNotifier& operator=(const TEventNotifier&) = delete;

  // While inactive no global event goes anywhere, not even to the own
  // handlers. The transport is open while the bus is active and has a key.
  bool Active() const { return FActive; }
  void SetActive(bool active);
  // The transport (for status displays); nullptr when there is none.
  TConnector* Connector() const { return FConnector.get(); }
  bool UseTcp() const { return FUseTcp; }
  int MulticastTTL() const { return FMulticastTTL; }

  // Made once per process: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
  const QString& InstanceGuid() const { return FInstanceGuid; }
  // The current regatta's Event_UUID (empty without one): only workstations
  // with the same prefix hear each other.
  const QString& GlobalPrefix() const { return FGlobalPrefix; }
  void SetGlobalPrefix(const QString& prefix) { FGlobalPrefix = prefix; }
  // The key shared by the workstations of one regatta; empty = none. Without
  // a key no global event is sent or accepted (own delivery goes on) and the
  // transport stays closed.
  void SetAuthenticationKey(const QByteArray& key);
  bool HasAuthenticationKey() const { return FCodec.HasKey(); }

  // Appends a local handler (nothing when Handler is empty). A registration
  // made while a package initialises is undone if the package fails or is
  // released without undoing it.
  void RegisterHandler(quint32 code, TNotifyEvent handler, const void* owner);
  // Removes every local item of Code with the same method (of any object)
  // and Owner.
  void UnRegisterHandler(quint32 code, const TNotifyEvent& handler, const void* owner);
  // Removes every local item of Code registered with Owner.
  void UnRegisterHandler(quint32 code, const void* owner);
  // Appends a global handler; Code APP_ANY_EVENT receives every global event.
  void RegisterGlobalHandler(quint32 code, TGlobalEventNotifyEvent handler, const void* owner);
  void UnRegisterGlobalHandler(quint32 code, const TGlobalEventNotifyEvent& handler, const void* owner);

  // Calls the local handlers of Code with Sender. An exception of a handler
  // passes to the caller and ends this call (the handlers after it are not
  // called): the raiser learns that the action it triggered failed.
  void RaiseEvent(quint32 code, TObject* sender);
  // Does nothing while inactive. Sends the event (unless GEF_NO_SEND; only
  // with a key) and then calls the global handlers of Code and the wildcard
  // handlers (unless GEF_NO_LOCAL; with GEF_EXCLUDE_OWNER not those owned by
  // Exclude). As with RaiseEvent, a handler's exception passes to the caller
  // and ends the call; the line has been sent by then.
  void RaiseGlobalEvent(quint32 code, const QStringList& args, quint32 flags = 0, const void* exclude = nullptr);

  // The receive path: one line from the transport (without line break).
  // Lines that do not fit are dropped; refused lines are logged (at most one
  // warning per kind every few seconds). An exception of a handler is caught
  // and logged, and the other handlers still run. Never raises.
  void OnBroadCastReceive(const char* data, quint32 length);

  // Registered items (local and global) that are not removed.
  int HandlerCount() const;

  // The line RaiseGlobalEvent built last (also with flag 4 or without a key).
  const QByteArray& LastLine() const { return FLastLine; }

private:
  struct TEventHandlerItem {
    quint32 Code;
    TNotifyEvent LocalHandler;
    TGlobalEventNotifyEvent GlobalHandler;
    const void* Owner;
    bool Removed = false;
  };
  using TItemPtr = std::shared_ptr<TEventHandlerItem>;

  // Keeps items in place while a walk runs: removed items are only marked and
  // taken out when the outermost walk ends, so no walk skips an item.
  class TWalkGuard;

  void AddItem(TItemPtr item);
  template <class Pred>
  void RemoveItems(Pred pred);
  void Compact();
  void DeliverGlobal(quint32 code, const QStringList& args, const void* exclude, bool catchErrors);
  void SendLine(const QByteArray& line);
  void UpdateTransport();
  void OnConnectorStateChange(TObject* sender);
  void OnLineReceived(TProtocol* sender, const char* line);
  void HookConnection(TConnection* connection);
  class TConnectionHook;
  void OnPing(quint32 eventType, const QStringList& params);
  void LogRefused(TEventLineCodec::TVerdict verdict, const QByteArray& line, const TEventLineCodec::TMessage& msg,
                  qint64 nowMs);

  bool FUseTcp;
  int FMulticastTTL;
  bool FActive = false;
  bool FTransportOpen = false;
  QString FInstanceGuid;
  QString FGlobalPrefix;
  QList<TItemPtr> FItems;
  int FWalkDepth = 0;
  bool FNeedsCompact = false;
  TEventLineCodec FCodec;
  QByteArray FLastLine;
  bool FNoKeyLogged = false;
  // Rate limit of the warnings about refused lines, per verdict.
  QHash<int, qint64> FLastWarning;
  QHash<int, int> FSuppressed;
  std::unique_ptr<TConnectionHook> FConnectionHook;
  std::unique_ptr<TConnector> FConnector; // after the hook: goes first
};
