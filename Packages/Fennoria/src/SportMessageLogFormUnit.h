#pragma once
// The message log window (expert mode): one row per entry of AppEventLog,
// new entries added as they arrive; its pop-up menu sends a ping to every
// neighbour.
#include "SportMdiFormUnit.h"

class QAction;
class QTreeWidget;
class TSportEventLogEntry;

namespace MessageLogConsts {
inline const QString Caption = QStringLiteral("Nachrichten-Protokoll");
}

// Raises the ping (sent only): every neighbour answers and announces itself.
void SendNeighborPing();

// The texts of one row: time "hh:mm:ss,zzz", category with the code in
// parentheses (8 upper-case hexadecimal digits), message.
QStringList MessageLogRowTexts(const TSportEventLogEntry& entry);

class TSportMessageLogForm : public TSportMdiForm {
  Q_OBJECT
  MV_CLASS(TSportMessageLogForm, TSportMdiForm)
public:
  explicit TSportMessageLogForm(QWidget* parent = nullptr);
  ~TSportMessageLogForm() override;
  static bool AllowMultipleInstances() { return false; }

private:
  void OnEvent(TObject* sender);
  void AddRow(const TSportEventLogEntry& entry);
  QTreeWidget* vtLog;
  QAction* acBroadcastTest;
};
