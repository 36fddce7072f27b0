/*
 * Keeps an ordered list of (Sender, UserData) handlers that TriggerEvent calls in turn, and
 * records an undo step for each registration with the current package context.
 */
#include "EventHandlerList.h"

#include "PackageContext.h"

TEventHandlerList* AppCriticalEventHandler = nullptr;

MV_DEFINE_CLASS(TEventHandlerList)

TEventHandlerList::~TEventHandlerList() { TPackageContext::ForgetTarget(this); }

int TEventHandlerList::RegisterHandler(const TEventHandlingEvent& handler)
{
  FItems.append(handler);
  if (TPackageContext* ctx = TPackageContext::Current())
    ctx->RecordUndo(this, [this, handler] { UnRegisterHandler(handler); });
  // Later removals shift entries, so the index only holds until then.
  return int(FItems.size()) - 1;
}

void TEventHandlerList::TriggerEvent(TObject* sender, int userData) const
{
  // A copy: a handler may unregister itself while it runs.
  const QList<TEventHandlingEvent> handlers = FItems;
  for (const TEventHandlingEvent& handler : handlers)
    handler(sender, userData);
}

void TEventHandlerList::UnRegisterHandler(const TEventHandlingEvent& handler)
{
  const qsizetype i = FItems.indexOf(handler);
  if (i >= 0)
    FItems.removeAt(i);
}

void TEventHandlerList::SetItems(int index, const TEventHandlingEvent& handler)
{
  // Out-of-range indices are ignored, not reported.
  if (index >= 0 && index < FItems.size())
    FItems[index] = handler;
}
