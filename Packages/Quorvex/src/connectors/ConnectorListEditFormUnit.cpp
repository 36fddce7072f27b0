/*
 * Implements the connection settings dialog. It keeps one TConnectorEditItem per connector,
 * holding a settings copy, an Enabled flag and two editor frames. All frames sit hidden in the two
 * scroll areas, and only the selected row's frames are shown; the "nicht verfügbar" label takes
 * the place of a missing protocol frame. Edits change only the copies until ApplyChanges validates
 * every frame, writes the copies back, creates new connectors, frees removed ones and reopens the
 * whole list. RefreshList keeps the list widget's rows in step with the items, and its signal
 * blocking means frame switching runs only through ConnectorListBoxClick.
 */
#include "ConnectorListEditFormUnit.h"

#include "Connector.h"
#include "ConnectorList.h"
#include "ConnectorProperties.h"
#include "ConnectorPropertiesEditorFrameUnit.h"
#include "Protocol.h"
#include "ProtocolProperties.h"
#include "QuorvexGlobals.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>

namespace {

// Rows of three lines: the name in bold (with " (deaktiviert)"), below it
// indented the connector's and the protocol's caption; disabled rows grey.
class TConnectorRowDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // A bool set by RefreshList; true greys the row.
  static constexpr int DisabledRole = Qt::UserRole + 1;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
  {
    // With a font height of 15 a row is 49 px: three text lines plus 4 px padding.
    return {option.rect.width(), 3 * option.fontMetrics.height() + 4};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    const QStringList lines = index.data().toString().split(u'\n');
    const bool disabled = index.data(DisabledRole).toBool();
    QColor text = selected ? option.palette.highlightedText().color() : option.palette.text().color();
    QColor detail = text;
    // Only unselected rows are greyed, so a selected disabled row keeps its highlight colours.
    if (!selected && disabled)
      text = detail = option.palette.color(QPalette::Disabled, QPalette::Text);
    const int h = option.fontMetrics.height();
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(text);
    painter->drawText(option.rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop, lines.value(0));
    painter->setFont(option.font);
    painter->setPen(detail);
    // With a font height of 15 the details start 12 px from the left and 17 px from the top,
    // indented below the bold name.
    const QRect rest = option.rect.adjusted(2 + 2 * h / 3, 2 + h, -2, 0);
    painter->drawText(rest, Qt::AlignLeft | Qt::AlignTop, lines.mid(1).join(u'\n'));
    painter->restore();
  }
};

QWidget* MakeArea(QWidget* parent, QVBoxLayout*& layout)
{
  auto* scroll = new QScrollArea(parent);
  // Lets the inner widget follow the viewport width.
  scroll->setWidgetResizable(true);
  auto* area = new QWidget();
  // Returned through the reference; the frames later use this layout's parentWidget as their
  // parent.
  layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(area);
  return scroll;
}

} // namespace

TConnectorEditItem::~TConnectorEditItem()
{
  // The frames point at the copy: they go first.
  delete ProtocolFrame;
  delete ConnectorFrame;
}

