#pragma once
// The intercom monitor: the neighbours on the same regatta, coloured by the
// age of their last announcement, and a running log of every global event
// that reaches this instance (newest first, at most 100 lines). A double
// click on the heading pings all neighbours; one on the log copies it.
#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QTimer;
class TObject;

// The log lines without widgets.
class TIntercomLog {
public:
  static constexpr int MaxLines = 100;
  // "hh:mm:ss,zzz: CODE[:name] | arg | arg"; the name only when known.
  static QString FormatLine(const QTime& time, quint32 code, const QStringList& args, const QMap<QString, QString>& names);
  // Name=value lines of Path (code as 8 upper-case hexadecimal digits = text);
  // empty unless Expert and the file exists.
  static QMap<QString, QString> LoadMessageTypeNames(const QString& path, bool expert);
  // The background of a neighbour's line by the age of its announcement in
  // seconds; Valid false for a time that cannot be read.
  static QColor AgeColor(bool valid, double ageSeconds);
};

class TNeighborListForm : public QWidget {
  Q_OBJECT
public:
  explicit TNeighborListForm(QWidget* parent = nullptr);
  ~TNeighborListForm() override;

  // Fills the neighbour list again (event 1040).
  void Refresh(TObject* sender = nullptr);
  void OnGlobalEvent(quint32 code, const QStringList& args);
  const QMap<QString, QString>& MessageTypeNames() const { return FNames; }

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Repaint();
  QLabel* lblNeighbors;
  QListWidget* lbNeighbors;
  QListWidget* lbMessages;
  QTimer* timRepaint;
  QMap<QString, QString> FNames;
};
