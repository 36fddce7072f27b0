/*
 * A list of object pointers that reports every change through events and, when FOwnsObjects is
 * set, frees the objects it drops. Add, Insert, SetItem, Delete and Remove raise their own item
 * event and then OnChange; Exchange, Move and Clear raise only OnChange. Between BeginUpdate and
 * EndUpdate these notifications are held back. EndUpdate of the outermost bracket then raises a
 * single OnChange if anything changed.
 */
#include "ObjectListEvent.h"

MV_DEFINE_CLASS(TObjectListEvent)

TObjectListEvent::TObjectListEvent() : TObjectListEvent(true) {}

TObjectListEvent::TObjectListEvent(bool ownsObjects) : FOwnsObjects(ownsObjects) { AfterCreate(); }

// The qualified call frees owned objects and fires a last OnChange.
TObjectListEvent::~TObjectListEvent() { TObjectListEvent::Clear(); }

void TObjectListEvent::AfterCreate()
{
  OnChange = {};
  OnAdded = {};
  OnDeleted = {};
  OnModified = {};
  FUpdateCount = 0;
  FChanged = false;
}

void TObjectListEvent::RangeCheck(int index, int count) const
{
  // Callers pass the bound; Insert passes size + 1, so index == size appends.
  if (index < 0 || index >= count)
    throw EListError::IndexError(index);
}

void TObjectListEvent::DoChange()
{
  if (FUpdateCount == 0 && OnChange)
    OnChange(const_cast<TObjectListEvent*>(this));
  FChanged = true;
}

void TObjectListEvent::ItemEvent(const TOnItemChangeEvent& event, int index)
{
  // Inside a bracket the item event is dropped, not queued; only the change flag survives for
  // EndUpdate.
  if (FUpdateCount != 0)
  {
    FChanged = true;
    return;
  }
  if (event)
    event(this, index);
  DoChange();
}

int TObjectListEvent::Add(TObject* object)
{
  FItems.append(object);
  const int index = int(FItems.size()) - 1;
  // OnInitObject runs even inside an update bracket.
  if (OnInitObject)
    OnInitObject(this, index);
  ItemEvent(OnAdded, index);
  return index;
}

void TObjectListEvent::Insert(int index, TObject* object)
{
  RangeCheck(index, int(FItems.size()) + 1);
  FItems.insert(index, object);
  if (OnInitObject)
    OnInitObject(this, index);
  ItemEvent(OnAdded, index);
}

void TObjectListEvent::SetItem(int index, TObject* object)
{
  RangeCheck(index, int(FItems.size()));
  TObject* old = FItems.at(index);
  FItems[index] = object;
  // Storing the same object again must not free it.
  if (FOwnsObjects && old != object)
    delete old;
  if (OnInitObject)
    OnInitObject(this, index);
  ItemEvent(OnModified, index);
}

void TObjectListEvent::Delete(int index)
{
  RangeCheck(index, int(FItems.size()));
  // Taken out before deletion, so its destructor no longer finds it in the list.
  TObject* old = FItems.takeAt(index);
  if (FOwnsObjects)
    delete old;
  ItemEvent(OnDeleted, index);
}

int TObjectListEvent::Remove(TObject* object)
{
  const int index = int(FItems.indexOf(object));
  if (index >= 0) {
    FItems.removeAt(index);
    if (FOwnsObjects)
      delete object;
  }
  ItemEvent(OnDeleted, index);
  return index;
}

void TObjectListEvent::Exchange(int index1, int index2)
{
  RangeCheck(index1, int(FItems.size()));
  RangeCheck(index2, int(FItems.size()));
  FItems.swapItemsAt(index1, index2);
  DoChange();
}

void TObjectListEvent::Move(int curIndex, int newIndex)
{
  if (curIndex != newIndex) {
    RangeCheck(curIndex, int(FItems.size()));
    RangeCheck(newIndex, int(FItems.size()));
    FItems.move(curIndex, newIndex);
  }
  // Reports a change even when the two indices are equal.
  DoChange();
}

void TObjectListEvent::Clear()
{
  // Take the entries out first: an object's destructor may look at the list.
  QList<TObject*> items;
  items.swap(FItems);
  if (FOwnsObjects)
    for (TObject* object : items)
      delete object;
  DoChange();
}

void TObjectListEvent::BeginUpdate()
{
  // Only the outermost BeginUpdate resets the flag, so nested brackets share it.
  if (FUpdateCount == 0)
    FChanged = false;
  ++FUpdateCount;
}

void TObjectListEvent::EndUpdate()
{
  // An unmatched EndUpdate is ignored.
  if (FUpdateCount < 1)
    return;
  --FUpdateCount;
  if (FUpdateCount == 0 && FChanged) {
    DoChange();
    // DoChange sets the flag again, so it is cleared afterwards.
    FChanged = false;
  }
}
