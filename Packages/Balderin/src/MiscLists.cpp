/*
 * TIntegerList wraps a QList<int>, and TFontList a vector of fonts it owns. Every indexed read,
 * write and delete goes first through the list's Check, which throws EListIndexError naming the
 * offending index.
 */
#include "MiscLists.h"

EListIndexError EListIndexError::IndexError(qsizetype index)
{
  // The same German message is used for negative indexes and for indexes that are too large.
  return EListIndexError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
}

void TIntegerList::Check(int index) const
{
  // Valid indexes are 0..Count-1, so an empty list rejects every index.
  if (index < 0 || index >= FItems.size())
    throw EListIndexError::IndexError(index);
}

int TIntegerList::Add(int value)
{
  FItems.append(value);
  return int(FItems.size()) - 1;
}

int TIntegerList::GetItem(int index) const
{
  Check(index);
  return FItems.at(index);
}

void TIntegerList::SetItem(int index, int value)
{
  Check(index);
  FItems[index] = value;
}

void TIntegerList::Insert(int index, int value)
{
  // Insert also accepts Count itself, which appends; Count + 1 throws.
  if (index < 0 || index > FItems.size())
    throw EListIndexError::IndexError(index);
  FItems.insert(index, value);
}

void TIntegerList::Delete(int index)
{
  Check(index);
  FItems.removeAt(index);
}

int TIntegerList::IndexOf(int value) const
{
  return int(FItems.indexOf(value));
}

void TIntegerList::Clear()
{
  FItems.clear();
}

void TFontList::Check(int index) const
{
  if (index < 0 || index >= int(FItems.size()))
    throw EListIndexError::IndexError(index);
}

int TFontList::Add(std::unique_ptr<QFont> font)
{
  FItems.push_back(std::move(font));
  return int(FItems.size()) - 1;
}

QFont* TFontList::GetItem(int index) const
{
  Check(index);
  // The font stays owned by the list; the pointer is valid until that item is replaced or deleted,
  // or the list is cleared.
  return FItems[size_t(index)].get();
}

void TFontList::SetItem(int index, std::unique_ptr<QFont> font)
{
  Check(index);
  // Assigning the new unique_ptr deletes the previous font.
  FItems[size_t(index)] = std::move(font);
}

void TFontList::Delete(int index)
{
  Check(index);
  // The font is deleted, and every later item moves down by one index.
  FItems.erase(FItems.begin() + index);
}
