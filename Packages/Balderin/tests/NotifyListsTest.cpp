/*
 * Checks the ordering and re-entrancy rules of the two listener lists and the bounded byte scans
 * in MemTools. TListener and TObserver append their names to a shared QStringList. They can also
 * run an Action from inside a callback, which lets a test change or delete the list while it is
 * being walked. Each test then compares the log with the calls it expects.
 */
#include "MemTools.h"
#include "NotifyLists.h"

#include "Classes.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A listener that logs its calls and can run an action from inside one.
class TListener : public TObject {
public:
  // The log is held by reference, so it must outlive the listener. Each test declares it before
  // the listeners.
  TListener(QString name, QStringList& log) : FName(std::move(name)), FLog(log) {}
  void Changed(TObject* sender)
  {
    FLog << FName;
    if (Action)
      Action();
  }
  void Other(TObject*) { FLog << FName + ":other"; }
  // Each call builds a fresh event for this object and Changed. The events compare equal, which is
  // how UnRegisterListener finds earlier registrations.
  TNotifyEvent Handler() { return TNotifyEvent(this, &TListener::Changed); }
  std::function<void()> Action;

private:
  QString FName;
  QStringList& FLog;
};

} // namespace

TEST(NotifyEventList, CallsInRegistrationOrderWithSender)
{
  TNotifyEventList list;
  list.Trigger(nullptr); // empty: nothing happens
  QStringList log;
  TListener a("a", log), b("b", log);
  TObject* seen = nullptr;
  list.RegisterListener(a.Handler());
  list.RegisterListener(b.Handler());
  // A lambda handler has no object and writes nothing to the log; it only records the sender
  // passed to Trigger.
  list.RegisterListener(TNotifyEvent::FromFunction([&](TObject* s) { seen = s; }));
  list.RegisterListener(a.Handler()); // twice is allowed
  TObject sender;
  list.Trigger(&sender);
  EXPECT_EQ(log, QStringList({"a", "b", "a"}));
  EXPECT_EQ(seen, &sender);
  // Duplicate registrations are kept and counted, giving 4, and "a" is called twice.
  EXPECT_EQ(list.Count(), 4);
}

TEST(NotifyEventList, UnregisterRemovesOnlyThatObjectsRegistrations)
{
  TNotifyEventList list;
  QStringList log;
  TListener a("a", log), b("b", log);
  list.RegisterListener(a.Handler());
  list.RegisterListener(b.Handler());
  list.RegisterListener(a.Handler());
  list.RegisterListener(TNotifyEvent(&a, &TListener::Other));

  // Every registration equal to this handler is removed, both copies of a.Changed, while a.Other
  // stays and still runs.
  list.UnRegisterListener(a.Handler());
  list.Trigger(nullptr);
  EXPECT_EQ(log, QStringList({"b", "a:other"}));

  log.clear();
  list.UnRegisterListener(a.Handler()); // not registered any more: no effect
  list.UnRegisterListener(TNotifyEvent(&a, &TListener::Other));
  list.Trigger(nullptr);
  EXPECT_EQ(log, QStringList({"b"}));
}

TEST(NotifyEventList, HandlersMayChangeTheListDuringTrigger)
{
  // In each case listener "b" runs the action once during the first Trigger. The expectations show
  // the rules. A listener removed ahead of the cursor is skipped in the same pass. Removing the
  // current or an earlier listener skips nothing else. A listener added during the pass runs only
  // from the next Trigger. Clearing the list ends the pass.
  struct TCase {
    const char* what;
    // action run by listener "b" (the second of a, b, c, d)
    std::function<void(TNotifyEventList&, TListener&, TListener&, TListener&, TListener&)> action;
    QStringList first;  // calls of the first Trigger
    QStringList second; // calls of the next Trigger
  };
  const TCase cases[] = {
    {"removes itself", [](auto& l, auto&, auto& b, auto&, auto&) { l.UnRegisterListener(b.Handler()); },
     {"a", "b", "c", "d"}, {"a", "c", "d"}},
    {"removes the next one", [](auto& l, auto&, auto&, auto& c, auto&) { l.UnRegisterListener(c.Handler()); },
     {"a", "b", "d"}, {"a", "b", "d"}},
    {"removes the last two", [](auto& l, auto&, auto&, auto& c, auto& d) {
       l.UnRegisterListener(c.Handler());
       l.UnRegisterListener(d.Handler());
     },
     {"a", "b"}, {"a", "b"}},
    {"removes an earlier one", [](auto& l, auto& a, auto&, auto&, auto&) { l.UnRegisterListener(a.Handler()); },
     {"a", "b", "c", "d"}, {"b", "c", "d"}},
    {"clears the list", [](auto& l, auto&, auto&, auto&, auto&) { l.Clear(); }, {"a", "b"}, {}},
    {"adds one", [](auto& l, auto& a, auto&, auto&, auto&) { l.RegisterListener(a.Handler()); },
     {"a", "b", "c", "d"}, {"a", "b", "c", "d", "a"}},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    QStringList log;
    TListener a("a", log), b("b", log), c("c", log), d("d", log);
    TNotifyEventList list;
    for (TListener* l : {&a, &b, &c, &d})
      list.RegisterListener(l->Handler());
    // The flag limits the action to the first Trigger, so the second log shows the lasting state
    // of the list.
    bool once = true;
    b.Action = [&] {
      if (once) {
        once = false;
        tc.action(list, a, b, c, d);
      }
    };
    list.Trigger(nullptr);
    EXPECT_EQ(log, tc.first);
    log.clear();
    list.Trigger(nullptr);
    EXPECT_EQ(log, tc.second);
  }
}

