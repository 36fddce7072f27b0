/*
 * Builds, seals and checks the text lines of global events, and keeps the handler list of the
 * process's event bus. RaiseGlobalEvent builds a body, has TEventLineCodec stamp it and append an
 * HMAC, broadcasts it through the connector and then calls the own global handlers. Received data
 * comes through the hooked protocol callbacks into OnBroadCastReceive; the codec's verdict decides
 * between delivery, a rate-limited warning and silence. Handler items share one list that walks
 * read by index; removals are only marked while a walk runs, and TWalkGuard compacts the list when
 * the outermost walk ends. The transport opens only once SetActive(true) and a non-empty key have
 * both been given, in either order.
 */
#include "EventNotifier.h"

#include "AnsiCodec.h"
#include "Connector.h"
#include "FennoriaGlobals.h"
#include "FennoriaTools.h"
#include "LineProtocol.h"
#include "Logging.h"
#include "MemIniFile.h"
#include "PackageContext.h"
#include "IpConnectorProperties.h"
#include "Protocol.h"
#include "TCPClientConnector.h"
#include "UdpBroadcastConnector.h"

#include <QDateTime>
#include <QUuid>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// Head of every line; Open requires it together with the prefix, so a line with any other head is
// ignored without a warning.
const QByteArray Magic = QByteArrayLiteral("NTFYv2");
// Minimum spacing of two warnings of one verdict in LogRefused.
constexpr qint64 WarningIntervalMs = 10000;

log4cxx::LoggerPtr Logger()
{
  static const auto logger = MvLogger("EventNotifier");
  return logger;
}

qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Splits at Sep into at most MaxPieces pieces, the last one keeping the
// rest with its separators; an empty last piece is not produced.
QList<QByteArray> Explode(const QByteArray& text, char sep, int maxPieces)
{
  QList<QByteArray> pieces;
  qsizetype start = 0;
  // Stops after maxPieces - 1 splits, so "a|b|c" with maxPieces 2 gives "a" and "b|c".
  while (pieces.size() < maxPieces - 1) {
    const qsizetype bar = text.indexOf(sep, start);
    if (bar < 0)
      break;
    pieces.append(text.mid(start, bar - start));
    start = bar + 1;
  }
  // "a|" gives only "a", and empty text gives an empty list; "a||b" still keeps its empty middle
  // piece.
  if (start < text.size())
    pieces.append(text.mid(start));
  return pieces;
}

bool IsDigits(const QByteArray& s, int maxLength)
{
  // At most 18 digits keep the value below the qint64 limit, so the later toLongLong of the stamp
  // cannot overflow.
  if (s.isEmpty() || s.size() > maxLength)
    return false;
  for (const char c : s)
    if (c < '0' || c > '9')
      return false;
  return true;
}

bool IsLowerHex(const QByteArray& s)
{
  // Empty input passes; Open checks the length of 64 before calling this.
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  return true;
}

// Only the first 300 bytes are decoded, so a long line stays short in the log.
QString Printable(const QByteArray& line) { return AnsiDecode(line.left(300)); }

} // namespace

// ---------------------------------------------------------------------------
// TEventLineCodec

void TEventLineCodec::SetKey(const QByteArray& key)
{
  FKey = key;
  // Stamps remembered under the previous key are dropped; the replay memory starts anew with the
  // new key.
  FSeen.clear();
}

QByteArray TEventLineCodec::Mac(const QByteArray& data) const
{
  // HMAC-SHA256 gives 32 bytes, which toHex turns into 64 lower-case digits; a failed call returns
  // empty, which Open's size check treats as a mismatch.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), FKey.constData(), int(FKey.size()), reinterpret_cast<const unsigned char*>(data.constData()),
            size_t(data.size()), digest, &length))
    return QByteArray();
  return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

QByteArray TEventLineCodec::BuildBody(const QString& prefix, const QString& sender, quint32 code, const QStringList& args)
{
  QByteArray line = Magic;
  line += '|';
  line += AnsiEncode(prefix);
  line += '|';
  line += AnsiEncode(sender);
  line += '|';
  // Upper-case hex, left-padded with zeros to 8 digits: 0x400 becomes "00000400".
  line += QByteArray::number(code, 16).toUpper().rightJustified(8, '0');
  for (const QString& arg : args) {
    line += '|';
    line += AnsiEncode(arg);
  }
  return line;
}

