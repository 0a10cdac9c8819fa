#pragma once

// Drives the real application (all 29 screens) with user actions and compares
// it with the model after every one of them: offscreen, where events go
// straight to the widgets, or on a real X desktop with a window manager, where
// clicks and keys go through the X server to whatever really has them.

#include "hands.h"
#include "model.h"

#include "registry.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace monkey
{

struct Action {
    enum Kind { Click, Press, Front, Restart } kind = Click;
    std::string screen;  // Click, Front
    std::string control; // Click
    Key key = Key::Space;

    QString text() const;
    // "click frmKIVO1 optToi03(2)", "key Tab", "front frmSaiten", "restart".
    static std::vector<Action> parse(const QString &sequence);
};

QString joined(const std::vector<Action> &actions);

// Small, fast and the same on every machine.
class Random
{
  public:
    explicit Random(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % std::uint64_t(n)); }

  private:
    std::uint64_t m_state;
};

class Driver
{
  public:
    Driver();
    ~Driver();

    // A fresh application and a fresh model: the main menu in front, totals 0.
    void start();
    // Applies an action to both; false when it is not possible in the current state.
    bool apply(const Action &action);
    // The first difference between application and model, or empty.
    QString compare();

    // Picks the next action, biased so that tests are finished and every screen is reached.
    Action choose(Random &random);

    // Replays from a fresh start; the index of the action after which they differ, or -1.
    int replay(const std::vector<Action> &actions, QString *divergence = nullptr);
    // The shortest subsequence found that still makes them differ.
    std::vector<Action> minimise(std::vector<Action> failing);

    Model model;
    long actionsApplied = 0;
    long interruptions = 0; // clicks and keys sent while a message box was open
    long activeChecks = 0;  // comparisons of the front screen with the active window
    long messages = 0;      // failed-print messages answered
    long questions = 0;     // questions about open items answered
    bool onX11() const { return m_x11.has_value(); }
    // Where the last clicks and keys arrived, for a divergence on X11.
    QString recentInput() const { return m_inputLog.join(QStringLiteral(", ")); }

  private:
    void comeToRest();
    bool desktopCaughtUp();
    std::unique_ptr<velmo::ui::Desktop> makeDesktop();
    void onMessageBox();
    void disturbDuringMessage();
    void pauseLikeAUser();
    QString windowName(unsigned long window) const;

    std::unique_ptr<velmo::ui::Desktop> m_desktop;
    std::unique_ptr<velmo::ui::ScreenRegistry> m_registry;
    QStringList m_messages;
    QStringList m_interruptionFaults;
    std::array<int, 7> m_style{}; // per scale: 0 open, 1 low, 2 middle, 3 high
    Random m_disturb{99};
    std::unique_ptr<QTimer> m_watch;
    std::optional<Hands> m_x11;
    QStringList m_inputLog;
    QStringList m_questions; // about open items, as asked
    std::unique_ptr<QObject> m_inputWatch;
    // The message being answered on X11: seen, then Return sent to it.
    QPointer<QWidget> m_box;
    bool m_returnSent = false;
    QElapsedTimer m_boxClock;
    QElapsedTimer m_sinceHandler; // since the last click or key settled
};

} // namespace monkey
