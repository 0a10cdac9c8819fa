// The scripted desktop: a queue of the user's answers and a model window manager.

#include "scripteddesktop.h"

#include <QEvent>
#include <QWidget>

namespace velmo::test
{

namespace
{
// Answers the program's prompts from a queue and keeps a model of window stacking and focus. Show
// and hide events put windows on the model's stack and take them off, while raises and activation
// requests reorder it. Requests wait in a list that is worked through at once or when the test
// says so, depending on the habits chosen, and each change of the active window is reported back
// to the program. The pause below moves the clock on before a user's pick or click takes effect.
constexpr qint64 userPauseMs = 1000;
} // namespace

ScriptedDesktop::ScriptedDesktop() = default;

ScriptedDesktop::~ScriptedDesktop()
{
    // While an answerer is set the queue is not read, so answers queued beside it are reported
    // here too.
    if (!m_replies.empty())
        qWarning("ScriptedDesktop: %d answers were never asked for", int(m_replies.size()));
}

QStringList ScriptedDesktop::told() const
{
    QStringList texts;
    for (const Prompt &p : prompts)
        if (!p.saveDialog)
            texts << p.text;
    return texts;
}

// --- the window manager ------------------------------------------------------

void ScriptedDesktop::manage(QWidget &window, bool)
{
    // The window joins the stack only at its next Show event, not here.
    window.installEventFilter(this);
}

bool ScriptedDesktop::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *window = qobject_cast<QWidget *>(watched); window && window->isWindow()) {
        if (event->type() == QEvent::Show)
            shownNow(window);
        else if (event->type() == QEvent::Hide)
            hiddenNow(window);
    }
    return QObject::eventFilter(watched, event);
}

void ScriptedDesktop::shownNow(QWidget *window)
{
    // Taken out before the active window's index is looked up, so a window shown twice keeps one
    // entry and the index stays right.
    m_stack.removeAll(window);
    const qsizetype below = m_active ? m_stack.indexOf(m_active) : -1;
    // Inserting at the active window's index pushes that window up one: with A, B stacked and B
    // active, a new C gives A, C, B.
    if (habits.stacksNewBelowActive && below >= 0)
        m_stack.insert(below, window);
    else
        m_stack.append(window);
    if (m_reports.mapped)
        m_reports.mapped(*window);
}

void ScriptedDesktop::hiddenNow(QWidget *window)
{
    m_stack.removeAll(window);
    m_requests.removeAll(window);
    m_raisedSinceAnswer.removeAll(window);
    if (m_active != window)
        return;
    m_active = nullptr;
    // Destroyed windows leave null entries behind; one at the bottom would be handed to
    // makeActive() as a null pointer.
    m_stack.removeAll(QPointer<QWidget>());
    // A request made before the window went is answered; otherwise the window
    // manager chooses.
    if (!m_requests.isEmpty() && !habits.answersLate && !habits.refusesRequests)
        answerRequests();
    else if (habits.fallsBackOnCovered && !m_stack.isEmpty())
        makeActive(m_stack.first());
}

void ScriptedDesktop::toTop(QWidget *window)
{
    // A window not on the screen has no entry, and raising it must not create one.
    if (!m_stack.contains(window))
        return;
    m_stack.removeAll(window);
    m_stack.append(window);
}

void ScriptedDesktop::makeActive(QWidget *window)
{
    // Set before the report, so that a handler asking for the active window sees the new one.
    // Stacking is left alone: callers that also raise call toTop() first.
    m_active = window;
    // Qt's own idea of the active window follows, for the keyboard.
    window->activateWindow();
    if (m_reports.activated)
        m_reports.activated(*window);
}

void ScriptedDesktop::raise(QWidget &window)
{
    toTop(&window);
    if (habits.echoesRaises && !m_raisedSinceAnswer.contains(&window))
        m_raisedSinceAnswer.append(&window);
}

void ScriptedDesktop::activate(QWidget &window)
{
    // The window comes to the top even when the request itself is answered late or refused.
    toTop(&window);
    m_requests.append(&window);
    if (!habits.answersLate && !habits.refusesRequests)
        answerRequests();
}

