/*
 * Both lists keep shared entries that carry an atomic Removed flag, and both guard the entry
 * vector with a mutex. Trigger and Notify copy the vector under the lock, release it, and then
 * call each entry that is not flagged. A handler may therefore register or unregister without
 * deadlocking on the non-recursive mutex. An entry removed during the call is skipped because the
 * snapshot holds the same entry object and sees its flag.
 */
#include "NotifyLists.h"

#include <algorithm>

TNotifyEventList::~TNotifyEventList()
{
  Clear();
}

void TNotifyEventList::RegisterListener(const TNotifyEvent& handler)
{
  std::lock_guard lock(FLock);
  // Shared so that a running snapshot and the list refer to the same Removed flag.
  FEntries.push_back(std::make_shared<TEntry>(handler));
}

void TNotifyEventList::UnRegisterListener(const TNotifyEvent& handler)
{
  std::lock_guard lock(FLock);
  // Every entry whose handler compares equal is flagged and dropped, so duplicate registrations
  // all go at once.
  auto it = std::remove_if(FEntries.begin(), FEntries.end(), [&](const std::shared_ptr<TEntry>& e) {
    if (e->Handler == handler) {
      e->Removed = true;
      return true;
    }
    return false;
  });
  FEntries.erase(it, FEntries.end());
}

void TNotifyEventList::Trigger(TObject* sender) const
{
  TEntries snapshot;
  {
    std::lock_guard lock(FLock);
    // Nothing is copied when the list is empty.
    if (FEntries.empty())
      return;
    snapshot = FEntries;
  }
  // Only the snapshot is touched from here on: a handler may even destroy
  // the list itself.
  for (const auto& e : snapshot) {
    if (!e->Removed)
      e->Handler(sender);
  }
}

void TNotifyEventList::Clear()
{
  std::lock_guard lock(FLock);
  // The flags are set before the entries are dropped, so a Trigger already running skips them.
  for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
    (*it)->Removed = true;
  FEntries.clear();
}

int TNotifyEventList::Count() const
{
  std::lock_guard lock(FLock);
  return int(FEntries.size());
}

TListObserverList::~TListObserverList()
{
  // Flags every entry so that a Notify whose snapshot was taken earlier skips the observers.
  std::lock_guard lock(FLock);
  for (const auto& e : FObservers)
    e->Removed = true;
}

void TListObserverList::Register(IListObserver* observer)
{
  if (!observer)
    return;
  std::lock_guard lock(FLock);
  for (const auto& e : FObservers)
    if (e->Observer == observer)
      return;
  // The duplicate test above makes each observer appear at most once.
  FObservers.push_back(std::make_shared<TEntry>(observer));
}

void TListObserverList::Unregister(IListObserver* observer)
{
  std::lock_guard lock(FLock);
  for (auto it = FObservers.begin(); it != FObservers.end(); ++it) {
    if ((*it)->Observer == observer) {
      (*it)->Removed = true;
      // Register keeps observers unique, so the first hit is the only one.
      FObservers.erase(it);
      return;
    }
  }
}

void TListObserverList::Notify(TObject* sender, TObject* item, TListNotification action) const
{
  std::vector<std::shared_ptr<TEntry>> snapshot;
  {
    std::lock_guard lock(FLock);
    snapshot = FObservers;
  }
  // Only the snapshot is touched from here on: an observer may even destroy the list.
  for (const auto& e : snapshot)
    if (!e->Removed)
      e->Observer->Notify(sender, item, action);
}

int TListObserverList::Count() const
{
  std::lock_guard lock(FLock);
  return int(FObservers.size());
}

bool TListObserverList::IsRegistered(IListObserver* observer) const
{
  std::lock_guard lock(FLock);
  for (const auto& e : FObservers)
    if (e->Observer == observer)
      return true;
  return false;
}
