#pragma once
// A list of event handlers of the form (Sender, UserData), and the
// application-wide list of handlers for critical events.
#include "Classes.h"
#include "Events.h"

#include <QList>

using TEventHandlingEvent = TMethodEvent<TObject*, int>;

class TEventHandlerList : public TObject {
  MV_CLASS(TEventHandlerList, TObject)
public:
  TEventHandlerList() = default;
  ~TEventHandlerList() override;
  TEventHandlerList(const TEventHandlerList&) = delete;
  TEventHandlerList& operator=(const TEventHandlerList&) = delete;

  // Appends the handler and returns its index. A handler registered while a
  // package initialises is removed again when that package is released.
  virtual int RegisterHandler(const TEventHandlingEvent& handler);
  // Calls every handler in index order (those registered when the call
  // starts).
  virtual void TriggerEvent(TObject* sender, int userData) const;
  // Removes the first entry of this method of this object; entries of the
  // same method of other objects stay. Nothing when there is none.
  virtual void UnRegisterHandler(const TEventHandlingEvent& handler);

  int Count() const { return int(FItems.size()); }
  TEventHandlingEvent Items(int index) const { return FItems.value(index); }
  void SetItems(int index, const TEventHandlingEvent& handler);

private:
  QList<TEventHandlingEvent> FItems;
};

// The application's list of critical-event handlers; exists while the
// framework is initialised (SorvanePackageInit to SorvanePackageFini).
extern TEventHandlerList* AppCriticalEventHandler;
