/*
 * Implements the intercom monitor window and the widget-free helpers of TIntercomLog. The form
 * registers with the application event notifier for the neighbour-change event and for all global
 * events; Refresh refills the names from SportDataModule, Repaint, also driven by a one-second
 * timer, recolours and retimes each neighbour line, and OnGlobalEvent puts a formatted log line on
 * top. The destructor unregisters both handlers the constructor registered. Closing only hides the
 * window, so its log and registrations stay until it is destroyed.
 */
#include "NeighborListFormUnit.h"

#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "SportDataModuleUnit.h"
#include "SportMessageLogFormUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

QString TIntercomLog::FormatLine(const QTime& time, quint32 code, const QStringList& args,
                                 const QMap<QString, QString>& names)
{
  // The code becomes eight zero-padded upper-case hexadecimal digits, e.g. 0x1f gives "0000001F";
  // that same text is the lookup key, which is why LoadMessageTypeNames upper-cases its keys.
  const QString hex = QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
  QString line = time.toString(QStringLiteral("hh:mm:ss,zzz")) + QStringLiteral(": ") + hex;
  const auto it = names.constFind(hex);
  if (it != names.constEnd())
    line += u':' + it.value();
  for (const QString& a : args)
    line += QStringLiteral(" | ") + a;
  return line;
}

QMap<QString, QString> TIntercomLog::LoadMessageTypeNames(const QString& path, bool expert)
{
  QMap<QString, QString> names;
  QFile file(path);
  // Outside expert mode the file is not read at all, so log lines show bare codes.
  if (!expert || !file.open(QIODevice::ReadOnly | QIODevice::Text))
    return names;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    // A line without "=" or starting with "=" is skipped; keys are trimmed and upper-cased, values
    // kept as written, and a later duplicate key replaces an earlier one.
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0)
      names.insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1));
  }
  return names;
}

QColor TIntercomLog::AgeColor(bool valid, double ageSeconds)
{
  if (!valid)
    return QColor(224, 224, 255);
  // Thresholds are tested in order: e.g. 40 seconds is not below 31 but below 93, so it gets the
  // third colour; 93 seconds or more gets the last one.
  if (ageSeconds < 31)
    return QColor(224, 255, 224);
  if (ageSeconds < 93)
    return QColor(255, 255, 188);
  return QColor(255, 224, 224);
}

TNeighborListForm::TNeighborListForm(QWidget* parent) : QWidget(parent, Qt::Tool)
{
  setObjectName(QStringLiteral("NeighborListForm"));
  setWindowTitle(QStringLiteral("Intercom Monitor"));
  resize(320, 420);
  auto* layout = new QVBoxLayout(this);
  lblNeighbors = new QLabel(QStringLiteral("bekannte Nachbarn"), this);
  lblNeighbors->setObjectName(QStringLiteral("lblNeighbors"));
  // The heading label and the message list's viewport, which receives the mouse events rather than
  // the list itself, send their events to eventFilter for the double-click actions.
  lblNeighbors->installEventFilter(this);
  lbNeighbors = new QListWidget(this);
  lbNeighbors->setObjectName(QStringLiteral("lbNeighbors"));
  auto* label2 = new QLabel(QStringLiteral("Nachrichten"), this);
  label2->setObjectName(QStringLiteral("Label2"));
  lbMessages = new QListWidget(this);
  lbMessages->setObjectName(QStringLiteral("lbMessages"));
  lbMessages->viewport()->installEventFilter(this);
  layout->addWidget(lblNeighbors);
  layout->addWidget(lbNeighbors, 2);
  layout->addWidget(label2);
  layout->addWidget(lbMessages, 1);

  if (AppEventNotifier) {
    // Both handlers are registered with this form as owner, which is what the destructor passes to
    // remove them.
    AppEventNotifier->RegisterHandler(APP_NEIGHBORS_CHANGED, TNotifyEvent(this, &TNeighborListForm::Refresh), this);
    AppEventNotifier->RegisterGlobalHandler(APP_ANY_EVENT, TGlobalEventNotifyEvent(this, &TNeighborListForm::OnGlobalEvent),
                                            this);
  }
  // The type names come from MessageTypes.txt in the current working directory, read once at
  // construction.
  FNames = TIntercomLog::LoadMessageTypeNames(QDir::current().filePath(QStringLiteral("MessageTypes.txt")), AppExpertMode);
  Refresh();

  // The timer keeps the age colours current even when no neighbour event arrives.
  timRepaint = new QTimer(this);
  timRepaint->setObjectName(QStringLiteral("timRepaint"));
  timRepaint->setInterval(1000);
  connect(timRepaint, &QTimer::timeout, this, &TNeighborListForm::Repaint);
  timRepaint->start();
}

TNeighborListForm::~TNeighborListForm()
{
  if (AppEventNotifier) {
    AppEventNotifier->UnRegisterHandler(APP_NEIGHBORS_CHANGED, this);
    AppEventNotifier->UnRegisterGlobalHandler(APP_ANY_EVENT, TGlobalEventNotifyEvent(this, &TNeighborListForm::OnGlobalEvent),
                                              this);
  }
}

void TNeighborListForm::Refresh(TObject*)
{
  lbNeighbors->clear();
  if (SportDataModule)
    for (const QString& name : SportDataModule->NeighborNames())
      lbNeighbors->addItem(name);
  Repaint();
}

void TNeighborListForm::Repaint()
{
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < lbNeighbors->count(); ++i) {
    QListWidgetItem* item = lbNeighbors->item(i);
    // The item text carries a second line with the time, so the bare name is kept in UserRole; on
    // an item's first repaint it is taken from the first line of its text, e.g. "X" before any
    // time was added.
    const QString name = item->data(Qt::UserRole).toString().isEmpty() ? item->text().section(u'\n', 0, 0)
                                                                       : item->data(Qt::UserRole).toString();
    item->setData(Qt::UserRole, name);
    const QDateTime seen = SportDataModule ? SportDataModule->NeighborLastSeen(name) : QDateTime();
    // The age in seconds from last seen to now, e.g. 45000 ms gives 45.0; an unknown time passes
    // valid false and age 0.
    item->setBackground(TIntercomLog::AgeColor(seen.isValid(), seen.isValid() ? seen.msecsTo(now) / 1000.0 : 0));
    // The second line is the last-seen time in the locale's short format, or empty when none is
    // known.
    item->setText(name + u'\n' + (seen.isValid() ? QLocale().toString(seen.time(), QLocale::ShortFormat) : QString()));
  }
}

void TNeighborListForm::OnGlobalEvent(quint32 code, const QStringList& args)
{
  // Newest lines go on top; the loop then drops lines from the bottom until at most MaxLines
  // remain.
  lbMessages->insertItem(0, TIntercomLog::FormatLine(QTime::currentTime(), code, args, FNames));
  while (lbMessages->count() > TIntercomLog::MaxLines)
    delete lbMessages->takeItem(lbMessages->count() - 1);
}

void TNeighborListForm::closeEvent(QCloseEvent* event)
{
  // Ignoring the close event keeps the window alive, only hidden, so the log keeps filling.
  hide();
  event->ignore();
}

bool TNeighborListForm::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == lblNeighbors) {
      // Returning true consumes the double click; all other events go on to the base class.
      SendNeighborPing();
      QApplication::beep();
      return true;
    }
    if (watched == lbMessages->viewport()) {
      QStringList lines;
      for (int i = 0; i < lbMessages->count(); ++i)
        lines << lbMessages->item(i)->text();
      // All log lines, newest first, go to the clipboard joined by newlines.
      QApplication::clipboard()->setText(lines.join(u'\n'));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
