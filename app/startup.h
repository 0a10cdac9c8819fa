#pragma once

// The program's start-up, shared by main() and the start-up benchmark so that
// the benchmark measures exactly what a user waits for.

#include "catalogue.h"

#include <QString>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace velmo::ui
{
class Desktop;
class ScreenRegistry;
} // namespace velmo::ui

namespace velmo::app
{

// The screen a run starts on.
inline const QString &homeScreen = screens::menuScreen;

// Before QApplication, without a display: --help and --version answered, any
// other argument refused. The exit status when the program is not to start.
std::optional<int> answerCommandLine(int argc, char *argv[]);

// Before QApplication, for the run's length: the platform (X11 unless the user
// names one), a runtime folder for Qt where the session has none (removed at the
// end), and no session bus autolaunched where there is none.
class StartEnvironment
{
  public:
    StartEnvironment();
    ~StartEnvironment();
    StartEnvironment(const StartEnvironment &) = delete;
    StartEnvironment &operator=(const StartEnvironment &) = delete;

  private:
    std::unique_ptr<QTemporaryDir> m_runtime;
};
// Before QApplication: a missing display becomes one line and exit code 1.
void catchStartupMessages();
// After QApplication: Qt may speak normally from here on.
void startupMessagesDone();

// After QApplication: the desktop of the platform Qt runs on; X11's where it
// is X11.
std::unique_ptr<ui::Desktop> platformDesktop();

// Names, Japanese locale and Qt's Japanese texts, the fonts, every screen, and
// the main menu shown. False (with a line on stderr) when there is no menu.
bool start(ui::ScreenRegistry &registry);

} // namespace velmo::app
