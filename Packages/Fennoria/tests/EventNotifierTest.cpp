// The event bus inside one process: local dispatch (order, changes of the
// handler list during a walk, errors), the flags of global events, and the
// authenticated wire line (format, refused lines, replays).
#include "Connector.h"
#include "EventNotifier.h"
#include "FennoriaTools.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

const QByteArray Key = QByteArrayLiteral("0123456789abcdef0123456789abcdef");
const QString Prefix = QStringLiteral("{6F1C2E9A-0D5B-4C1E-9A4B-3E2D1C0B9A88}");

// Records the calls it gets: "<name>" for local events, "<name>:<code hex>:<args>" for global ones.
struct TRecorder {
  QStringList Calls;
  TNotifyEvent Local(const QString& name, std::function<void()> also = {})
  {
    return TNotifyEvent::FromFunction([this, name, also](TObject*) {
      Calls << name;
      if (also)
        also();
    });
  }
  TGlobalEventNotifyEvent Global(const QString& name, std::function<void()> also = {})
  {
    return TGlobalEventNotifyEvent::FromFunction([this, name, also](quint32 code, const QStringList& args) {
      Calls << name + u':' + QString::number(code, 16).toUpper() + u':' + args.join(u',');
      if (also)
        also();
    });
  }
};

int OwnerA, OwnerB;

} // namespace

TEST(EventNotifierLocal, OrderAndCodes)
{
  TEventNotifier bus(true, 0);
  TRecorder r;
  bus.RegisterHandler(APP_PLUGINS_LOADED, r.Local("1"), &OwnerA);
  bus.RegisterHandler(APP_MODULES_LOADED, r.Local("other"), &OwnerA);
  bus.RegisterHandler(APP_PLUGINS_LOADED, r.Local("2"), &OwnerB);
  bus.RegisterGlobalHandler(APP_PLUGINS_LOADED, r.Global("global"), &OwnerA);
  bus.RegisterGlobalHandler(APP_ANY_EVENT, r.Global("any"), &OwnerA);
  bus.RegisterHandler(APP_PLUGINS_LOADED, r.Local("3"), &OwnerA);
  bus.RegisterHandler(APP_PLUGINS_LOADED, TNotifyEvent(), &OwnerA); // empty: not registered

  // Local events need neither an active bus nor a key, and reach neither
  // global nor wildcard handlers.
  bus.RaiseEvent(APP_PLUGINS_LOADED, nullptr);
  EXPECT_EQ(r.Calls, QStringList({"1", "2", "3"}));
  r.Calls.clear();
  bus.RaiseEvent(APP_DB_CONNECTED, nullptr); // only global items or none: nothing
  EXPECT_TRUE(r.Calls.isEmpty());
}

TEST(EventNotifierLocal, UnregisteringMatchesCodeMethodAndOwner)
{
  struct TWindow {
    QStringList* Calls;
    void OnEvent(TObject*) { *Calls << QStringLiteral("window"); }
  };
  QStringList calls;
  TWindow w1{&calls}, w2{&calls};
  TEventNotifier bus(true, 0);
  const int base = bus.HandlerCount();
  bus.RegisterHandler(APP_EVENT_CHANGED, TNotifyEvent(&w1, &TWindow::OnEvent), &w1);
  bus.RegisterHandler(APP_EVENT_CHANGED, TNotifyEvent(&w2, &TWindow::OnEvent), &w2);
  EXPECT_EQ(bus.HandlerCount(), base + 2);

  bus.UnRegisterHandler(APP_EVENT_CHANGED, TNotifyEvent(&w1, &TWindow::OnEvent), &OwnerA); // another owner
  bus.UnRegisterHandler(APP_DB_CONNECTED, TNotifyEvent(&w1, &TWindow::OnEvent), &w1);      // another code
  EXPECT_EQ(bus.HandlerCount(), base + 2);
  // The method counts, not its object: w2's method removes w1's item with w1 as owner.
  bus.UnRegisterHandler(APP_EVENT_CHANGED, TNotifyEvent(&w2, &TWindow::OnEvent), &w1);
  EXPECT_EQ(bus.HandlerCount(), base + 1);
  bus.RaiseEvent(APP_EVENT_CHANGED, nullptr);
  EXPECT_EQ(calls, QStringList({"window"}));
}