QByteArray TEventLineCodec::Seal(const QByteArray& body, qint64 nowMs)
{
  if (!HasKey())
    return QByteArray();
  // Strictly increasing per process: last 1000 and now 1000 give 1001; a clock set back to 900
  // then gives 1002. A repeated stamp would be refused by receivers as a replay.
  FLastStamp = qMax(nowMs, FLastStamp + 1);
  // The MAC covers the body plus "|stamp", everything before the ".", which is exactly the part
  // Open recomputes.
  const QByteArray signedPart = body + '|' + QByteArray::number(FLastStamp);
  return signedPart + '.' + Mac(signedPart);
}

TEventLineCodec::TVerdict TEventLineCodec::Open(const QByteArray& line, const QString& prefix, const QString& ownGuid,
                                                qint64 nowMs, TMessage& message)
{
  // The prefix check comes before the key check, so another regatta's lines are dropped silently
  // and never counted as forged.
  const QByteArray head = Magic + '|' + AnsiEncode(prefix) + '|';
  if (line.isEmpty() || !line.startsWith(head))
    return lvIgnored; // another regatta, or not a bus line at all
  if (!HasKey())
    return lvNoKey;

  // The authentication field: the last one.
  const qsizetype bar = line.lastIndexOf('|');
  const QByteArray auth = line.mid(bar + 1);
  const qsizetype dot = auth.indexOf('.');
  // A last "|" inside the head means the line has no field after the head; a missing "." means no
  // stamp/MAC split.
  if (bar < head.size() || dot < 0)
    return lvForged;
  const QByteArray stampText = auth.left(dot);
  const QByteArray mac = auth.mid(dot + 1);
  if (!IsDigits(stampText, 18) || mac.size() != 64 || !IsLowerHex(mac))
    return lvForged;
  // bar + 1 + dot is the length up to the "." exclusive: with bar 40 and a 13-digit stamp (dot 13)
  // the first 54 bytes are signed.
  const QByteArray expected = Mac(line.left(bar + 1 + dot));
  // CRYPTO_memcmp takes the same time wherever the first differing byte lies.
  if (expected.size() != 64 || CRYPTO_memcmp(expected.constData(), mac.constData(), 64) != 0)
    return lvForged;

  // The event itself.
  const QList<QByteArray> pieces = Explode(line.mid(head.size(), bar - head.size()), '|', MaxPieces);
  if (pieces.size() < 2)
    return lvIgnored;
  message.Sender = AnsiDecode(pieces[0]);
  if (message.Sender.isEmpty())
    return lvIgnored;
  // A line carrying this process's own GUID is dropped; RaiseGlobalEvent already ran the own
  // handlers for it.
  if (message.Sender == ownGuid)
    return lvOwn;
  bool ok = false;
  // More than 8 digits are read, but only the low 32 bits are kept: "180000400" yields 0x80000400.
  const quint64 code = pieces[1].toULongLong(&ok, 16);
  if (!ok)
    return lvIgnored;
  message.Code = quint32(code & 0xFFFFFFFFu);
  // Stamp and arguments are filled before the window check, so LogRefused can report how far a
  // stale line's stamp is off.
  message.Stamp = stampText.toLongLong();
  message.Args.clear();
  for (qsizetype i = 2; i < pieces.size(); ++i)
    message.Args << AnsiDecode(pieces[i]);

  // Replays: a stamp far from now, or one this sender used before.
  if (qAbs(nowMs - message.Stamp) > ReplayWindowMs)
    return lvStale;
  Prune(nowMs);
  // operator[] creates an empty set for a sender not seen before.
  QSet<qint64>& seen = FSeen[message.Sender];
  if (seen.contains(message.Stamp))
    return lvReplayed;
  // Only accepted stamps are stored: the same line again within 120 s is lvReplayed, and later it
  // is lvStale, so stamps older than the window need not be kept.
  seen.insert(message.Stamp);
  return lvAccepted;
}

