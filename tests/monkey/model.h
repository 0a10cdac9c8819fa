#pragma once

// A reference model of the whole application, in plain C++: which screens are
// loaded, their stacking order, the answers on each loaded page, the seven
// totals, the focus of each window and the profile's drawn line. It is written
// from what the program is meant to do, not from the screen code, so that the
// monkey can catch the two disagreeing.

#include <array>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace monkey
{

enum class Key { Space, Enter, Tab, BackTab };

using Totals = std::array<int, 7>;
// x1, y1, x2, y2 in twips of the client area.
using Segment = std::tuple<int, int, int, int>;

struct ScreenState {
    std::string focus;                      // empty: no control has the focus
    std::array<int, 7> answers{};           // question pages: chosen option of item k, 0 = open
    std::array<std::string, 7> scoreLabels; // profile: captions written by Load
    std::set<Segment> canvas;               // profile: every stroke drawn so far
};

class Model
{
  public:
    // A fresh run: totals 0, the main menu loaded and in front.
    void start();

    // User actions on the front window; false when the action is not possible there.
    bool click(const std::string &screen, const std::string &control);
    bool key(Key key);
    // What a window manager does when the user picks another window.
    bool bringToFront(const std::string &screen);

    std::string front() const { return stack.empty() ? std::string() : stack.back(); }
    bool isLoaded(const std::string &screen) const { return screens.count(screen) != 0; }

    std::vector<std::string> stack; // bottom to top
    std::map<std::string, ScreenState> screens;
    Totals totals{};
    bool ended = false;
    int expectedMessages = 0; // failed prints told to the user (no printer reachable)
    // 回答終了 with items open asks first; every second question is answered
    // "score anyway", the others go back to the first open item.
    int expectedQuestions = 0;
    bool nextQuestionScoresAnyway() const { return expectedQuestions % 2 == 1; }

    // Figures of a run.
    std::map<std::string, long> shown;    // Show per screen
    std::map<std::string, long> handlers; // "screen.control.Click", "screen.Load", ...
    std::map<int, long> planLengths;
    long testsStarted = 0, testsFinished = 0, runs = 0;

    static const std::vector<std::string> &allScreens();
    // The controls that take the focus, in keyboard order; every one of them is a button.
    static std::vector<std::string> focusable(const std::string &screen);
    // Labels Tab reaches after the buttons; a key press there does nothing.
    static std::vector<std::string> readingStops(const std::string &screen);
    static bool isOption(const std::string &control);
    static std::string pageName(int page);
    static std::string optionName(int item, int option);
    static const std::array<std::string, 7> &scaleNames();
    // Score of option `option` (1..5, 0 = open) of item `item` on page `page`.
    static int score(int page, int item, int option);
    static Totals computeTotals(const std::array<std::array<int, 7>, 6> &answers);
    static std::vector<std::string> planReports(const Totals &totals);
    static std::set<Segment> profileStrokes(const Totals &totals);

  private:
    void press(const std::string &screen, const std::string &control);
    void runClick(const std::string &screen, const std::string &control);
    void show(const std::string &screen);
    void putInFront(const std::string &screen);
    void unload(const std::string &screen);
    void endApplication();
    void countHandler(const std::string &name) { ++handlers[name]; }
};

} // namespace monkey
