/*
 * Maps case-insensitive string keys to values held in parallel arrays. One list holds malloc'ed
 * blocks that it frees with free; the other holds TObject pointers that it deletes only when it
 * owns them. Keys and values stay aligned by index, so each Add, Delete and Clear changes both
 * arrays together. Add does not check for duplicates, and lookups return the first match.
 */
#include "AssociativeStringList.h"

#include "MiscLists.h"

namespace {
int FindKey(const QStringList& keys, const QString& key)
{
  // This is a linear scan ignoring case, so "Key" and "KEY" find the same line.
  for (qsizetype i = 0; i < keys.size(); ++i)
    if (keys.at(i).compare(key, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}
} // namespace

TAssociativePointerList::~TAssociativePointerList()
{
  // Every block still held is freed here.
  Clear();
}

int TAssociativePointerList::Add(const QString& key, void* block)
{
  FKeys << key;
  FBlocks.push_back(block);
  return int(FKeys.size()) - 1;
}

void* TAssociativePointerList::GetPointer(const QString& key) const
{
  const int i = IndexOf(key);
  return i < 0 ? nullptr : FBlocks[size_t(i)];
}

int TAssociativePointerList::IndexOf(const QString& key) const
{
  return FindKey(FKeys, key);
}

void TAssociativePointerList::Delete(int index)
{
  // An index outside 0..Count()-1 throws before anything is freed or removed.
  if (index < 0 || index >= Count())
    throw EListIndexError::IndexError(index);
  // The block must come from malloc, since it is released with std::free.
  std::free(FBlocks[size_t(index)]);
  FBlocks.erase(FBlocks.begin() + index);
  FKeys.removeAt(index);
}

void TAssociativePointerList::Clear()
{
  for (void* b : FBlocks)
    std::free(b);
  FBlocks.clear();
  FKeys.clear();
}

TAssociativeObjectList::TAssociativeObjectList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}

TAssociativeObjectList::~TAssociativeObjectList()
{
  Clear();
}

int TAssociativeObjectList::Add(const QString& key, TObject* object)
{
  FKeys << key;
  FObjects.push_back(object);
  return int(FKeys.size()) - 1;
}

TObject* TAssociativeObjectList::GetObject(const QString& key) const
{
  const int i = IndexOf(key);
  return i < 0 ? nullptr : FObjects[size_t(i)];
}

int TAssociativeObjectList::IndexOf(const QString& key) const
{
  return FindKey(FKeys, key);
}

void TAssociativeObjectList::Delete(int index)
{
  if (index < 0 || index >= Count())
    throw EListIndexError::IndexError(index);
  // A non-owning list only drops the pointer and leaves the object alive.
  if (FOwnsObjects)
    delete FObjects[size_t(index)];
  FObjects.erase(FObjects.begin() + index);
  FKeys.removeAt(index);
}

void TAssociativeObjectList::Clear()
{
  // Objects are deleted only when owned; the arrays are emptied either way.
  if (FOwnsObjects)
    for (TObject* o : FObjects)
      delete o;
  FObjects.clear();
  FKeys.clear();
}
