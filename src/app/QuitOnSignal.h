#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl-C in the terminal that started the window, a
// process manager) close the window as its close button does: a running download is stopped,
// the settings are written out whole, and no half-written settings lock is left behind for the
// next start to wait on.
class QWidget;

namespace vor {

// Installs the handlers; from then on each of the signals closes window on its own thread.
void closeOnTerminationSignals(QWidget& window);

}  // namespace vor