void ScriptedDesktop::answerRequests()
{
    // An answer's report may bring a new request; it waits its turn.
    if (m_answering)
        return;
    if (habits.refusesRequests) {
        m_requests.clear();
        return;
    }
    // A handler that calls activate() from a report only appends to the list; the loop below picks
    // that request up.
    m_answering = true;
    while (!m_requests.isEmpty()) {
        const QPointer<QWidget> asked = m_requests.takeFirst();
        // The window may have been hidden or destroyed while its request waited.
        if (asked && m_stack.contains(asked)) {
            toTop(asked);
            makeActive(asked);
        }
        if (m_requests.isEmpty() && habits.echoesRaises) {
            // Emptied before the echoes run, so raises made by their reports are kept for a later
            // answer. After activate(A), raise(B), raise(C), a late answer activates A, then B,
            // then C, which ends active and on top.
            const QList<QPointer<QWidget>> echoes = std::exchange(m_raisedSinceAnswer, {});
            for (const QPointer<QWidget> &w : echoes)
                if (w && m_stack.contains(w) && w != m_active) {
                    toTop(w);
                    makeActive(w);
                }
        }
    }
    m_answering = false;
}

void ScriptedDesktop::pick(QWidget &window)
{
    m_now += userPauseMs;
    toTop(&window);
    makeActive(&window);
}

void ScriptedDesktop::focusWithoutRaising(QWidget &window)
{
    m_now += userPauseMs;
    makeActive(&window);
}

std::optional<bool> ScriptedDesktop::isAbove(const QWidget &window,
                                             const QList<QWidget *> &others) const
{
    const qsizetype mine = m_stack.indexOf(const_cast<QWidget *>(&window));
    // A window off the screen is above nothing; others off the screen have index -1 and never
    // count as higher.
    if (mine < 0)
        return false;
    for (QWidget *other : others)
        if (other != &window && m_stack.indexOf(other) > mine)
            return false;
    return true;
}

void ScriptedDesktop::restack(const QList<QWidget *> &bottomToTop)
{
    // Moving each to the top in turn leaves them above all the rest, in the order given: A, B, C
    // restacked with C, A becomes B, C, A.
    for (QWidget *w : bottomToTop)
        toTop(w);
}

QList<QWidget *> ScriptedDesktop::stacking() const
{
    QList<QWidget *> windows;
    for (const QPointer<QWidget> &w : m_stack)
        if (w)
            windows << w;
    return windows;
}

QStringList ScriptedDesktop::stackingNames() const
{
    QStringList names;
    for (QWidget *w : stacking())
        names << w->objectName();
    return names;
}

QStringList ScriptedDesktop::requests() const
{
    QStringList names;
    for (const QPointer<QWidget> &w : m_requests)
        if (w)
            names << w->objectName();
    return names;
}

// --- the user ----------------------------------------------------------------

ScriptedDesktop::Scripted ScriptedDesktop::nextReply(const Prompt &prompt, bool save)
{
    // Recorded before the callback and the answer, so both can already find it in prompts.
    prompts << prompt;
    if (whilePrompting)
        whilePrompting(prompt);
    if (answerer)
        return {answerer(prompt), {}, save};
    // An answer of the wrong kind is not removed; it stays at the front for the next prompt of its
    // own kind.
    if (m_replies.empty() || m_replies.front().save != save) {
        qWarning("ScriptedDesktop: no answer for %s: %s", save ? "the save dialog" : "the message",
                 qPrintable(prompt.text));
        return {Reply::Acknowledge, {}, save};
    }
    Scripted next = m_replies.front();
    m_replies.pop_front();
    return next;
}

bool ScriptedDesktop::tell(QWidget *owner, const QString &text, const QString &second,
                           const Answering &answering)
{
    const Scripted reply = nextReply({.owner = owner, .text = text, .second = second}, false);
    if (answering)
        answering();
    // Without a second button, a queued Second counts as plain acknowledgement.
    return !second.isEmpty() && reply.reply == Reply::Second;
}

bool ScriptedDesktop::ask(QWidget *owner, const QString &text, const QString &safe,
                          const QString &onward, const Answering &answering)
{
    const Scripted reply = nextReply(
        {.owner = owner, .text = text, .second = onward, .safe = safe, .question = true}, false);
    if (answering)
        answering();
    return reply.reply == Reply::Onward;
}

std::optional<QString> ScriptedDesktop::chooseSaveFile(QWidget *owner, const ui::SaveOffer &offer,
                                                       const QString &proposed,
                                                       const Answering &answering)
{
    const Scripted reply = nextReply(
        {.owner = owner, .text = offer.dialogTitle, .saveDialog = true, .proposed = proposed},
        true);
    if (answering)
        answering();
    // An empty path means cancelled, as with saveAs() given an empty string, a missing answer, or
    // an answerer, which supplies no path.
    if (reply.path.isEmpty())
        return std::nullopt;
    return reply.path;
}

} // namespace velmo::test
