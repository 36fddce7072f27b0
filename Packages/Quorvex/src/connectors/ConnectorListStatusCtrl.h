#pragma once
// A small display of all connectors of a connector list: one coloured row
// per connector, its name on the left and its number of connections on the
// right, kept current by observing the list, every connector's state and
// every connector's connections. The control's height follows the list.
#include "NotifyLists.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class TConnector;
class TConnectorList;

class TConnectorListStatusCtrl : public QWidget, public IListObserver {
  Q_OBJECT
public:
  explicit TConnectorListStatusCtrl(QWidget* parent = nullptr);
  ~TConnectorListStatusCtrl() override;

  TConnectorList* List() const { return FList; }
  // Attaches to List (nullptr detaches) and redraws.
  void SetList(TConnectorList* list);

  void Notify(TObject* sender, TObject* item, TListNotification action) override;
  void OnConnectorStateChanged(TObject* sender);

  // The colour of a connector's row.
  static QColor RowColor(const TConnector* connector);
  int RowHeight() const;
  // The rows as last drawn.
  const QImage& Bitmap() const { return FBitmap; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void SetConnectorEvents(TConnector* connector);
  void UnSetConnectorEvents(TConnector* connector);
  void PaintBitmap();

  TConnectorList* FList = nullptr;
  QImage FBitmap;
};
