#pragma once
// A keyed cache with validity times and a size limit. Items are added to the
// cache's item list; every change of the list frees invalid items (at most
// once per clean-up interval) and evicts items, soonest expiring first, while
// the total size exceeds the limit.
//
// Tick counts are milliseconds of a monotonic 64-bit clock, so validity
// times never wrap around.
#include "ObjectListEvent.h"

#include <QString>
#include <functional>

enum TValidToType {
  vttAlways,      // always valid
  vttTime,        // valid until a fixed tick count
  vttTimeRefresh  // valid until a tick count that each refresh pushes forward
};

// Milliseconds of the monotonic clock.
quint64 CacheTickCount();

class TCacheItemValidInfo : public TObject {
  MV_CLASS(TCacheItemValidInfo, TObject)
public:
  // Always valid.
  TCacheItemValidInfo();
  // Valid for Duration milliseconds from now; with Refresh = vttTimeRefresh
  // each refresh extends it by Duration, otherwise it is a fixed time.
  TCacheItemValidInfo(quint32 duration, TValidToType refresh);
  // Valid until ValidTo, each refresh extending it to now + Interval.
  TCacheItemValidInfo(quint64 validTo, quint32 interval);
  // Valid until ValidTo.
  explicit TCacheItemValidInfo(quint64 validTo);

  virtual quint64 GetTime() const { return CacheTickCount(); }

  TValidToType ValidToType() const { return FValidToType; }
  quint32 RefreshInterval() const { return FRefreshInterval; }
  quint64 ValidUntil() const { return FValidUntil; }
  void SetValidUntil(quint64 value) { FValidUntil = value; }

private:
  TValidToType FValidToType = vttAlways;
  quint32 FRefreshInterval = 0;
  quint64 FValidUntil = 0;
};

class TBaseCacheItem : public TObject {
  MV_CLASS(TBaseCacheItem, TObject)
public:
  TBaseCacheItem();
  explicit TBaseCacheItem(const QString& key);
  ~TBaseCacheItem() override;
  TBaseCacheItem(const TBaseCacheItem&) = delete;
  TBaseCacheItem& operator=(const TBaseCacheItem&) = delete;

  // Size in whatever unit the cache's limit uses; -1: unknown.
  virtual int GetSize() const { return -1; }
  virtual bool IsValid() const;
  virtual bool HasValidInfo() const { return FValidInfo != nullptr; }
  // For vttTimeRefresh: valid-until becomes the later of now + interval and
  // its present value.
  virtual void UpdateValidTo();

  // The validity, created as always valid on first use.
  TCacheItemValidInfo* ValidInfo();
  // Frees the previous validity and takes Info over.
  void SetValidInfo(TCacheItemValidInfo* info);

  const QString& Key() const { return FKey; }
  void SetKey(const QString& key) { FKey = key; }
  quint64 Created() const { return FCreated; }

private:
  quint64 FCreated;
  TCacheItemValidInfo* FValidInfo = nullptr;
  QString FKey;
};

class TBaseCacheItemList : public TObjectListEvent {
  MV_CLASS(TBaseCacheItemList, TObjectListEvent)
public:
  TBaseCacheItemList() : TObjectListEvent(true) {}
  TBaseCacheItem* Items(int index) const { return static_cast<TBaseCacheItem*>(GetItem(index)); }
};

class TBaseCache : public TObject {
  MV_CLASS(TBaseCache, TObject)
public:
  TBaseCache();
  ~TBaseCache() override;
  TBaseCache(const TBaseCache&) = delete;
  TBaseCache& operator=(const TBaseCache&) = delete;

  // Add items here; the cache owns them.
  TBaseCacheItemList* Items() const { return FItems; }

  virtual bool HasCacheItem(const QString& key) const { return CacheItem(key) != nullptr; }
  // The first item whose key equals Key exactly; nullptr when none does.
  virtual TBaseCacheItem* CacheItem(const QString& key) const;
  // ForceFreeInvalidItems once the clean-up interval has passed.
  virtual void FreeInvalidItems();
  // Deletes every invalid item now.
  virtual void ForceFreeInvalidItems();
  // Evicts items, soonest expiring first, until the size is within the limit.
  virtual void CheckSize();
  // The sum of the known sizes.
  virtual qint64 CacheSize() const;
  virtual void Clear();

  int MaxSize() const { return FMaxSize; }
  // Stores the limit (0: none) and applies it.
  void SetMaxSize(int value);
  quint32 CleanUpInterval() const { return FCleanUpInterval; }
  void SetCleanUpInterval(quint32 ms) { FCleanUpInterval = ms; }

protected:
  // Timed items first by valid-until (earliest first), always-valid last.
  virtual void Sort();
  // Marks the list unsorted.
  virtual void Changed() { FSorted = false; }
  // Every change of the item list: mark unsorted, free invalid items, check
  // the size.
  virtual void OnCacheItemListChanged(TObject* sender);

private:
  int FMaxSize = 0;
  quint32 FCleanUpInterval = 10000;
  TBaseCacheItemList* FItems;
  bool FSorted = true;
  quint64 FLastCleanUp;
  bool FMaintaining = false;
};
