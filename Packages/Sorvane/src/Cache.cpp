/*
 * Keeps keyed, owned items in an event list and enforces validity and a size limit from that
 * list's change notifications. Each item may carry a TCacheItemValidInfo that says how long it
 * stays valid. The cache frees items whose time has passed and, when the sum of known sizes
 * exceeds MaxSize, sorts items by expiry and deletes from the front. Every list change first marks
 * the order stale, then runs the throttled clean-up and the size check. The FMaintaining flag
 * stops the cache's own bracketed deletions from starting that work again.
 */
#include "Cache.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

quint64 CacheTickCount()
{
  using namespace std::chrono;
  // steady_clock never goes backwards, so the difference of two ticks taken in order is never
  // negative; its epoch is unspecified, so only differences and comparisons carry meaning.
  return quint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// --- TCacheItemValidInfo ---

MV_DEFINE_CLASS(TCacheItemValidInfo)

TCacheItemValidInfo::TCacheItemValidInfo() = default;

// Any Refresh other than vttTimeRefresh, vttAlways included, gives a fixed time. Example: Duration
// 5000 at tick 1000 gives ValidUntil 6000; with vttTimeRefresh each UpdateValidTo also moves it to
// now + 5000.
TCacheItemValidInfo::TCacheItemValidInfo(quint32 duration, TValidToType refresh)
  : FValidToType(refresh == vttTimeRefresh ? vttTimeRefresh : vttTime),
    FRefreshInterval(refresh == vttTimeRefresh ? duration : 0), FValidUntil(CacheTickCount() + duration)
{
}

TCacheItemValidInfo::TCacheItemValidInfo(quint64 validTo, quint32 interval)
  : FValidToType(vttTimeRefresh), FRefreshInterval(interval), FValidUntil(validTo)
{
}

TCacheItemValidInfo::TCacheItemValidInfo(quint64 validTo) : FValidToType(vttTime), FValidUntil(validTo) {}

// --- TBaseCacheItem ---

MV_DEFINE_CLASS(TBaseCacheItem)

TBaseCacheItem::TBaseCacheItem() : FCreated(CacheTickCount()) {}

TBaseCacheItem::TBaseCacheItem(const QString& key) : FCreated(CacheTickCount()), FKey(key) {}

TBaseCacheItem::~TBaseCacheItem() { delete FValidInfo; }

TCacheItemValidInfo* TBaseCacheItem::ValidInfo()
{
  if (!FValidInfo)
    FValidInfo = new TCacheItemValidInfo();
  return FValidInfo;
}

void TBaseCacheItem::SetValidInfo(TCacheItemValidInfo* info)
{
  if (info == FValidInfo)
    return;
  delete FValidInfo;
  FValidInfo = info;
}

bool TBaseCacheItem::IsValid() const
{
  // An item without validity info counts as valid, and the check does not create one. The item is
  // still valid at the tick ValidUntil itself; GetTime is virtual so a derived info can supply its
  // own clock.
  if (!FValidInfo || FValidInfo->ValidToType() == vttAlways)
    return true;
  return FValidInfo->ValidUntil() >= FValidInfo->GetTime();
}

void TBaseCacheItem::UpdateValidTo()
{
  if (!FValidInfo || FValidInfo->ValidToType() != vttTimeRefresh)
    return;
  const quint64 next = FValidInfo->GetTime() + FValidInfo->RefreshInterval();
  // std::max keeps a later present value: with ValidUntil 20000, now 1000 and interval 5000, the
  // new value would be 6000, so it stays 20000.
  FValidInfo->SetValidUntil(std::max(next, FValidInfo->ValidUntil()));
}

MV_DEFINE_CLASS(TBaseCacheItemList)

// --- TBaseCache ---

MV_DEFINE_CLASS(TBaseCache)

TBaseCache::TBaseCache() : FItems(new TBaseCacheItemList()), FLastCleanUp(CacheTickCount())
{
  FItems->OnChange = TNotifyEvent(this, &TBaseCache::OnCacheItemListChanged);
}

TBaseCache::~TBaseCache()
{
  // Detached first: deleting the list clears it, and that clearing would otherwise call back into
  // this half-destroyed cache.
  FItems->OnChange = {};
  delete FItems;
}

TBaseCacheItem* TBaseCache::CacheItem(const QString& key) const
{
  // Linear search in list order, so with duplicate keys the lowest index wins.
  for (int i = 0; i < FItems->Count(); ++i)
    if (FItems->Items(i)->Key() == key)
      return FItems->Items(i);
  return nullptr;
}

qint64 TBaseCache::CacheSize() const
{
  qint64 size = 0;
  for (int i = 0; i < FItems->Count(); ++i) {
    const int s = FItems->Items(i)->GetSize();
    // Unknown sizes (negative) add nothing.
    if (s >= 0)
      size += s;
  }
  return size;
}

void TBaseCache::Clear() { FItems->Clear(); }

void TBaseCache::SetMaxSize(int value)
{
  FMaxSize = value;
  CheckSize();
}

void TBaseCache::OnCacheItemListChanged(TObject*)
{
  Changed();
  // The clean-up's own deletions change the list again; one pass is enough.
  if (FMaintaining)
    return;
  FreeInvalidItems();
  CheckSize();
}

void TBaseCache::FreeInvalidItems()
{
  // Unsigned difference; the monotonic clock keeps now at or above FLastCleanUp.
  if (CacheTickCount() - FLastCleanUp >= FCleanUpInterval)
    ForceFreeInvalidItems();
}

void TBaseCache::ForceFreeInvalidItems()
{
  const bool wasMaintaining = std::exchange(FMaintaining, true);
  FItems->BeginUpdate();
  // Walks backwards so a deletion only shifts entries already visited. The bracket turns all
  // deletions into one OnChange, which only marks the list unsorted because FMaintaining is set;
  // restoring the saved value leaves a nested caller's state intact.
  for (int i = FItems->Count() - 1; i >= 0; --i)
    if (!FItems->Items(i)->IsValid())
      FItems->Delete(i);
  FItems->EndUpdate();
  FMaintaining = wasMaintaining;
  FLastCleanUp = CacheTickCount();
}

void TBaseCache::Sort()
{
  std::vector<TBaseCacheItem*> items;
  for (int i = 0; i < FItems->Count(); ++i)
    items.push_back(FItems->Items(i));
  auto timed = [](TBaseCacheItem* item) {
    // HasValidInfo comes first because ValidInfo() would create an always-valid info on an item
    // that has none.
    return item->HasValidInfo() && item->ValidInfo()->ValidToType() != vttAlways;
  };
  std::stable_sort(items.begin(), items.end(), [&](TBaseCacheItem* a, TBaseCacheItem* b) {
    const bool ta = timed(a);
    const bool tb = timed(b);
    if (ta != tb)
      return ta; // timed items before always-valid ones
    // Two always-valid items compare equal, so stable_sort keeps their list order.
    return ta && a->ValidInfo()->ValidUntil() < b->ValidInfo()->ValidUntil();
  });
  // Moving frees nothing; the bracket reports the reordering once.
  const bool wasMaintaining = std::exchange(FMaintaining, true);
  FItems->BeginUpdate();
  for (int i = 0; i < int(items.size()); ++i)
    FItems->Move(FItems->IndexOf(items[i]), i);
  FItems->EndUpdate();
  FMaintaining = wasMaintaining;
  // Set after EndUpdate, whose notification has just called Changed and cleared the flag.
  FSorted = true;
}

void TBaseCache::CheckSize()
{
  // A limit of zero or below turns the check off.
  if (FMaxSize <= 0)
    return;
  qint64 size = CacheSize();
  if (size <= FMaxSize)
    return;
  if (!FSorted)
    Sort();
  const bool wasMaintaining = std::exchange(FMaintaining, true);
  FItems->BeginUpdate();
  int i = 0;
  while (size > FMaxSize && i < FItems->Count()) {
    const int itemSize = FItems->Items(i)->GetSize();
    // Deleting an item of unknown or zero size would not lower the total, so it is kept and the
    // scan moves past it. A deletion leaves i in place because the next item slides into that
    // index. Example: limit 100, sizes 60, -1, 50 in order; the total is 110, the 60 goes, the
    // total becomes 50 and the loop stops.
    if (itemSize <= 0) {
      ++i;
      continue;
    }
    FItems->Delete(i);
    size -= itemSize;
  }
  FItems->EndUpdate();
  FMaintaining = wasMaintaining;
}