TConnectorListEditForm::TConnectorListEditForm(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("ConnectorListEditForm"));
  setWindowTitle(QStringLiteral("Verbindungs-Einstellungen"));
  resize(720, 480);

  FListBox = new QListWidget(this);
  FListBox->setObjectName(QStringLiteral("ConnectorListBox"));
  FListBox->setItemDelegate(new TConnectorRowDelegate(FListBox));
  FListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  // Lets eventFilter catch the Delete key on the list.
  FListBox->installEventFilter(this);

  auto* connectorBox = new QGroupBox(QStringLiteral("Verbindungseigenschaften"), this);
  connectorBox->setObjectName(QStringLiteral("ConnectorGroupBox"));
  auto* cbl = new QVBoxLayout(connectorBox);
  QWidget* connectorScroll = MakeArea(connectorBox, FConnectorLayout);
  FConnectorArea = connectorScroll;
  cbl->addWidget(connectorScroll);

  auto* protocolBox = new QGroupBox(QStringLiteral("Protokolleigenschaften"), this);
  protocolBox->setObjectName(QStringLiteral("ProtocolGroupBox"));
  auto* pbl = new QVBoxLayout(protocolBox);
  QWidget* protocolScroll = MakeArea(protocolBox, FProtocolLayout);
  FProtocolArea = protocolScroll;
  FNotAvailable = new QLabel(QStringLiteral("nicht verfügbar"));
  FNotAvailable->setObjectName(QStringLiteral("NotAvailableLabel"));
  FNotAvailable->setAlignment(Qt::AlignCenter);
  // Protocol frames are inserted at position 0, so they appear above this label and the stretch.
  FProtocolLayout->addWidget(FNotAvailable);
  FProtocolLayout->addStretch();
  pbl->addWidget(protocolScroll);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(connectorBox);
  splitter->addWidget(protocolBox);

  auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  auto* apply = new QPushButton(QStringLiteral("Anwenden"), this);
  apply->setObjectName(QStringLiteral("ApplyButton"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // OK and Anwenden share ApplyButtonClick; only OK closes the dialog, and only when applying
  // succeeds.
  connect(ok, &QPushButton::clicked, this, [this] { ApplyButtonClick(true); });
  connect(apply, &QPushButton::clicked, this, [this] { ApplyButtonClick(false); });

  auto* top = new QHBoxLayout();
  top->addWidget(FListBox, 2);
  top->addWidget(splitter, 3);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  buttons->addWidget(apply);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addLayout(buttons);

  FPopupMenu = new QMenu(this);
  FPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  FNewMenu = FPopupMenu->addMenu(QStringLiteral("Neue Verbindung"));
  FNewMenu->setObjectName(QStringLiteral("NewConnectorMenu"));
  FDeleteConnector = FPopupMenu->addAction(QStringLiteral("Verbindung löschen"));
  FDeleteConnector->setObjectName(QStringLiteral("DeleteConnector"));
  FPopupMenu->addSeparator();
  FToggleEnabled = FPopupMenu->addAction(QStringLiteral("Aktiv"));
  FToggleEnabled->setObjectName(QStringLiteral("acToggleEnabled"));
  FToggleEnabled->setCheckable(true);
  addAction(FDeleteConnector);
  addAction(FToggleEnabled);
  connect(FDeleteConnector, &QAction::triggered, this, [this] { DeleteConnectorExecute(); });
  connect(FToggleEnabled, &QAction::triggered, this, [this] { acToggleEnabledExecute(); });
  connect(FListBox, &QListWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { FPopupMenu->popup(FListBox->viewport()->mapToGlobal(pos)); });
  // RefreshList and SelectRow block this signal and call ConnectorListBoxClick themselves.
  connect(FListBox, &QListWidget::currentRowChanged, this, [this] { ConnectorListBoxClick(); });

  // Only non-abstract connector classes are offered; a class's position in FConnectorClasses
  // becomes its menu tag.
  if (IpcPlugIns) {
    const auto classes = IpcPlugIns->GetPlugIns(TConnector::StaticClass());
    for (const TPlugInClass* cls : *classes)
      if (auto* c = dynamic_cast<const TConnectorClass*>(cls); c && !c->IsAbstract())
        FConnectorClasses.append(c);
  }
  CreateMenuItems();
  // No row is selected yet, so the actions are disabled and "nicht verfügbar" is shown.
  ConnectorListBoxClick();
}

TConnectorListEditForm::~TConnectorListEditForm()
{
  // Each item's destructor frees its frames.
  qDeleteAll(FItems);
  FItems.clear();
}

void TConnectorListEditForm::CreateMenuItems()
{
  for (int i = 0; i < FConnectorClasses.size(); ++i) {
    QAction* a = FNewMenu->addAction(FConnectorClasses[i]->Caption());
    a->setObjectName(QStringLiteral("New") + FConnectorClasses[i]->ClassName());
    a->setData(i); // the tag: the class's position
    connect(a, &QAction::triggered, this, [this, i] { OnCreateNewConnector(i); });
  }
}

TConnectorEditItem* TConnectorListEditForm::MakeItem(TConnector* connector, const TConnectorClass* cls)
{
  auto* item = new TConnectorEditItem();
  item->Connector = connector;
  item->ConnectorClass = cls;
  std::unique_ptr<TConnectorProperties> props;
  // The same fallback TConnector::Properties uses: an abstract or missing settings class gives the
  // common settings.
  if (const TPropertiesClass* pc = cls->GetPropertiesClass())
    props = pc->Create<TConnectorProperties>();
  if (!props)
    props = std::make_unique<TConnectorProperties>();
  if (connector) {
    // Enabled is kept apart from the copy because the dialog toggles it and ApplyChanges writes it
    // back with SetEnabled.
    props->Assign(connector->Properties());
    item->Enabled = connector->Properties()->Enabled();
  } else {
    // A new connector is named after its class until the user renames it.
    props->SetConnectorName(cls->ClassName());
  }
  item->Properties = std::move(props);
  BuildConnectorFrame(item);
  BuildProtocolFrame(item);
  return item;
}

void TConnectorListEditForm::BuildConnectorFrame(TConnectorEditItem* item)
{
  QWidget* area = FConnectorLayout->parentWidget();
  TPropertyEditorFrame* frame = CreatePropertyEditorFrame(item->Properties.get(), area);
  // Any other frame type, or none, is replaced by the generic connector frame (deleting a null
  // frame does nothing).
  auto* connectorFrame = dynamic_cast<TConnectorPropertiesEditorFrame*>(frame);
  if (!connectorFrame) {
    delete frame;
    connectorFrame = new TConnectorPropertiesEditorFrame(area);
    connectorFrame->setObjectName(QStringLiteral("TConnectorPropertiesEditorFrame"));
    connectorFrame->SetProperties(item->Properties.get());
  }
  connectorFrame->hide();
  FConnectorLayout->addWidget(connectorFrame);
  // Any edit redraws the rows, so changed names and protocol captions appear at once.
  connectorFrame->OnChange = [this] { RefreshList(); };
  // A protocol class change rebuilds the protocol frame, but only the selected item's new frame is
  // shown.
  connectorFrame->OnProtocolChanged = [this, item] {
    BuildProtocolFrame(item);
    if (SelectedIndex() >= 0 && FItems.value(SelectedIndex()) == item)
      SetProtocolFrame(item->ProtocolFrame);
  };
  item->ConnectorFrame = connectorFrame;
}

void TConnectorListEditForm::BuildProtocolFrame(TConnectorEditItem* item)
{
  // The frame is hidden before it is deleted, so FShownProtocolFrame is never left pointing at a
  // freed widget.
  if (item->ProtocolFrame && FShownProtocolFrame == item->ProtocolFrame)
    SetProtocolFrame(nullptr);
  delete item->ProtocolFrame;
  item->ProtocolFrame = nullptr;
  TProtocolProperties* props = item->Properties->ProtocolProperties();
  // Without protocol settings no frame exists, and the "nicht verfügbar" label stands in.
  if (!props)
    return;
  QWidget* area = FProtocolLayout->parentWidget();
  if (TPropertyEditorFrame* frame = CreatePropertyEditorFrame(props, area)) {
    frame->hide();
    FProtocolLayout->insertWidget(0, frame);
    item->ProtocolFrame = frame;
  }
}

void TConnectorListEditForm::SetList(TConnectorList* list)
{
  // Shown frames are released before the items that own them are deleted.
  SetConnectorFrame(nullptr);
  SetProtocolFrame(nullptr);
  qDeleteAll(FItems);
  FItems.clear();
  FList = list;
  if (list)
    for (TConnector* c : *list)
      FItems.append(MakeItem(c, static_cast<const TConnectorClass*>(c->ClassType())));
  RefreshList();
  // The first row is selected, or none when the list is empty.
  SelectRow(FItems.isEmpty() ? -1 : 0);
  ConnectorListBoxClick();
}

QString TConnectorListEditForm::RowText(int row) const
{
  const TConnectorEditItem* item = FItems.value(row);
  if (!item)
    return {};
  QString name = item->Properties->ConnectorName();
  if (!item->Enabled)
    name += QStringLiteral(" (deaktiviert)");
  const TProtocolClass* protocol = item->Properties->ProtocolClass();
  // A disabled connector "A" without protocol reads "A (deaktiviert)", then its class caption,
  // then "kein Protokoll definiert".
  return name + u'\n' + item->ConnectorClass->Caption() + u'\n' +
         (protocol ? protocol->Caption() : QStringLiteral("kein Protokoll definiert"));
}

void TConnectorListEditForm::RefreshList()
{
  const int selected = SelectedIndex();
  // Blocked so that adding or removing rows does not trigger ConnectorListBoxClick.
  const QSignalBlocker block(FListBox);
  while (FListBox->count() > FItems.size())
    delete FListBox->takeItem(FListBox->count() - 1);
  while (FListBox->count() < FItems.size())
    FListBox->addItem(QString());
  for (int i = 0; i < FItems.size(); ++i) {
    FListBox->item(i)->setText(RowText(i));
    FListBox->item(i)->setData(TConnectorRowDelegate::DisabledRole, !FItems[i]->Enabled);
  }
  // A remembered selection that now lies past the end becomes no selection.
  FListBox->setCurrentRow(selected < FItems.size() ? selected : -1);
  FListBox->viewport()->update();
}

int TConnectorListEditForm::SelectedIndex() const
{
  const int row = FListBox->currentRow();
  // A current row counts only while it is selected, so after clearSelection this gives -1.
  return row >= 0 && row < FItems.size() && FListBox->item(row)->isSelected() ? row : -1;
}

void TConnectorListEditForm::SelectRow(int row)
{
  {
    const QSignalBlocker block(FListBox);
    FListBox->setCurrentRow(row);
    // Setting row -1 does not necessarily clear the selection, so it is cleared explicitly.
    if (row < 0)
      FListBox->clearSelection();
  }
  // Called directly because the signal was blocked.
  ConnectorListBoxClick();
}

void TConnectorListEditForm::ConnectorListBoxClick()
{
  const int row = SelectedIndex();
  FDeleteConnector->setEnabled(row >= 0);
  FToggleEnabled->setEnabled(row >= 0);
  if (row < 0) {
    SetConnectorFrame(nullptr);
    SetProtocolFrame(nullptr);
    return;
  }
  TConnectorEditItem* item = FItems[row];
  FToggleEnabled->setChecked(item->Enabled);
  SetConnectorFrame(item->ConnectorFrame);
  SetProtocolFrame(item->ProtocolFrame);
}

void TConnectorListEditForm::SetConnectorFrame(QWidget* frame)
{
  // Hides the previously shown frame unless it is the one being shown again.
  if (FShownConnectorFrame && FShownConnectorFrame != frame)
    FShownConnectorFrame->hide();
  FShownConnectorFrame = frame;
  if (frame)
    frame->show();
}

void TConnectorListEditForm::SetProtocolFrame(QWidget* frame)
{
  if (FShownProtocolFrame && FShownProtocolFrame != frame)
    FShownProtocolFrame->hide();
  FShownProtocolFrame = frame;
  if (frame)
    frame->show();
  FNotAvailable->setVisible(frame == nullptr);
}

bool TConnectorListEditForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == FListBox && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Only Delete without modifiers is handled; the event is consumed so the list does not see it.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) { // ConnectorListBoxKeyDown
      DeleteConnectorExecute();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TConnectorListEditForm::OnCreateNewConnector(int tag)
{
  // value() gives nullptr for an unknown tag.
  const TConnectorClass* cls = FConnectorClasses.value(tag, nullptr);
  if (!cls)
    return;
  // The new row is appended but not selected; the selection stays where it was.
  FItems.append(MakeItem(nullptr, cls));
  RefreshList();
}

void TConnectorListEditForm::DeleteConnectorExecute()
{
  const int row = SelectedIndex();
  if (row < 0)
    return;
  // Frames are released before the item owning them is deleted.
  SetConnectorFrame(nullptr);
  SetProtocolFrame(nullptr);
  delete FItems.takeAt(row);
  {
    const QSignalBlocker block(FListBox);
    // Removed under a blocker so that no row-change signal fires for a row that is gone.
    delete FListBox->takeItem(row);
  }
  RefreshList();
  // The same position, the first row when the first went, none after the last.
  int next = row;
  // With three rows, deleting row 2 leaves two rows and selects none; deleting row 0 selects the
  // former row 1, now row 0.
  if (row >= FItems.size())
    next = -1;
  SelectRow(next);
  ConnectorListBoxClick();
}

void TConnectorListEditForm::acToggleEnabledExecute()
{
  const int row = SelectedIndex();
  if (row < 0)
    return;
  // Only the copy changes; the connector keeps its setting until the changes are applied.
  FItems[row]->Enabled = !FItems[row]->Enabled;
  FToggleEnabled->setChecked(FItems[row]->Enabled);
  RefreshList();
}

bool TConnectorListEditForm::ApplyChanges()
{
  if (!FList)
    return false;
  // Every frame is validated before anything is touched, so one failure leaves the list unchanged.
  for (TConnectorEditItem* item : FItems)
    if (!item->ConnectorFrame->ApplyChanges())
      return false;
  for (TConnectorEditItem* item : FItems) {
    if (!item->Connector) {
      // A class whose constructor gives no connector is skipped, and its item stays without a
      // connector.
      std::unique_ptr<TConnector> created = item->ConnectorClass->CreateConnector();
      if (!created)
        continue;
      item->Connector = created.release();
      FList->Add(item->Connector);
    }
    item->Connector->Properties()->Assign(item->Properties.get());
    // Written after Assign, so the dialog's Enabled flag is the value that ends up set.
    item->Connector->Properties()->SetEnabled(item->Enabled);
  }
  QList<TConnector*> removed;
  // A listed connector that no item refers to was deleted in the dialog.
  for (TConnector* c : *FList) {
    const bool kept = std::any_of(FItems.begin(), FItems.end(), [c](const TConnectorEditItem* i) { return i->Connector == c; });
    if (!kept)
      removed.append(c);
  }
  for (TConnector* c : removed) {
    // The list does not own its connectors, so a removed one is closed, taken out and freed here.
    c->Close();
    FList->Delete(c);
    delete c;
  }
  // Reopening applies the new settings; a disabled connector stays closed because Open returns
  // when Enabled is false.
  FList->CloseAll();
  FList->OpenAll();
  RefreshList();
  return true;
}

void TConnectorListEditForm::ApplyButtonClick(bool closeAfter)
{
  if (ApplyChanges() && closeAfter)
    accept();
}
