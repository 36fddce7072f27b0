#pragma once
// Multicast notification lists.
//
// TNotifyEventList: handlers of the form "procedure(Sender: TObject) of
// object", called in registration order. A handler may unregister itself or
// any other handler, or register new ones, while Trigger runs: entries removed
// during the call are not called any more, entries added during it are called
// from the next Trigger on.
//
// TListObserverList: observers of items added to or removed from a list (the
// connectors tell about their connections this way).
#include "Events.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TObject;

class TNotifyEventList {
public:
  TNotifyEventList() = default;
  ~TNotifyEventList();
  TNotifyEventList(const TNotifyEventList&) = delete;
  TNotifyEventList& operator=(const TNotifyEventList&) = delete;

  // Appends the handler; the same handler may be registered more than once.
  void RegisterListener(const TNotifyEvent& handler);
  // Removes every registration of this method of this object; other objects'
  // registrations of the same method stay.
  void UnRegisterListener(const TNotifyEvent& handler);
  // Calls the handlers registered when the call starts, in registration
  // order, on the caller's thread, skipping those unregistered meanwhile.
  void Trigger(TObject* sender) const;
  void Clear();
  int Count() const;

private:
  struct TEntry {
    explicit TEntry(const TNotifyEvent& h) : Handler(h) {}
    TNotifyEvent Handler;
    std::atomic<bool> Removed{false};
  };
  using TEntries = std::vector<std::shared_ptr<TEntry>>;
  mutable std::mutex FLock;
  TEntries FEntries;
};

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

class IListObserver {
public:
  virtual ~IListObserver() = default;
  virtual void Notify(TObject* sender, TObject* item, TListNotification action) = 0;
};

// The list does not own its observers: an observer unregisters itself before
// it is destroyed. Observers may register or unregister during Notify, with
// the same rules as TNotifyEventList.
class TListObserverList {
public:
  TListObserverList() = default;
  ~TListObserverList();
  TListObserverList(const TListObserverList&) = delete;
  TListObserverList& operator=(const TListObserverList&) = delete;

  // Adds the observer; nothing when nullptr or already registered.
  void Register(IListObserver* observer);
  // Removes the observer (by identity).
  void Unregister(IListObserver* observer);
  void Notify(TObject* sender, TObject* item, TListNotification action) const;
  int Count() const;
  bool IsRegistered(IListObserver* observer) const;

private:
  struct TEntry {
    explicit TEntry(IListObserver* o) : Observer(o) {}
    IListObserver* Observer;
    std::atomic<bool> Removed{false};
  };
  mutable std::mutex FLock;
  std::vector<std::shared_ptr<TEntry>> FObservers;
};
