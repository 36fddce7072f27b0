#include "IpcStatusFormUnit.h"

#include "Connector.h"
#include "ConnectorList.h"
#include "ConnectorProperties.h"
#include "FennoriaGlobals.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QString StateText(TConnectorState state)
{
  switch (state) {
  case csConnected:
    return QStringLiteral("verbunden");
  case csDisconnected:
    return QStringLiteral("nicht verbunden");
  default:
    return QStringLiteral("geschlossen");
  }
}
} // namespace

TIpcStatusForm::TIpcStatusForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
  setObjectName(QStringLiteral("IpcStatusForm"));
  setWindowTitle(QStringLiteral("Verbindungen"));
  auto* layout = new QVBoxLayout(this);
  FList = new QTreeWidget(this);
  FList->setObjectName(QStringLiteral("ConnectorListStatusCtrl"));
  FList->setRootIsDecorated(false);
  FList->setHeaderLabels({QStringLiteral("Verbindung"), QStringLiteral("Status")});
  FList->viewport()->installEventFilter(this);
  layout->addWidget(FList);
  FTimer = new QTimer(this);
  FTimer->setInterval(1000);
  connect(FTimer, &QTimer::timeout, this, &TIpcStatusForm::Refresh);
  FTimer->start();
  Refresh();
  resize(320, 60 + 20 * qMax(1, FList->topLevelItemCount()));
}

void TIpcStatusForm::Refresh()
{
  FList->clear();
  if (!AppConnectors)
    return;
  for (TConnector* c : *AppConnectors)
    FList->addTopLevelItem(new QTreeWidgetItem({c->Properties()->ConnectorName(), StateText(c->State())}));
}

void TIpcStatusForm::closeEvent(QCloseEvent* event)
{
  hide();
  event->ignore();
}

bool TIpcStatusForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == FList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    if (AppConnectors)
      AppConnectors->OpenAll();
    Refresh();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
