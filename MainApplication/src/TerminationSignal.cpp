/*
 * Catches SIGTERM and SIGINT with a handler that only writes a byte into one end of a socket pair;
 * a QSocketNotifier on the other end reads it in the event loop, sets FRequested and emits
 * Requested. The descriptors are one global pair, so they serve one object at a time.
 */
#include "TerminationSignal.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int GSignalFds[2] = {-1, -1};

void OnSignal(int)
{
  // One byte per signal is enough; its value is never examined.
  const char c = 1;
  // Only async-signal-safe calls here.
  [[maybe_unused]] const ssize_t n = ::write(GSignalFds[0], &c, 1);
}
} // namespace

TTerminationSignal::TTerminationSignal(QObject* parent) : QObject(parent)
{
  // If the socket pair cannot be made, no handler is installed and the default signal actions
  // stay.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, GSignalFds) != 0)
    return;
  FNotifier = new QSocketNotifier(GSignalFds[1], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] {
    char c;
    [[maybe_unused]] const ssize_t n = ::read(GSignalFds[1], &c, 1);
    FRequested = true;
    Q_EMIT Requested();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

TTerminationSignal::~TTerminationSignal()
{
  // Default actions are restored before the descriptors are closed, so the handler cannot run on
  // closed descriptors afterwards.
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  delete FNotifier;
  FNotifier = nullptr;
  for (int& fd : GSignalFds)
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
}