void TEventLineCodec::Prune(qint64 nowMs)
{
  // A stamp outside the window is refused anyway: it need not be kept.
  if (nowMs - FLastPrune < 1000)
    return;
  // Pruning runs at most once per second, not on every received line.
  FLastPrune = nowMs;
  for (auto sender = FSeen.begin(); sender != FSeen.end();) {
    // With now 500000 this removes every stamp below 380000.
    sender->removeIf([nowMs](qint64 stamp) { return stamp < nowMs - ReplayWindowMs; });
    // Senders with no stamp left are erased, so the map does not keep departed workstations.
    if (sender->isEmpty())
      sender = FSeen.erase(sender);
    else
      ++sender;
  }
}

// ---------------------------------------------------------------------------
// TEventNotifier

class TEventNotifier::TWalkGuard {
public:
  // Depth counts nested walks, such as a handler that raises another event; the destructor
  // compacts only at depth 0 and also runs when a handler's exception unwinds the walk.
  explicit TWalkGuard(TEventNotifier* bus) : FBus(bus) { ++FBus->FWalkDepth; }
  ~TWalkGuard()
  {
    if (--FBus->FWalkDepth == 0 && FBus->FNeedsCompact)
      FBus->Compact();
  }
  TWalkGuard(const TWalkGuard&) = delete;
  TWalkGuard& operator=(const TWalkGuard&) = delete;

private:
  TEventNotifier* FBus;
};

// Hooks the receive path into every connection the transport adds, also
// into one that comes without a change of the connector's state (the UDP
// connector's second socket).
class TEventNotifier::TConnectionHook : public IListObserver {
public:
  explicit TConnectionHook(TEventNotifier* bus) : FBus(bus) {}
  void Notify(TObject*, TObject* item, TListNotification action) override
  {
    // Only additions matter: a new connection gets its receive callback at once, before any state
    // change.
    if (action == lnAdded)
      FBus->HookConnection(static_cast<TConnection*>(item));
  }

private:
  TEventNotifier* FBus;
};

// The connector is created closed; UpdateTransport opens it later. The TCP side uses a line
// protocol, which HookConnection hooks per line; the UDP side uses the plain protocol, whose
// received data is treated as one line.
TEventNotifier::TEventNotifier(bool useTcp, int multicastTTL)
  : FUseTcp(useTcp), FMulticastTTL(multicastTTL),
    FInstanceGuid(QUuid::createUuid().toString(QUuid::WithBraces).toUpper())
{
  using namespace FennoriaIni;
  // Without an ini file, or without the key, the port is DefaultPort.
  const int port = AppIniFile ? AppIniFile->ReadInteger(SectionEventNotifier, KeyEventPort, DefaultPort) : DefaultPort;
  if (useTcp) {
    auto connector = std::make_unique<TTcpClientConnector>();
    auto* props = static_cast<TTcpClientConnectorProperties*>(connector->Properties());
    props->SetRemoteAddress(AppIniFile ? AppIniFile->ReadString(SectionEventNotifier, KeyEventServer, QStringLiteral("localhost"))
                                       : QStringLiteral("localhost"));
    props->SetRemotePort(port);
    props->SetTcpNoDelay(true);
    props->SetProtocolClass(TCustomLineBreakLineProtocol::StaticClass());
    FConnector = std::move(connector);
  } else {
    // Raw datagrams, one line each.
    auto connector = std::make_unique<TUdpBroadcastConnector>();
    auto* props = static_cast<TUdpBroadcastConnectorProperties*>(connector->Properties());
    props->SetPort(port);
    props->SetMulticastTTL(multicastTTL);
    props->SetProtocolClass(TProtocol::StaticClass());
    FConnector = std::move(connector);
  }
  if (FConnector) {
    FConnector->StateListeners().RegisterListener(TNotifyEvent(this, &TEventNotifier::OnConnectorStateChange));
    FConnectionHook = std::make_unique<TConnectionHook>(this);
    FConnector->Connections().Observers().Register(FConnectionHook.get());
  }
  // The bus answers pings itself, with handlers owned by this object.
  RegisterGlobalHandler(APP_PING, TGlobalEventNotifyEvent(this, &TEventNotifier::OnPing), this);
}