// A handler list that changes while it is walked: nobody is skipped, removed
// handlers are not called any more, new ones are called in the same walk.
TEST(EventNotifierLocal, ChangesDuringDispatch)
{
  TEventNotifier bus(true, 0);
  TRecorder r;
  TNotifyEvent self, victim, late;
  const quint32 code = RO_REPORT_REQUEST;
  self = r.Local("self", [&] { bus.UnRegisterHandler(code, self, &OwnerA); });
  victim = r.Local("victim");
  late = r.Local("late");
  TNotifyEvent killer = r.Local("killer", [&] { bus.UnRegisterHandler(code, victim, &OwnerA); });
  TNotifyEvent adder = r.Local("adder", [&] { bus.RegisterHandler(code, late, &OwnerB); });
  TNotifyEvent first = r.Local("first");
  TNotifyEvent killsFirst = r.Local("killsFirst", [&] { bus.UnRegisterHandler(code, first, &OwnerA); });

  bus.RegisterHandler(code, first, &OwnerA);
  bus.RegisterHandler(code, self, &OwnerA);
  bus.RegisterHandler(code, r.Local("afterSelf"), &OwnerA);
  bus.RegisterHandler(code, killsFirst, &OwnerA);
  bus.RegisterHandler(code, r.Local("afterKillsFirst"), &OwnerA);
  bus.RegisterHandler(code, killer, &OwnerA);
  bus.RegisterHandler(code, victim, &OwnerA);
  bus.RegisterHandler(code, adder, &OwnerA);
  bus.RegisterHandler(code, r.Local("last"), &OwnerA);

  bus.RaiseEvent(code, nullptr);
  EXPECT_EQ(r.Calls, QStringList({"first", "self", "afterSelf", "killsFirst", "afterKillsFirst", "killer", "adder",
                                  "last", "late"}));
  r.Calls.clear();
  bus.RaiseEvent(code, nullptr);
  EXPECT_EQ(r.Calls, QStringList({"afterSelf", "killsFirst", "afterKillsFirst", "killer", "adder", "last", "late", "late"}));
}

TEST(EventNotifierLocal, NestedRaiseAndHandlerErrors)
{
  TEventNotifier bus(true, 0);
  TRecorder r;
  TNotifyEvent inner = r.Local("inner");
  // A handler raising another event that removes a handler of the outer walk.
  TNotifyEvent remover = r.Local("remover", [&] { bus.UnRegisterHandler(APP_DB_CONNECTED, &OwnerB); });
  bus.RegisterHandler(APP_DB_DISCONNECTED, remover, &OwnerA);
  bus.RegisterHandler(APP_DB_CONNECTED, r.Local("outer", [&] { bus.RaiseEvent(APP_DB_DISCONNECTED, nullptr); }), &OwnerA);
  bus.RegisterHandler(APP_DB_CONNECTED, r.Local("removed"), &OwnerB);
  bus.RegisterHandler(APP_DB_CONNECTED, r.Local("throws", [] { throw Exception(QStringLiteral("Absichtlicher Fehler")); }), &OwnerA);
  bus.RegisterHandler(APP_DB_CONNECTED, r.Local("afterThrow"), &OwnerA);

  // The raiser gets the handler's error; the handlers after it do not run.
  EXPECT_THROW(bus.RaiseEvent(APP_DB_CONNECTED, nullptr), Exception);
  EXPECT_EQ(r.Calls, QStringList({"outer", "remover", "throws"}));
  // The list is consistent afterwards: the removed item is gone for good.
  const int count = bus.HandlerCount();
  bus.UnRegisterHandler(APP_DB_CONNECTED, &OwnerA);
  EXPECT_EQ(bus.HandlerCount(), count - 3);
  r.Calls.clear();
  bus.RaiseEvent(APP_DB_CONNECTED, nullptr);
  EXPECT_TRUE(r.Calls.isEmpty());
}

