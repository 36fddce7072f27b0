/*
 * Shows a TConnectorListStatusCtrl bound to AppConnectors in a small tool window kept on top. The
 * constructor attaches the list and the destructor detaches it. An event filter turns a double
 * click on the control into AppConnectors->OpenAll(), and closing only hides the window.
 */
#include "IpcStatusFormUnit.h"

#include "ConnectorList.h"
#include "ConnectorListStatusCtrl.h"
#include "FennoriaGlobals.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TIpcStatusForm::TIpcStatusForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
  setObjectName(QStringLiteral("IpcStatusForm"));
  setWindowTitle(QStringLiteral("Verbindungen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // SetFixedSize makes the window follow the control's size hint.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  FCtrl = new TConnectorListStatusCtrl(this);
  FCtrl->setObjectName(QStringLiteral("ConnectorListStatusCtrl"));
  FCtrl->setMinimumWidth(240);
  FCtrl->SetList(AppConnectors);
  FCtrl->installEventFilter(this);
  layout->addWidget(FCtrl, 0, Qt::AlignTop);
}

TIpcStatusForm::~TIpcStatusForm() { FCtrl->SetList(nullptr); }

void TIpcStatusForm::closeEvent(QCloseEvent* event)
{
  hide();
  // Ignoring the close keeps the window alive for the next show.
  event->ignore();
}

bool TIpcStatusForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == FCtrl && event->type() == QEvent::MouseButtonDblClick) {
    if (AppConnectors)
      AppConnectors->OpenAll();
    // The double click is consumed even when AppConnectors is null.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