TEventNotifier::~TEventNotifier()
{
  TPackageContext::ForgetTarget(this);
  if (FConnector) {
    // The hook is unregistered before the connector is destroyed, so the connector's observer list
    // holds no pointer to it while the transport closes.
    FConnector->Connections().Observers().Unregister(FConnectionHook.get());
    FConnector.reset(); // closes the transport
  }
}

void TEventNotifier::SetActive(bool active)
{
  FActive = active;
  UpdateTransport();
}

void TEventNotifier::UpdateTransport()
{
  // Without a key nothing would be sent or accepted: the transport stays
  // closed, so a workstation without a regatta database opens no sockets.
  const bool open = FActive && FCodec.HasKey();
  // Acts only on a change: SetActive(true) without a key keeps the transport closed, and a later
  // SetAuthenticationKey opens it.
  if (!FConnector || open == FTransportOpen)
    return;
  FTransportOpen = open;
  FConnector->SetActive(open);
}

void TEventNotifier::OnConnectorStateChange(TObject*)
{
  // Hooks every current connection again; setting the same callback twice is harmless for one
  // already hooked.
  for (TConnection* connection : FConnector->Connections())
    HookConnection(connection);
}

void TEventNotifier::HookConnection(TConnection* connection)
{
  TProtocol* protocol = connection ? connection->Protocol() : nullptr;
  if (!protocol)
    return;
  // A line protocol gets a per-line callback; any other protocol gets the raw data callback, whose
  // every chunk is treated as one line.
  if (auto* lines = dynamic_cast<TCustomLineProtocol*>(protocol))
    lines->SetOnLine(TNewLineEvent(this, &TEventNotifier::OnLineReceived));
  else
    protocol->SetOnDataReceive(TOnDataReceiveEvent(this, &TEventNotifier::OnBroadCastReceive));
}

void TEventNotifier::OnLineReceived(TProtocol*, const char* line)
{
  // The length is taken up to the first NUL byte of the line.
  OnBroadCastReceive(line, quint32(qstrlen(line)));
}

void TEventNotifier::SetAuthenticationKey(const QByteArray& key)
{
  FCodec.SetKey(key);
  // The missing-key warning may appear once more after the key changes.
  FNoKeyLogged = false;
  UpdateTransport();
}

void TEventNotifier::AddItem(TItemPtr item) { FItems.append(std::move(item)); }

template <class Pred>
void TEventNotifier::RemoveItems(Pred pred)
{
  for (const TItemPtr& item : std::as_const(FItems)) {
    // Items are marked, not erased, so a running walk keeps its indexes valid.
    if (!item->Removed && pred(*item)) {
      item->Removed = true;
      FNeedsCompact = true;
    }
  }
  // With no walk running the list is compacted at once; otherwise the outermost TWalkGuard does
  // it.
  if (FWalkDepth == 0 && FNeedsCompact)
    Compact();
}

void TEventNotifier::Compact()
{
  FItems.removeIf([](const TItemPtr& item) { return item->Removed; });
  FNeedsCompact = false;
}

int TEventNotifier::HandlerCount() const
{
  // Marked items still sit in the list until Compact, so they are skipped here.
  return int(std::count_if(FItems.begin(), FItems.end(), [](const TItemPtr& item) { return !item->Removed; }));
}

void TEventNotifier::RegisterHandler(quint32 code, TNotifyEvent handler, const void* owner)
{
  if (!handler)
    return;
  auto item = std::make_shared<TEventHandlerItem>(TEventHandlerItem{code, handler, {}, owner});
  AddItem(std::move(item));
  if (TPackageContext* ctx = TPackageContext::Current())
    ctx->RecordUndo(this, [this, code, handler, owner] { UnRegisterHandler(code, handler, owner); });
}