TEST(EventNotifierGlobal, ActiveFlagsAndExclusion)
{
  TEventNotifier bus(true, 0);
  bus.SetAuthenticationKey(Key);
  TRecorder r;
  bus.RegisterGlobalHandler(RO_STARTLIST_CHANGED, r.Global("a"), &OwnerA);
  bus.RegisterGlobalHandler(RO_STARTLIST_CHANGED, r.Global("b"), &OwnerB);
  bus.RegisterGlobalHandler(APP_ANY_EVENT, r.Global("any"), &OwnerB);
  bus.RegisterHandler(RO_STARTLIST_CHANGED, r.Local("local"), &OwnerA);
  const QStringList args{"17", "3"};

  // Inactive: nothing at all, not even the own handlers, and no line built.
  bus.RaiseGlobalEvent(RO_STARTLIST_CHANGED, args, 0, nullptr);
  EXPECT_TRUE(r.Calls.isEmpty());
  EXPECT_TRUE(bus.LastLine().isEmpty());

  bus.SetActive(true);
  struct {
    quint32 flags;
    const void* exclude;
    QStringList calls;
    bool sent;
  } cases[] = {
    {0, nullptr, {"a:80000804:17,3", "b:80000804:17,3", "any:80000804:17,3"}, true},
    {1, &OwnerB, {"a:80000804:17,3"}, true},
    {1, nullptr, {"a:80000804:17,3", "b:80000804:17,3", "any:80000804:17,3"}, true},
    {0, &OwnerB, {"a:80000804:17,3", "b:80000804:17,3", "any:80000804:17,3"}, true}, // Exclude only with flag 1
    {2, nullptr, {}, true},
    {4, nullptr, {"a:80000804:17,3", "b:80000804:17,3", "any:80000804:17,3"}, false},
    {6, nullptr, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    r.Calls.clear();
    bus.RaiseGlobalEvent(RO_STARTLIST_CHANGED, args, c.flags, c.exclude);
    EXPECT_EQ(r.Calls, c.calls);
    // A sent line carries the authentication field; an unsent one is only built.
    const QByteArray body = "NTFYv2||" + bus.InstanceGuid().toLatin1() + "|80000804|17|3";
    if (c.sent)
      EXPECT_TRUE(bus.LastLine().startsWith(body + '|')) << bus.LastLine().constData();
    else
      EXPECT_EQ(bus.LastLine(), body);
  }
}

TEST(EventNotifierWire, BodyLayout)
{
  const QString guid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
  struct {
    quint32 code;
    QStringList args;
    QByteArray body;
  } cases[] = {
    {RO_COMP_STATE_CHANGED, {"12", "7", "3"}, "NTFYv2|P|" + guid.toLatin1() + "|80000800|12|7|3"},
    {APP_NEIGHBOR_ANNOUNCE, {"BOOTSHAUS1", "RO"}, "NTFYv2|P|" + guid.toLatin1() + "|00000400|BOOTSHAUS1|RO"},
    {APP_SCHEDULE_CHANGED, {}, "NTFYv2|P|" + guid.toLatin1() + "|00002000"},
    {APP_SCHEDULE_CHANGED, {""}, "NTFYv2|P|" + guid.toLatin1() + "|00002000|"},
    {RO_SCALE_STATE, {QStringLiteral("Gewicht äöü ß €")}, "NTFYv2|P|" + guid.toLatin1() + "|80001904|Gewicht \xE4\xF6\xFC \xDF \x80"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TEventLineCodec::BuildBody(QStringLiteral("P"), guid, c.code, c.args), c.body);
}

TEST(EventNotifierWire, HmacKnownAnswer)
{
  // RFC 4231, test case 2.
  TEventLineCodec codec;
  codec.SetKey("Jefe");
  EXPECT_EQ(codec.Mac("what do ya want for nothing?"),
            QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

namespace {

struct TWireFixture {
  TEventLineCodec Sender, Receiver;
  const QString SenderGuid = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
  const QString ReceiverGuid = QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000002}");
  qint64 Now = QDateTime::currentMSecsSinceEpoch();
  TWireFixture()
  {
    Sender.SetKey(Key);
    Receiver.SetKey(Key);
  }
  QByteArray Line(quint32 code, const QStringList& args, const QString& prefix = Prefix)
  {
    return Sender.Seal(TEventLineCodec::BuildBody(prefix, SenderGuid, code, args), Now);
  }
  TEventLineCodec::TVerdict Open(const QByteArray& line, TEventLineCodec::TMessage* out = nullptr, qint64 delay = 0,
                                 const QString& prefix = Prefix)
  {
    TEventLineCodec::TMessage m;
    const auto v = Receiver.Open(line, prefix, ReceiverGuid, Now + delay, m);
    if (out)
      *out = m;
    return v;
  }
};

} // namespace

TEST(EventNotifierWire, ArgumentsAsTheReceiverReadsThem)
{
  TWireFixture f;
  QStringList many;
  for (int i = 1; i <= 16; ++i)
    many << QString::number(i);
  struct {
    QStringList sent;
    QStringList received;
  } cases[] = {
    {{}, {}},
    {{""}, {}},                                   // one empty argument reads as none
    {{"1", "", "3"}, {"1", "", "3"}},             // an empty one between others stays
    {{"a|b", "c"}, {"a", "b", "c"}},              // "|" splits an argument
    {{"Müller", "Ärger €"}, {"Müller", "Ärger €"}},
    {many, many.mid(0, 13) + QStringList{"14|15|16"}}, // at most 14, the last holding the rest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent.join(u',').toStdString());
    TEventLineCodec::TMessage m;
    ASSERT_EQ(f.Open(f.Line(RO_SPLIT_RESULT, c.sent), &m), TEventLineCodec::lvAccepted);
    EXPECT_EQ(m.Code, RO_SPLIT_RESULT);
    EXPECT_EQ(m.Sender, f.SenderGuid);
    EXPECT_EQ(m.Args, c.received);
    f.Now += 1;
  }
}

TEST(EventNotifierWire, RefusedAndIgnoredLines)
{
  using C = TEventLineCodec;
  TWireFixture f;
  const QByteArray good = f.Line(RO_RESULT_CHANGED, {"4711", "9223372036854775807", "2", "1"});
  const qsizetype authAt = good.lastIndexOf('|');
  QByteArray tampered = good;
  tampered.replace("4711", "4712");
  QByteArray upperMac = good.left(authAt) + good.mid(authAt).toUpper();

  TEventLineCodec otherKey;
  otherKey.SetKey("ein anderer Schlüssel");
  const QByteArray wrongKey = otherKey.Seal(TEventLineCodec::BuildBody(Prefix, f.SenderGuid, RO_RESULT_CHANGED, {"4711"}), f.Now);
  auto sealed = [&](const QByteArray& body) { return f.Sender.Seal(body, f.Now); };
  const QByteArray head = "NTFYv2|" + Prefix.toLatin1() + '|';

  struct {
    const char* what;
    QByteArray line;
    C::TVerdict verdict;
  } cases[] = {
    {"empty", QByteArray(), C::lvIgnored},
    {"wrong magic", sealed("NTFYv1|" + Prefix.toLatin1() + "|" + f.SenderGuid.toLatin1() + "|00000400"), C::lvIgnored},
    {"other regatta", f.Line(RO_RESULT_CHANGED, {"1"}, QStringLiteral("{ANDERE}")), C::lvIgnored},
    {"no authentication", TEventLineCodec::BuildBody(Prefix, f.SenderGuid, APP_PING, {"PC"}), C::lvForged},
    {"no authentication, no args", TEventLineCodec::BuildBody(Prefix, f.SenderGuid, APP_PING, {}), C::lvForged},
    {"changed argument", tampered, C::lvForged},
    {"wrong key", wrongKey, C::lvForged},
    {"upper-case code", upperMac, C::lvForged},
    {"truncated code", good.left(good.size() - 1), C::lvForged},
    {"empty sender", sealed(head + "|00000400|PC"), C::lvIgnored},
    {"code not hexadecimal", sealed(head + f.SenderGuid.toLatin1() + "|0000040G|PC"), C::lvIgnored},
    {"one piece", sealed(head + f.SenderGuid.toLatin1()), C::lvIgnored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(f.Open(c.line), c.verdict);
  }
  // The own line, echoed by the network or the relay.
  EXPECT_EQ(f.Open(f.Receiver.Seal(TEventLineCodec::BuildBody(Prefix, f.ReceiverGuid, APP_PING, {"PC"}), f.Now)), C::lvOwn);
  // A code of more than 8 digits keeps its low 32 bits.
  C::TMessage m;
  EXPECT_EQ(f.Open(sealed(head + f.SenderGuid.toLatin1() + "|180000803|x"), &m), C::lvAccepted);
  EXPECT_EQ(m.Code, RO_RESULT_CHANGED);
  // Both without a current regatta (empty prefix) hear each other.
  EXPECT_EQ(f.Open(f.Line(APP_PING, {"PC"}, QString()), nullptr, 0, QString()), C::lvAccepted);
  // Without a key nothing is accepted.
  TEventLineCodec keyless;
  C::TMessage dummy;
  EXPECT_EQ(keyless.Open(good, Prefix, f.ReceiverGuid, f.Now, dummy), C::lvNoKey);
}

TEST(EventNotifierWire, ReplaysAndTimeWindow)
{
  using C = TEventLineCodec;
  TWireFixture f;
  const QByteArray line = f.Line(RO_SCALE_STATE, {"81500"});
  EXPECT_EQ(f.Open(line), C::lvAccepted);
  EXPECT_EQ(f.Open(line), C::lvReplayed);
  EXPECT_EQ(f.Open(line, nullptr, C::ReplayWindowMs - 1), C::lvReplayed);
  EXPECT_EQ(f.Open(line, nullptr, C::ReplayWindowMs + 1), C::lvStale); // too old for anyone

  // Stamps rise even when the clock stands still or goes back, so quick
  // events of one sender are never taken for replays.
  const QByteArray second = f.Line(RO_SCALE_STATE, {"81600"});
  f.Now -= 5000;
  const QByteArray third = f.Line(RO_SCALE_STATE, {"81700"});
  f.Now += 5000;
  EXPECT_EQ(f.Open(second), C::lvAccepted);
  EXPECT_EQ(f.Open(third), C::lvAccepted);

  // A line from a clock too far ahead or behind is refused.
  TWireFixture g;
  g.Now += C::ReplayWindowMs + 1000;
  const QByteArray future = g.Line(APP_PING, {"PC"});
  EXPECT_EQ(g.Open(future, nullptr, -(C::ReplayWindowMs + 1000)), C::lvStale);
  EXPECT_EQ(g.Open(future), C::lvAccepted);
  // A new key forgets what was seen, and refuses the old key's lines.
  g.Receiver.SetKey("neu");
  EXPECT_EQ(g.Open(future), C::lvForged);
}

// Two buses in one process, the line handed over by hand: what one raises
// reaches the other's handlers; a failing handler on the receive path does
// not stop the others and nothing escapes.
TEST(EventNotifierReceive, DeliveryAndHandlerErrors)
{
  TEventNotifier a(true, 0), b(true, 0);
  for (TEventNotifier* bus : {&a, &b}) {
    bus->SetAuthenticationKey(Key);
    bus->SetGlobalPrefix(Prefix);
    bus->SetActive(true);
  }
  TRecorder r;
  b.RegisterGlobalHandler(RO_COMP_STATE_CHANGED, r.Global("throws", [] { throw Exception(QStringLiteral("kaputt")); }), &OwnerA);
  b.RegisterGlobalHandler(RO_COMP_STATE_CHANGED, r.Global("std", [] { throw std::runtime_error("kaputt"); }), &OwnerA);
  b.RegisterGlobalHandler(RO_COMP_STATE_CHANGED, r.Global("ok"), &OwnerA);
  b.RegisterGlobalHandler(APP_ANY_EVENT, r.Global("any"), &OwnerB);

  a.RaiseGlobalEvent(RO_COMP_STATE_CHANGED, {"12", "7", "Ä"}, GEF_NO_LOCAL, nullptr);
  const QByteArray line = a.LastLine();
  b.OnBroadCastReceive(line.constData(), quint32(line.size()));
  EXPECT_EQ(r.Calls, QStringList({"throws:80000800:12,7,Ä", "std:80000800:12,7,Ä", "ok:80000800:12,7,Ä",
                                  "any:80000800:12,7,Ä"}));

  // The same line again, the own echo, an inactive bus, another regatta: nothing.
  r.Calls.clear();
  b.OnBroadCastReceive(line.constData(), quint32(line.size()));
  a.OnBroadCastReceive(line.constData(), quint32(line.size()));
  a.RaiseGlobalEvent(RO_COMP_STATE_CHANGED, {"13"}, GEF_NO_LOCAL, nullptr);
  b.SetActive(false);
  b.OnBroadCastReceive(a.LastLine().constData(), quint32(a.LastLine().size()));
  b.SetActive(true);
  b.SetGlobalPrefix(QStringLiteral("{ANDERE}"));
  b.OnBroadCastReceive(a.LastLine().constData(), quint32(a.LastLine().size()));
  EXPECT_TRUE(r.Calls.isEmpty());
  b.SetGlobalPrefix(Prefix);
  b.OnBroadCastReceive(a.LastLine().constData(), quint32(a.LastLine().size()));
  EXPECT_EQ(r.Calls.size(), 4);

  // Without a key nothing is accepted.
  r.Calls.clear();
  a.RaiseGlobalEvent(RO_COMP_STATE_CHANGED, {"14"}, GEF_NO_LOCAL, nullptr);
  b.SetAuthenticationKey(QByteArray());
  b.OnBroadCastReceive(a.LastLine().constData(), quint32(a.LastLine().size()));
  EXPECT_TRUE(r.Calls.isEmpty());
  b.SetAuthenticationKey(Key);

  // Ping: the bus answers with a pong that goes on the wire only.
  r.Calls.clear();
  a.RaiseGlobalEvent(APP_PING, {"PC-A"}, GEF_NO_LOCAL, nullptr);
  b.OnBroadCastReceive(a.LastLine().constData(), quint32(a.LastLine().size()));
  EXPECT_EQ(r.Calls, QStringList({"any:FFFF0000:PC-A"}));
  EXPECT_TRUE(b.LastLine().contains("|FFFF0001|" + FennoriaTools::GetComputerName().toLatin1() + '|')) << b.LastLine().constData();
}

// The receive path is hooked into every connection of the transport, also
// into one added without a change of the connector's state (the UDP
// connector's second socket, IPv4 and IPv6).
TEST(EventNotifierReceive, EveryConnectionOfTheTransport)
{
  TEventNotifier a(true, 0), b(true, 0);
  for (TEventNotifier* bus : {&a, &b}) {
    bus->SetAuthenticationKey(Key);
    bus->SetActive(true); // a TCP client towards loopback; nothing listens there
  }
  TRecorder r;
  b.RegisterGlobalHandler(RO_BOAT_WEIGH_STATE, r.Global("got"), &OwnerA);
  TConnector* transport = b.Connector();
  ASSERT_NE(transport, nullptr);
  const TConnectorState state = transport->State();
  transport->AddConnection(new TConnection(transport));
  transport->AddConnection(new TConnection(transport));
  ASSERT_EQ(transport->State(), state);
  for (int i = 0; i < 2; ++i) {
    a.RaiseGlobalEvent(RO_BOAT_WEIGH_STATE, {QString::number(i)}, GEF_NO_LOCAL, nullptr);
    transport->GetConnection(i)->ProcessData(a.LastLine() + "\r\n");
  }
  EXPECT_EQ(r.Calls, QStringList({"got:80001902:0", "got:80001902:1"}));
}
