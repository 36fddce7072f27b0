#pragma once
// Turns SIGTERM and SIGINT (end of the desktop session, kill, Ctrl+C in a
// terminal) into a signal on the main thread, so that the program closes its
// main window and shuts down normally, writing its settings.
#include <QObject>

class QSocketNotifier;

class TTerminationSignal : public QObject {
  Q_OBJECT
public:
  explicit TTerminationSignal(QObject* parent = nullptr);
  ~TTerminationSignal() override;
  // A signal arrived (also one that came before anybody listened).
  bool WasRequested() const { return FRequested; }

Q_SIGNALS:
  void Requested();

private:
  QSocketNotifier* FNotifier = nullptr;
  bool FRequested = false;
};