TEST(NotifyEventList, HandlerMayDestroyTheList)
{
  QStringList log;
  TListener a("a", log), b("b", log);
  auto* list = new TNotifyEventList;
  list->RegisterListener(a.Handler());
  list->RegisterListener(b.Handler());
  // Deleting the list inside a handler must end the Trigger without touching it again, so "b" is
  // never called. The local copy l keeps the pointer for the call after list is set to null.
  a.Action = [&] { delete list; list = nullptr; };
  TNotifyEventList* l = list;
  l->Trigger(nullptr);
  EXPECT_EQ(log, QStringList({"a"}));
  EXPECT_EQ(list, nullptr);
}

namespace {
class TObserver : public IListObserver {
public:
  TObserver(QString name, QStringList& log) : FName(std::move(name)), FLog(log) {}
  void Notify(TObject*, TObject* item, TListNotification action) override
  {
    // The names are indexed by the notification value, in the order added, extracted, deleted.
    static const char* names[] = {"added", "extracted", "deleted"};
    FLog << FName + ":" + names[action] + ":" + (item ? "item" : "nil");
    if (Action)
      Action();
  }
  std::function<void()> Action;

private:
  QString FName;
  QStringList& FLog;
};
} // namespace

TEST(ListObserverList, NotifiesInOrderAndSurvivesUnregistering)
{
  QStringList log;
  TObserver a("a", log), b("b", log), c("c", log);
  TListObserverList list;
  list.Register(&a);
  list.Register(&b);
  list.Register(&c);
  // Registering an observer that is already present, or a null, changes nothing, so Count stays 3.
  list.Register(&a); // already there
  list.Register(nullptr);
  EXPECT_EQ(list.Count(), 3);

  TObject item;
  list.Notify(nullptr, &item, lnAdded);
  EXPECT_EQ(log, QStringList({"a:added:item", "b:added:item", "c:added:item"}));

  log.clear();
  // Observer "a" removes itself and "b" during the notification. "b" is skipped in that same pass
  // and "c" is still told.
  a.Action = [&] { list.Unregister(&a); list.Unregister(&b); };
  list.Notify(nullptr, nullptr, lnDeleted);
  EXPECT_EQ(log, QStringList({"a:deleted:nil", "c:deleted:nil"}));
  EXPECT_FALSE(list.IsRegistered(&b));

  log.clear();
  list.Notify(nullptr, &item, lnExtracted);
  EXPECT_EQ(log, QStringList({"c:extracted:item"}));

  // An observer may free the list it is told by.
  auto* owned = new TListObserverList;
  owned->Register(&a);
  owned->Register(&c);
  // Deleting the list from inside Notify stops the loop, so "c" hears nothing.
  a.Action = [&] { delete owned; };
  log.clear();
  owned->Notify(nullptr, nullptr, lnAdded);
  EXPECT_EQ(log, QStringList({"a:added:nil"}));
}

TEST(MemTools, Scans)
{
  // The explicit length of 7 keeps the embedded control bytes in the buffer.
  const QByteArray data("ab\x02xy\x03z", 7);
  const char* p = data.constData();
  EXPECT_EQ(MemNScan(p, 0x02, data.size()), p + 2);
  // A count of 5 covers indices 0 to 4 only. A count of 0 or a null pointer gives nullptr.
  EXPECT_EQ(MemNScan(p, 0x03, 5), nullptr); // 0x03 at index 5 lies outside
  EXPECT_EQ(MemNScan(p, 'a', 0), nullptr);
  EXPECT_EQ(MemNScan(static_cast<const char*>(nullptr), 'a', 4), nullptr);
  EXPECT_EQ(MemLimitScan(p, p + data.size(), 0x03), p + 5);
  EXPECT_EQ(MemLimitScan(p, p + 5, 0x03), nullptr);
  EXPECT_EQ(MemLimitScan(p, p, 'a'), nullptr);
  // A limit before the start searches nothing and gives nullptr.
  EXPECT_EQ(MemLimitScan(p + 3, p + 1, 'a'), nullptr);

  unsigned char buf[] = {1, 2, 3, 250};
  unsigned char* q = buf;
  // The unsigned overload finds 250, a value above the signed char range.
  EXPECT_EQ(MemNScan(q, 250, 4), buf + 3);
  // IncPtr and DecPtr move by element count: 3 forward reaches 250, then 2 back reaches 2.
  IncPtr(q, 3);
  EXPECT_EQ(*q, 250);
  DecPtr(q, 2);
  EXPECT_EQ(*q, 2);
}