void TEventNotifier::UnRegisterHandler(quint32 code, const TNotifyEvent& handler, const void* owner)
{
  RemoveItems([&](const TEventHandlerItem& i) {
    // The non-empty LocalHandler check keeps global items of the same code and owner untouched.
    return i.Code == code && i.Owner == owner && i.LocalHandler && i.LocalHandler.SameMethod(handler);
  });
}

void TEventNotifier::UnRegisterHandler(quint32 code, const void* owner)
{
  // Removes all local items of Code with this owner, whatever their method.
  RemoveItems([&](const TEventHandlerItem& i) { return i.Code == code && i.Owner == owner && i.LocalHandler; });
}

void TEventNotifier::RegisterGlobalHandler(quint32 code, TGlobalEventNotifyEvent handler, const void* owner)
{
  if (!handler)
    return;
  auto item = std::make_shared<TEventHandlerItem>(TEventHandlerItem{code, {}, handler, owner});
  AddItem(std::move(item));
  if (TPackageContext* ctx = TPackageContext::Current())
    ctx->RecordUndo(this, [this, code, handler, owner] { UnRegisterGlobalHandler(code, handler, owner); });
}

void TEventNotifier::UnRegisterGlobalHandler(quint32 code, const TGlobalEventNotifyEvent& handler, const void* owner)
{
  RemoveItems([&](const TEventHandlerItem& i) {
    return i.Code == code && i.Owner == owner && i.GlobalHandler && i.GlobalHandler.SameMethod(handler);
  });
}

void TEventNotifier::RaiseEvent(quint32 code, TObject* sender)
{
  // The count is read at every step, so a handler registered during the walk
  // is reached in this walk; removed items stay in place (marked) until the
  // outermost walk ends, so removing one never makes the walk skip the next.
  TWalkGuard guard(this);
  for (qsizetype i = 0; i < FItems.size(); ++i) {
    const TItemPtr item = FItems.at(i); // kept alive while its handler runs
    if (item->Removed || item->Code != code || !item->LocalHandler)
      continue;
    // A handler's exception leaves this loop; the guard's destructor still lowers the depth.
    item->LocalHandler(sender);
  }
}

void TEventNotifier::DeliverGlobal(quint32 code, const QStringList& args, const void* exclude, bool catchErrors)
{
  TWalkGuard guard(this);
  for (qsizetype i = 0; i < FItems.size(); ++i) {
    const TItemPtr item = FItems.at(i);
    // An item with code APP_ANY_EVENT matches every global code; local items never match here.
    if (item->Removed || !item->GlobalHandler || (item->Code != code && item->Code != APP_ANY_EVENT))
      continue;
    if (exclude && item->Owner == exclude)
      continue;
    // Own raises let exceptions pass to the raiser; received lines use catchErrors, so one failing
    // handler does not stop the others.
    if (!catchErrors) {
      item->GlobalHandler(code, args);
      continue;
    }
    try {
      item->GlobalHandler(code, args);
    } catch (const std::exception& e) {
      LOG4CXX_ERROR(Logger(), "Fehler im Handler des Ereignisses " << QString::number(code, 16).toUpper() << ": " << e.what());
    } catch (...) {
      LOG4CXX_ERROR(Logger(), "Unbekannter Fehler im Handler des Ereignisses " << QString::number(code, 16).toUpper());
    }
  }
}

void TEventNotifier::RaiseGlobalEvent(quint32 code, const QStringList& args, quint32 flags, const void* exclude)
{
  // While inactive, not even the own handlers run, and LastLine stays unchanged.
  if (!FActive)
    return;
  const QByteArray body = TEventLineCodec::BuildBody(FGlobalPrefix, FInstanceGuid, code, args);
  // LastLine holds the unsealed body unless the line is actually sealed and sent below.
  FLastLine = body;
  if (!(flags & GEF_NO_SEND)) {
    // Without a key the warning appears once; local delivery further down still happens.
    if (!FCodec.HasKey()) {
      if (!FNoKeyLogged) {
        FNoKeyLogged = true;
        LOG4CXX_WARN(Logger(), "Kein Schlüssel für den Ereignisbus: Ereignisse werden weder gesendet noch empfangen");
      }
    } else {
      FLastLine = FCodec.Seal(body, NowMs());
      LOG4CXX_DEBUG(Logger(), "out: " << Printable(FLastLine));
      SendLine(FLastLine);
    }
  }
  if (!(flags & GEF_NO_LOCAL))
    DeliverGlobal(code, args, (flags & GEF_EXCLUDE_OWNER) ? exclude : nullptr, false);
}

