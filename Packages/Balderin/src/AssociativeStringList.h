#pragma once
// String lists whose lines carry a memory block or an object. Keys compare
// without regard to case; the first line equal to a key wins.
#include "Classes.h"

#include <QString>
#include <QStringList>
#include <cstdlib>
#include <memory>
#include <vector>

// Each key carries a memory block allocated with malloc by the caller; the
// list frees the blocks.
class TAssociativePointerList {
public:
  TAssociativePointerList() = default;
  ~TAssociativePointerList();
  TAssociativePointerList(const TAssociativePointerList&) = delete;
  TAssociativePointerList& operator=(const TAssociativePointerList&) = delete;

  // Appends Key with Block (the list owns Block from now on); returns the index.
  int Add(const QString& key, void* block);
  // The block of the first line equal to Key; nullptr when absent.
  void* GetPointer(const QString& key) const;
  int IndexOf(const QString& key) const;
  // Removes the line and frees its block.
  void Delete(int index);
  void Clear();
  int Count() const { return int(FKeys.size()); }
  QString Key(int index) const { return FKeys.value(index); }

private:
  QStringList FKeys;
  std::vector<void*> FBlocks;
};

// Each key carries an object; with OwnsObjects the list frees them.
class TAssociativeObjectList {
public:
  explicit TAssociativeObjectList(bool ownsObjects);
  ~TAssociativeObjectList();
  TAssociativeObjectList(const TAssociativeObjectList&) = delete;
  TAssociativeObjectList& operator=(const TAssociativeObjectList&) = delete;

  int Add(const QString& key, TObject* object);
  // The object of the first line equal to Key; nullptr when absent.
  TObject* GetObject(const QString& key) const;
  int IndexOf(const QString& key) const;
  // Removes the line (freeing the object when the list owns it).
  void Delete(int index);
  void Clear();
  int Count() const { return int(FKeys.size()); }
  QString Key(int index) const { return FKeys.value(index); }
  bool OwnsObjects() const { return FOwnsObjects; }

private:
  bool FOwnsObjects;
  QStringList FKeys;
  std::vector<TObject*> FObjects;
};
