/*
 * Draws a connector list as a stack of coloured rows into an off-screen image, and copies that
 * image to the widget on paint. SetList registers the control as observer of the list. For each
 * connector it also registers as state listener and as observer of that connector's connections.
 * Each notification rebuilds the image and schedules a repaint. PaintBitmap sets the image and the
 * widget's fixed height together, so the control grows and shrinks with the number of connectors.
 */
#include "ConnectorListStatusCtrl.h"

#include "Connector.h"
#include "ConnectorList.h"
#include "ConnectorProperties.h"

#include <QPainter>

TConnectorListStatusCtrl::TConnectorListStatusCtrl(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("ConnectorListStatusCtrl"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Detaching here removes this control from the list and from each of its connectors, so none of
// them keeps calling a destroyed observer.
TConnectorListStatusCtrl::~TConnectorListStatusCtrl() { SetList(nullptr); }

int TConnectorListStatusCtrl::RowHeight() const { return fontMetrics().height(); }

// A connector whose settings are disabled is grey whatever its state. An enabled one is reddish
// when csDisabled, yellowish when disconnected and greenish when connected; e.g. enabled and
// csConnected gives (192, 232, 192). Any other state falls back to grey.
QColor TConnectorListStatusCtrl::RowColor(const TConnector* connector)
{
  if (!connector->Properties()->Enabled())
    return {192, 192, 192};
  switch (connector->State()) {
  case csDisabled:
    return {232, 192, 192};
  case csDisconnected:
    return {232, 232, 192};
  case csConnected:
    return {192, 232, 192};
  default:
    return {192, 192, 192};
  }
}

void TConnectorListStatusCtrl::SetList(TConnectorList* list)
{
  // The old list's registrations are undone before FList changes, so UnSetConnectorEvents reaches
  // the same connectors that were registered. Passing the same list again unregisters and then
  // registers everything anew.
  if (FList) {
    FList->Observers().Unregister(this);
    for (TConnector* c : *FList)
      UnSetConnectorEvents(c);
  }
  FList = list;
  if (list) {
    list->Observers().Register(this);
    for (TConnector* c : *list)
      SetConnectorEvents(c);
  }
  PaintBitmap();
  update();
}

void TConnectorListStatusCtrl::SetConnectorEvents(TConnector* connector)
{
  connector->StateListeners().RegisterListener(TNotifyEvent(this, &TConnectorListStatusCtrl::OnConnectorStateChanged));
  connector->Connections().Observers().Register(this);
}

void TConnectorListStatusCtrl::UnSetConnectorEvents(TConnector* connector)
{
  connector->StateListeners().UnRegisterListener(TNotifyEvent(this, &TConnectorListStatusCtrl::OnConnectorStateChanged));
  connector->Connections().Observers().Unregister(this);
}

void TConnectorListStatusCtrl::Notify(TObject* sender, TObject* item, TListNotification action)
{
  // Notifications from the list itself keep the per-connector registrations in step: an added
  // connector gets listeners, and any other action removes them.
  if (FList && sender == FList) {
    auto* connector = static_cast<TConnector*>(item);
    if (action == lnAdded)
      SetConnectorEvents(connector);
    else
      UnSetConnectorEvents(connector);
  }
  // A connection list tells before the change: draw once it has happened.
  if (FList && sender != FList)
    QMetaObject::invokeMethod(this, [this] { PaintBitmap(); update(); }, Qt::QueuedConnection);
  // This immediate redraw covers list changes and state changes already in place; connection
  // changes also get the queued redraw above.
  PaintBitmap();
  update();
}

void TConnectorListStatusCtrl::OnConnectorStateChanged(TObject*)
{
  PaintBitmap();
  update();
}

void TConnectorListStatusCtrl::PaintBitmap()
{
  if (!FList) {
    FBitmap = QImage();
    return;
  }
  // E.g. 3 connectors with a font height of 16 give a control 48 pixels high. qMax keeps the image
  // at least 1 x 1 for an empty list or a zero width, while the fixed height then becomes 0.
  const int h = RowHeight();
  const int count = FList->Count();
  const int w = qMax(1, width());
  setFixedHeight(count * h);
  FBitmap = QImage(w, qMax(1, count * h), QImage::Format_RGB32);
  FBitmap.fill(palette().window().color());
  QPainter p(&FBitmap);
  p.setFont(font());
  // The width of one space is the inset of both texts from the row's edges.
  const int blank = fontMetrics().horizontalAdvance(u' ');
  for (int i = 0; i < count; ++i) {
    const TConnector* c = FList->Connectors(i);
    const QRect row(0, i * h, w, h);
    const QColor color = RowColor(c);
    p.fillRect(row, color);
    p.setPen(color);
    p.drawRect(row.adjusted(0, 0, -1, -1));
    const QRect text = row.adjusted(blank, 0, -blank, 0);
    p.setPen(Qt::black);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, c->Properties()->ConnectorName());
    // A disabled connector shows only its name, with no connection count.
    if (c->Properties()->Enabled())
      p.drawText(text, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(c->GetConnectionCount()));
  }
}

void TConnectorListStatusCtrl::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  if (!FBitmap.isNull())
    p.drawImage(0, 0, FBitmap);
}

// The rows span the full width, so the image is rebuilt at the new size before the next paint.
void TConnectorListStatusCtrl::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  PaintBitmap();
}
