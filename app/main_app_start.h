#pragma once
// How the program starts: what main() does before its event loop, in one place, so that a
// program that starts the interface in its own process (a benchmark, a journey) takes the same
// road.

#include <memory>

class MainAppOnDesktop;

namespace qv {

// What can start before the QApplication exists, on other cores while it is being made (the
// system's font configuration); SIGTERM and SIGINT end the process with status 0 until the
// window handles them. Call first thing in main(), after the command line.
void startBeforeApplication();

// Names the application, opens the preferences, applies the stored language and the
// run-at-log-in entry. Needs the QApplication.
void prepareApplication();

// The main window at its start size, with the termination signals handled and the boot started;
// it is shown, with the fonts registered, once the font configuration has been read (at once or
// from the event loop). Its shutDownFinished() ends the event loop with status 0.
std::unique_ptr<MainAppOnDesktop> openMainWindow();

// What main() does after its event loop has ended.
void finishApplication();

} // namespace qv
