#pragma once
// An object list that reports its changes through events, so that a window
// can follow a list without polling, and that can be put into an update
// bracket to report a batch of changes once.
//
// Rules:
// - OnInitObject(index) follows every add, insert and replace, also inside
//   an update bracket, always before the other events of that change.
// - OnAdded, OnDeleted and OnModified are raised only while no update is
//   open; each is followed by the change step.
// - The change step (also run by Exchange, Move and Clear) raises OnChange
//   while no update is open and marks the list changed in any case; closing
//   the outermost bracket raises OnChange once when something changed.
#include "Classes.h"
#include "Events.h"
#include "ListErrors.h"

#include <QList>

class TObjectListEvent;
using TOnItemChangeEvent = TMethodEvent<TObject*, int>;

class TObjectListEvent : public TObject {
  MV_CLASS(TObjectListEvent, TObject)
public:
  // A list that owns its objects (frees them when they leave the list).
  TObjectListEvent();
  explicit TObjectListEvent(bool ownsObjects);
  // Clears the list first, so destruction raises OnChange once (unless an
  // update is open).
  ~TObjectListEvent() override;
  TObjectListEvent(const TObjectListEvent&) = delete;
  TObjectListEvent& operator=(const TObjectListEvent&) = delete;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

  int Count() const { return int(FItems.size()); }
  TObject* GetItem(int index) const { return FItems.at(index); }
  TObject* operator[](int index) const { return FItems.at(index); }
  // Replaces the entry (an owning list frees the old object).
  void SetItem(int index, TObject* object);
  int IndexOf(const TObject* object) const { return int(FItems.indexOf(const_cast<TObject*>(object))); }

  int Add(TObject* object);
  void Insert(int index, TObject* object);
  void Delete(int index);
  // Removes the first entry holding the object; its former index, -1 when
  // the object is not listed. OnDeleted is raised with the result in both
  // cases.
  int Remove(TObject* object);
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  virtual void Clear();

  virtual void BeginUpdate();
  virtual void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  TNotifyEvent OnChange;
  TOnItemChangeEvent OnAdded;
  TOnItemChangeEvent OnDeleted;
  TOnItemChangeEvent OnModified;
  TOnItemChangeEvent OnInitObject;

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

protected:
  // Resets the events, the update counter and the changed flag.
  virtual void AfterCreate();
  // The change step.
  void DoChange();

private:
  void RangeCheck(int index, int count) const;
  void ItemEvent(const TOnItemChangeEvent& event, int index);

  QList<TObject*> FItems;
  bool FOwnsObjects = true;
  int FUpdateCount = 0;
  bool FChanged = false;
};
