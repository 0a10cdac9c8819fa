/*
 * Computes what each user action does to the application's windows, using nothing but strings and
 * numbers. Actions enter through click, key and bringToFront, which refuse them unless start has
 * run and the run has not ended. A click or a key press goes on to press, which stores a chosen
 * option or counts a handler and lets runClick act. Windows come and go through show, putInFront
 * and unload, which keep screens and stack naming the same windows. The totals are set when the
 * last page is finished, and the profile and the reports are worked out from them.
 */
#include "model.h"

#include <algorithm>

namespace monkey
{
namespace
{

const std::string menu = "frmBunseki";
const std::string profile = "frmSaiten";

// Canonical scale order: explanation screens, menu buttons and report names follow it.
const std::array<std::string, 7> scales = {"Iyoku",  "Kakusin", "Binkan", "Kintyou",
                                           "Sinrai", "Sekinin", "Renma"};
// Matched to scales by index. The names have to be listed because "cmdbinnkan" cannot be built
// from "Binkan".
const std::array<std::string, 7> menuButtons = {
    "cmdIyoku", "cmdKakusin", "cmdbinnkan", "cmdKintyou", "cmdSinrai", "cmdSekinin", "cmdRenma"};

bool startsWith(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The size test comes first because the subtraction would wrap around for a string shorter than
// the suffix.
bool endsWith(const std::string &s, const std::string &suffix)
{
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Gives 1 for "frmKIVO1" and 0 for other screens, so callers can test the result as a condition.
// The length 8 is the seven letters of the prefix plus one digit.
int pageNumber(const std::string &screen)
{
    if (!startsWith(screen, "frmKIVO") || screen.size() != 8)
        return 0;
    return screen[7] - '0';
}

bool isReport(const std::string &screen)
{
    return startsWith(screen, "frm") && (endsWith(screen, "Low") || endsWith(screen, "High"));
}

bool isExplanation(const std::string &screen)
{
    for (const std::string &s : scales)
        if (screen == "frm" + s)
            return true;
    return false;
}

} // namespace

const std::array<std::string, 7> &Model::scaleNames()
{
    return scales;
}

std::string Model::pageName(int page)
{
    return "frmKIVO" + std::to_string(page);
}

// optionName(2, 4) gives "optToi02(4)". press reads the digits back from positions 7 and 9, so
// item and option must both stay single digits.
std::string Model::optionName(int item, int option)
{
    return "optToi0" + std::to_string(item) + "(" + std::to_string(option) + ")";
}

bool Model::isOption(const std::string &control)
{
    return startsWith(control, "optToi");
}

// Built on the first call and kept, so the reference stays valid: 1 menu, 6 pages, 1 profile, 7
// explanations and 14 reports make 29 names.
const std::vector<std::string> &Model::allScreens()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out{menu};
        for (int p = 1; p <= 6; ++p)
            out.push_back(pageName(p));
        out.push_back(profile);
        for (const std::string &s : scales)
            out.push_back("frm" + s);
        for (const std::string &s : scales) {
            out.push_back("frm" + s + "High");
            out.push_back("frm" + s + "Low");
        }
        return out;
    }();
    return all;
}

// The order matters: show gives the first name the focus, and key steps through the list. click
// accepts only names found here.
std::vector<std::string> Model::focusable(const std::string &screen)
{
    if (screen == menu) {
        std::vector<std::string> out(menuButtons.begin(), menuButtons.end());
        out.push_back("cmdVelmo");
        out.push_back("Command1");
        return out;
    }
    if (const int p = pageNumber(screen)) {
        std::vector<std::string> out{"cmdGo"};
        // Page 1 has no cmdBak, so runClick never asks for page 0.
        if (p > 1)
            out.push_back("cmdBak");
        for (int k = 1; k <= 7; ++k)
            for (int i = 1; i <= 5; ++i)
                out.push_back(optionName(k, i));
        out.push_back("cmdMain");
        return out;
    }
    if (screen == profile)
        return {"cmdPrint", "cmdHoukoku"};
    if (isExplanation(screen))
        return {"cmdGoBak", "cmdPrint"};
    if (isReport(screen))
        return {"cmdPrint", "cmdKakunin"};
    return {};
}

// Option 2 of item 1 scores 4 on page 1 (6 - 2) but 2 on page 2. An open item has to return before
// the reversal, which would make 6 of it.
int Model::score(int page, int item, int option)
{
    if (option == 0)
        return 0;
    // Odd pages: every item reversed but item 2; even pages: only item 2 reversed.
    const bool reverse = (page % 2 == 1) ? item != 2 : item == 2;
    return reverse ? 6 - option : option;
}

// Item k of each page adds to scale k - 1, so six pages of at most 5 points give each total a
// range of 0 to 30.
Totals Model::computeTotals(const std::array<std::array<int, 7>, 6> &answers)
{
    Totals t{};
    for (int p = 1; p <= 6; ++p)
        for (int k = 1; k <= 7; ++k)
            t[k - 1] += score(p, k, answers[p - 1][k - 1]);
    return t;
}

// Totals from 11 to 24 plan nothing. The list runs from the last scale to the first because each
// report is shown over the one before: with all totals 0, frmRenmaLow comes first and frmIyokuLow
// ends in front.
std::vector<std::string> Model::planReports(const Totals &totals)
{
    std::vector<std::string> plan;
    for (int k = 6; k >= 0; --k) {
        if (totals[k] < 11)
            plan.push_back("frm" + scales[k] + "Low");
        if (totals[k] > 24)
            plan.push_back("frm" + scales[k] + "High");
    }
    return plan;
}

// Joins seven points with six lines, each drawn three times with a small sideways shift, which
// makes 18 strokes. Totals of 10 and 20 for the first two scales give a middle line from (4560,
// 1680) to (6960, 2640).
std::set<Segment> Model::profileStrokes(const Totals &totals)
{
    std::set<Segment> out;
    for (int k = 0; k < 6; ++k) {
        const int x1 = 2160 + 240 * totals[k], y1 = 1680 + 960 * k;
        const int x2 = 2160 + 240 * totals[k + 1], y2 = y1 + 960;
        for (int shift : {0, 10, -10})
            out.insert({x1 + shift, y1, x2 + shift, y2});
    }
    return out;
}

// The counters are left alone, so they add up over several runs. ended must be cleared before
// show, which does nothing while it is set.
void Model::start()
{
    stack.clear();
    screens.clear();
    totals = {};
    ended = false;
    ++runs;
    show(menu);
}

bool Model::click(const std::string &screen, const std::string &control)
{
    if (ended || screen != front())
        return false;
    const auto f = focusable(screen);
    if (std::find(f.begin(), f.end(), control) == f.end())
        return false;
    // A click gives the button the focus before it acts.
    screens[screen].focus = control;
    // The focus is stored before this call because press can unload the screen, and indexing
    // screens afterwards would create its entry anew.
    press(screen, control);
    return true;
}

std::vector<std::string> Model::readingStops(const std::string &screen)
{
    if (screen == profile)
        return {"lblIyoku",  "lblKakusin", "lblBinkan", "lblKintyou",
                "lblSinrai", "lblSekinin", "lblRenma"};
    if (isExplanation(screen) || isReport(screen))
        return {"lblHyoudai"};
    return {};
}

bool Model::key(Key key)
{
    if (ended || stack.empty())
        return false;
    const std::string screen = front();
    ScreenState &s = screens[screen];
    auto order = focusable(screen);
    const auto stops = readingStops(screen);
    const bool onStop = std::find(stops.begin(), stops.end(), s.focus) != stops.end();
    order.insert(order.end(), stops.begin(), stops.end());
    switch (key) {
    case Key::Space:
    case Key::Enter:
        // With the focus on a label or nowhere the key changes nothing, yet it still counts as
        // possible.
        if (!s.focus.empty() && !onStop)
            press(screen, s.focus);
        return true;
    case Key::Tab:
    case Key::BackTab: {
        const auto it = std::find(order.begin(), order.end(), s.focus);
        const int n = int(order.size());
        int at;
        // Without a focus, Tab enters at the first stop and BackTab at the last. Otherwise adding
        // n - 1 steps back by one: with three stops, BackTab from 0 gives (0 + 2) % 3 = 2. Every
        // screen the model shows has buttons, so n is not 0.
        if (it == order.end())
            at = key == Key::Tab ? 0 : n - 1;
        else
            at = (int(it - order.begin()) + (key == Key::Tab ? 1 : n - 1)) % n;
        s.focus = order[at];
        return true;
    }
    }
    return false;
}

// On top of the stack, and activated: the profile draws its line again.
void Model::putInFront(const std::string &screen)
{
    // Removing the name first keeps each screen in the stack at most once.
    stack.erase(std::remove(stack.begin(), stack.end(), screen), stack.end());
    stack.push_back(screen);
    if (screen == profile) {
        countHandler(profile + ".Activate");
        const auto strokes = profileStrokes(totals);
        // The totals do not change while a profile stays loaded, so drawing again adds no new
        // strokes to the set, though the handler count still rises.
        screens[profile].canvas.insert(strokes.begin(), strokes.end());
    }
}

bool Model::bringToFront(const std::string &screen)
{
    if (ended || !isLoaded(screen) || screen == front())
        return false;
    putInFront(screen);
    return true;
}

void Model::press(const std::string &screen, const std::string &control)
{
    // "optToi03(5)" stores 5 in answers[2]. No handler is counted for it.
    if (isOption(control)) {
        // Choosing an option runs no code; it replaces the item's earlier choice.
        const int item = control[7] - '0';
        const int option = control[9] - '0';
        screens[screen].answers[item - 1] = option;
        return;
    }
    countHandler(screen + "." + control + ".Click");
    runClick(screen, control);
}

// When the action came from key, control refers to the focus string inside the screen's own entry,
// so it must not be read after that screen is unloaded.
void Model::runClick(const std::string &screen, const std::string &control)
{
    if (screen == menu) {
        for (int k = 0; k < 7; ++k)
            if (control == menuButtons[k])
                return show("frm" + scales[k]);
        if (control == "cmdVelmo") {
            ++testsStarted;
            // Shown from 6 down to 1 so that page 1 ends in front.
            for (int p = 6; p >= 1; --p)
                show(pageName(p));
            // Pages still loaded from an earlier test keep their state in show, so their answers
            // are emptied here.
            for (int p = 1; p <= 6; ++p)
                screens[pageName(p)].answers = {};
            return;
        }
        if (control == "Command1") {
            unload(menu);
            for (int p = 1; p <= 6; ++p)
                unload(pageName(p));
            for (const std::string &s : scales)
                unload("frm" + s);
            return endApplication();
        }
        return;
    }
    if (const int p = pageNumber(screen)) {
        if (control == "cmdMain")
            return show(menu);
        if (control == "cmdBak")
            return show(pageName(p - 1));
        if (control == "cmdGo" && p < 6)
            return show(pageName(p + 1));
        if (control == "cmdGo") {
            std::array<std::array<int, 7>, 6> answers{};
            for (int q = 1; q <= 6; ++q)
                answers[q - 1] = screens[pageName(q)].answers;
            int openPage = 0, openItem = 0;
            // Walking backwards lets the earliest open item be written last: with page 4 item 1
            // and page 2 item 5 open, the result is page 2 item 5.
            for (int q = 6; q >= 1; --q)
                for (int k = 7; k >= 1; --k)
                    if (answers[q - 1][k - 1] == 0)
                        openPage = q, openItem = k;
            if (openPage) {
                // Read before the counter rises, because the answer depends on how many questions
                // came before: the first goes back, the second scores anyway.
                const bool anyway = nextQuestionScoresAnyway();
                ++expectedQuestions;
                if (!anyway) {
                    show(pageName(openPage));
                    // Set after show, which leaves the focus of a loaded page as it was.
                    screens[pageName(openPage)].focus = optionName(openItem, 1);
                    return;
                }
            }
            // Must come before the profile is shown, since its labels and its line are made from
            // these totals.
            totals = computeTotals(answers);
            ++testsFinished;
            // A profile still loaded from an earlier test may be refreshed or kept, as
            // the implementer likes; this program refreshes it, unloading it first.
            unload(profile);
            return show(profile);
        }
        return;
    }
    if (control == "cmdPrint") {
        // The print fails (no printer can be reached in these runs): one message,
        // the buttons come back and the focus is where it was, on 印刷.
        ++expectedMessages;
        if (isExplanation(screen))
            show(menu);
        return;
    }
    if (screen == profile && control == "cmdHoukoku") {
        const auto plan = planReports(totals);
        ++planLengths[int(plan.size())];
        // A report that is already loaded is only raised. With an empty plan, the window below the
        // profile and the pages comes to the front.
        for (const std::string &report : plan)
            show(report);
        for (int q = 1; q <= 6; ++q)
            unload(pageName(q));
        unload(profile);
        return;
    }
    if (isExplanation(screen) && control == "cmdGoBak")
        return show(menu);
    if (isReport(screen) && control == "cmdKakunin")
        return unload(screen);
}

// Every call is counted, even for a screen already in front. Only a screen that was not loaded
// gets a new state, so labels, answers and focus survive a second show.
void Model::show(const std::string &screen)
{
    if (ended)
        return;
    ++shown[screen];
    if (!isLoaded(screen)) {
        ScreenState &s = screens[screen];
        const auto order = focusable(screen);
        s.focus = order.empty() ? std::string() : order.front();
        if (screen == profile) {
            countHandler(profile + ".Load");
            for (int k = 0; k < 7; ++k)
                s.scoreLabels[k] = std::to_string(totals[k]);
        }
        if (screen == "frmIyokuLow" || screen == "frmIyokuHigh")
            countHandler(screen + ".Load");
    }
    // A screen already in front is not activated again, so the profile counts no Activate here.
    if (front() == screen)
        return;
    putInFront(screen);
}

// The window uncovered by this becomes the front one without passing through putInFront, so a
// profile uncovered this way counts no Activate.
void Model::unload(const std::string &screen)
{
    if (!isLoaded(screen))
        return;
    screens.erase(screen);
    stack.erase(std::remove(stack.begin(), stack.end(), screen), stack.end());
}

void Model::endApplication()
{
    screens.clear();
    stack.clear();
    ended = true;
}

} // namespace monkey
