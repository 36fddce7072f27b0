/*
 * Shows the application event log as rows of a tree: existing entries on creation, new ones
 * through the log's OnAdded listener. The window sends a neighbour ping from its context menu.
 */
#include "SportMessageLogFormUnit.h"

#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "SportDataModuleUnit.h"
#include "SportEventLog.h"

#include <QAction>
#include <QHeaderView>
#include <QHostInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

MV_DEFINE_CLASS(TSportMessageLogForm)

void SendNeighborPing()
{
  // Does nothing when there is no event notifier.
  if (!AppEventNotifier)
    return;
  // Without a data module, the ping carries the host name instead of the instance name.
  const QString name = SportDataModule ? SportDataModule->InstanceName() : QHostInfo::localHostName();
  AppEventNotifier->RaiseGlobalEvent(APP_PING, {name}, 2, nullptr);
}

QStringList MessageLogRowTexts(const TSportEventLogEntry& entry)
{
  // Only the parenthesised code is upper-cased, not the category. Example: time "14:03:07,045",
  // category "Net" with code 0x1a2b gives "Net(00001A2B)".
  return {entry.Time.toString(QStringLiteral("hh:mm:ss,zzz")),
          entry.Category + QStringLiteral("(%1)").arg(entry.Code, 8, 16, QLatin1Char('0')).toUpper(), entry.Text};
}

TSportMessageLogForm::TSportMessageLogForm(QWidget* parent) : TSportMdiForm(parent)
{
  setObjectName(QStringLiteral("SportMessageLogForm"));
  setWindowTitle(MessageLogConsts::Caption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  vtLog = new QTreeWidget(this);
  vtLog->setObjectName(QStringLiteral("vtLog"));
  vtLog->setRootIsDecorated(false);
  vtLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  vtLog->setHeaderLabels({QStringLiteral("Zeit"), QStringLiteral("Kategorie (Code)"), QStringLiteral("Nachricht")});
  vtLog->header()->resizeSection(0, 125);
  vtLog->header()->resizeSection(1, 75);
  vtLog->header()->resizeSection(2, 200);
  layout->addWidget(vtLog);

  acBroadcastTest = new QAction(QStringLiteral("Nachrichtenübertragung testen"), this);
  acBroadcastTest->setObjectName(QStringLiteral("acBroadcastTest"));
  connect(acBroadcastTest, &QAction::triggered, this, [] { SendNeighborPing(); });
  // ActionsContextMenu makes a right-click show the tree's actions, here only the ping.
  vtLog->setContextMenuPolicy(Qt::ActionsContextMenu);
  vtLog->addAction(acBroadcastTest);

  if (AppEventLog) {
    // The listener is registered first, and then the existing entries are added in log order.
    AppEventLog->OnAdded.RegisterListener(TNotifyEvent(this, &TSportMessageLogForm::OnEvent));
    for (int i = 0; i < AppEventLog->Count(); ++i)
      AddRow(*AppEventLog->Items(i));
  }
}

TSportMessageLogForm::~TSportMessageLogForm()
{
  if (AppEventLog)
    AppEventLog->OnAdded.UnRegisterListener(TNotifyEvent(this, &TSportMessageLogForm::OnEvent));
}

void TSportMessageLogForm::OnEvent(TObject* sender)
{
  // Senders that are not log entries are ignored.
  if (auto* entry = dynamic_cast<TSportEventLogEntry*>(sender))
    AddRow(*entry);
}

void TSportMessageLogForm::AddRow(const TSportEventLogEntry& entry)
{
  // Always appended at the end, since this tree does not sort, so rows stay in arrival order.
  vtLog->addTopLevelItem(new QTreeWidgetItem(MessageLogRowTexts(entry)));
}
