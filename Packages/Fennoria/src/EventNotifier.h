#pragma once
// The event bus. Local events reach the handlers registered for their code
// synchronously, in registration order, on the raising thread.
#include "Classes.h"
#include "Events.h"

#include <QList>

class TEventNotifier {
public:
  TEventNotifier(bool useTcp, int multicastTTL);
  ~TEventNotifier();
  TEventNotifier(const TEventNotifier&) = delete;
  TEventNotifier& operator=(const TEventNotifier&) = delete;

  bool Active() const { return FActive; }
  void SetActive(bool active) { FActive = active; }
  bool UseTcp() const { return FUseTcp; }
  int MulticastTTL() const { return FMulticastTTL; }

  // Appends a local handler (nothing when Handler is empty). A registration
  // made while a package initialises is undone if the package fails or is
  // released without undoing it.
  void RegisterHandler(quint32 code, TNotifyEvent handler, const void* owner);
  // Removes every local handler of Code registered with Owner.
  void UnRegisterHandler(quint32 code, const void* owner);
  void RaiseEvent(quint32 code, TObject* sender);
  int HandlerCount() const { return int(FItems.size()); }

private:
  struct TEventHandlerItem {
    quint32 Code;
    TNotifyEvent Handler;
    const void* Owner;
  };
  bool FUseTcp;
  int FMulticastTTL;
  bool FActive = false;
  QList<TEventHandlerItem> FItems;
};
