#pragma once
// Keeps a second copy of the program from running for the same user: the
// first instance holds a lock file and listens on a local socket; a second
// instance that finds the lock held asks the first, through the socket, to
// come to the front, and ends.
//
// A lock or socket left behind by a crashed instance never blocks a start:
// the lock records its owner's process, which no longer runs, and the socket
// file is removed by whoever takes the lock.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class TSingleInstanceGuard : public QObject {
  Q_OBJECT
public:
  enum TOutcome {
    ioFirst,        // this is the only instance: go on
    ioOtherRunning, // another instance runs and was asked to come to the front: end
    ioUnguarded,    // the lock could not be taken for another reason (logged): go on without guard
  };

  // Folder: a private folder for the lock and the socket (made with mode 0700).
  explicit TSingleInstanceGuard(QString folder, QObject* parent = nullptr);
  ~TSingleInstanceGuard() override;

  // The per-user folder used by the program.
  static QString DefaultFolder();
  // True when the command line holds the switch "multi" with any of the
  // prefixes "-", "--", "/", case ignored.
  static bool HasMultiSwitch(const QStringList& arguments);

  TOutcome Acquire();

Q_SIGNALS:
  // Another instance asked this one to come to the front.
  void ActivationRequested();

private:
  bool SendActivation() const;
  QString FFolder;
  std::unique_ptr<QLockFile> FLock;
  QLocalServer* FServer = nullptr;
};
