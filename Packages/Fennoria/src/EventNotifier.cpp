#include "EventNotifier.h"

#include "PackageContext.h"

TEventNotifier::TEventNotifier(bool useTcp, int multicastTTL) : FUseTcp(useTcp), FMulticastTTL(multicastTTL) {}

TEventNotifier::~TEventNotifier() { TPackageContext::ForgetTarget(this); }

void TEventNotifier::RegisterHandler(quint32 code, TNotifyEvent handler, const void* owner)
{
  if (!handler)
    return;
  FItems.append({code, std::move(handler), owner});
  if (TPackageContext* ctx = TPackageContext::Current())
    ctx->RecordUndo(this, [this, code, owner] { UnRegisterHandler(code, owner); });
}

void TEventNotifier::UnRegisterHandler(quint32 code, const void* owner)
{
  FItems.removeIf([&](const TEventHandlerItem& i) { return i.Code == code && i.Owner == owner; });
}

void TEventNotifier::RaiseEvent(quint32 code, TObject* sender)
{
  // Re-reads the count at each step, so that a handler registered during the
  // walk is reached in the same walk.
  for (int i = 0; i < FItems.size(); ++i) {
    if (FItems[i].Code != code)
      continue;
    TNotifyEvent handler = FItems[i].Handler; // the item may go while it runs
    handler(sender);
  }
}
