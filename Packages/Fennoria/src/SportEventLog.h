#pragma once
// The log of received global events: one entry per event with its code, the
// moment it arrived and its arguments. OnAdded tells the message-log window
// about each new entry (Sender: the entry).
#include "Classes.h"
#include "NotifyLists.h"

#include <QDateTime>
#include <QStringList>
#include <memory>
#include <vector>

class TSportEventLogEntry : public TObject {
public:
  TSportEventLogEntry(quint32 code, QString text);
  quint32 Code;
  QDateTime Time;   // the moment of creation
  QString Category; // never filled
  QString Text;
};

class TSportEventLog : public TObject {
public:
  explicit TSportEventLog(bool ownsEntries) : FOwnsEntries(ownsEntries) {}
  bool OwnsEntries() const { return FOwnsEntries; }

  int Count() const { return int(FItems.size()); }
  TSportEventLogEntry* Items(int index) const { return FItems.at(size_t(index)).get(); }
  TSportEventLogEntry* Add(std::unique_ptr<TSportEventLogEntry> entry);
  void Clear() { FItems.clear(); }

  // A global handler: appends an entry whose text is each argument followed
  // by "," (arguments a and b give "a,b,").
  void OnGlobalEvent(quint32 eventType, const QStringList& params);

  TNotifyEventList OnAdded;

private:
  bool FOwnsEntries;
  std::vector<std::unique_ptr<TSportEventLogEntry>> FItems;
};
