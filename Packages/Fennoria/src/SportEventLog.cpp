/*
 * Collects one log entry per global event. Add takes ownership of the entry, triggers OnAdded with
 * the entry as sender and returns it.
 */
#include "SportEventLog.h"

TSportEventLogEntry::TSportEventLogEntry(quint32 code, QString text)
  : Code(code), Time(QDateTime::currentDateTime()), Text(std::move(text))
{
}

TSportEventLogEntry* TSportEventLog::Add(std::unique_ptr<TSportEventLogEntry> entry)
{
  // The returned pointer stays valid until Clear or the log itself destroys the entry.
  FItems.push_back(std::move(entry));
  TSportEventLogEntry* added = FItems.back().get();
  OnAdded.Trigger(added);
  return added;
}

void TSportEventLog::OnGlobalEvent(quint32 eventType, const QStringList& params)
{
  QString text;
  for (const QString& p : params)
    text += p + u',';
  Add(std::make_unique<TSportEventLogEntry>(eventType, text));
}