void TEventNotifier::SendLine(const QByteArray& line)
{
  // Lost when the transport has no connection; nothing retries it.
  if (FConnector)
    FConnector->Broadcast(line);
}

void TEventNotifier::OnBroadCastReceive(const char* data, quint32 length)
{
  // Empty input and any line arriving while inactive are dropped before the codec sees it.
  if (length == 0 || !FActive)
    return;
  const QByteArray line(data, qsizetype(length));
  LOG4CXX_DEBUG(Logger(), "in: " << Printable(line));
  const qint64 now = NowMs();
  TEventLineCodec::TMessage message;
  const TEventLineCodec::TVerdict verdict = FCodec.Open(line, FGlobalPrefix, FInstanceGuid, now, message);
  switch (verdict) {
  case TEventLineCodec::lvAccepted:
    DeliverGlobal(message.Code, message.Args, nullptr, true);
    break;
  case TEventLineCodec::lvNoKey:
    if (!FNoKeyLogged) {
      FNoKeyLogged = true;
      LOG4CXX_WARN(Logger(), "Kein Schlüssel für den Ereignisbus: Ereignisse werden weder gesendet noch empfangen");
    }
    break;
  case TEventLineCodec::lvForged:
  case TEventLineCodec::lvReplayed:
  case TEventLineCodec::lvStale:
    // Forged, replayed and stale lines are logged under the rate limit; ignored and own lines stay
    // silent.
    LogRefused(verdict, line, message, now);
    break;
  case TEventLineCodec::lvIgnored:
  case TEventLineCodec::lvOwn:
    break;
  }
}

void TEventNotifier::LogRefused(TEventLineCodec::TVerdict verdict, const QByteArray& line,
                                const TEventLineCodec::TMessage& msg, qint64 nowMs)
{
  // A flood of bad lines must not flood the log: one warning per kind and
  // interval, with the number of lines left unmentioned since the last one.
  const auto last = FLastWarning.constFind(verdict);
  // Forged at 0 s is logged, five more within 10 s are only counted, and the next at 12 s is
  // logged with "und 5 weitere".
  if (last != FLastWarning.constEnd() && nowMs - last.value() < WarningIntervalMs) {
    ++FSuppressed[verdict];
    return;
  }
  FLastWarning.insert(verdict, nowMs);
  // take returns 0 for a verdict with no count and resets the count after reporting.
  const int suppressed = FSuppressed.take(verdict);
  QString reason;
  switch (verdict) {
  case TEventLineCodec::lvForged: reason = QStringLiteral("Authentifizierung fehlt oder ist falsch"); break;
  case TEventLineCodec::lvReplayed: reason = QStringLiteral("Zeile wurde schon einmal empfangen"); break;
  case TEventLineCodec::lvStale:
    // Whole seconds, truncated: now 300000 and stamp 100000 give 200 s; a stamp ahead of the clock
    // gives a negative value.
    reason = QStringLiteral("Zeitstempel weicht um %1 s von der eigenen Uhr ab").arg((nowMs - msg.Stamp) / 1000);
    break;
  default: break;
  }
  QString text = QStringLiteral("Ereigniszeile abgewiesen (%1): %2").arg(reason, Printable(line));
  if (suppressed > 0)
    text += QStringLiteral(" (und %1 weitere seit der letzten Meldung)").arg(suppressed);
  LOG4CXX_WARN(Logger(), text);
}

// Runs for every global APP_PING delivered to this bus, received or raised locally without flag 2;
// without a key the answer is not sent.
void TEventNotifier::OnPing(quint32 eventType, const QStringList& params)
{
  // The answer goes on the wire only.
  RaiseGlobalEvent(APP_PONG, {FennoriaTools::GetComputerName()}, GEF_NO_LOCAL, nullptr);
}
