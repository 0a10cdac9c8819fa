#pragma once

// A desktop for the tests, in place of the window system and of the user.
//
// The user: every prompt is answered from a queue that the test fills before
// the action (answer(), saveAs()), and kept with what it offered (prompts).
// A prompt with no answer waiting fails the test with a warning, then takes
// the safe way.
//
// The window manager: a model of the program's windows (their stacking, the
// active one, the requests for activation not yet answered) whose habits a
// test chooses, one for each that docs/window-managers.md names. By default it
// obliges: every request is answered at once, by raising and activating. The
// test plays what a user does through the window manager (pick, focus) and
// when the window manager answers (answerRequests), and the clock it reads.

#include "desktop.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>

namespace velmo::test
{

class ScriptedDesktop : public QObject, public ui::Desktop
{
  public:
    ScriptedDesktop();
    ~ScriptedDesktop() override;

    // --- where windows stand ---------------------------------------------
    QRect screen{0, 0, 1280, 1024};
    QRect work = screen;
    QMargins frame{1, 24, 1, 1};
    QRect screenArea() const override { return screen; }
    QRect workArea() const override { return work; }
    QMargins frameMargins() const override { return frame; }

    // --- the user --------------------------------------------------------
    enum class Reply {
        Acknowledge, // OK, Return or Escape on a message; the safe answer of a question
        Second,      // a message's second button
        Onward,      // a question's onward answer
    };
    void answer(Reply reply) { m_replies.push_back({reply, {}}); }
    // The next save dialog: this file (or, when empty, cancelled).
    void saveAs(const QString &path) { m_replies.push_back({Reply::Second, path, true}); }
    bool answersLeft() const { return !m_replies.empty(); }

    struct Prompt {
        QPointer<QWidget> owner;
        QString text;
        QString second; // a message's second button, or a question's onward answer
        QString safe;   // a question's safe answer
        bool question = false;
        bool saveDialog = false;
        QString proposed; // the save dialog's proposed file
    };
    QList<Prompt> prompts;
    QStringList told() const;

    // --- the window manager's habits --------------------------------------
    struct Habits {
        // openbox: requests are answered in order, but only when
        // answerRequests() says so, which may be after the user went on.
        bool answersLate = false;
        // metacity, mutter: focus-stealing prevention keeps the keyboard from
        // a window the user did not touch: a request is not answered.
        bool refusesRequests = false;
        // xfwm4: after answering the request for the front, activates, and
        // raises, every window the program raised meanwhile, in order.
        bool echoesRaises = false;
        // metacity, mutter: a new window is stacked below the active one.
        bool stacksNewBelowActive = false;
        // openbox: when the active window goes, the keyboard falls back on a
        // window of the window manager's choosing, the one stacked lowest.
        bool fallsBackOnCovered = false;
    };
    Habits habits;

    // What a user does through the window manager: a pager's or task bar's pick
    // raises and activates; a click on a covered window's border only focuses.
    // Either comes a second after what went before, as a user is slower than
    // any echo of the window manager's.
    void pick(QWidget &window);
    void focusWithoutRaising(QWidget &window);
    // The window manager answers the requests waiting, oldest first (or, where
    // it refuses them, drops them).
    void answerRequests();
    // Time passes for the front policy's clock.
    void wait(qint64 ms) { m_now += ms; }

    // What the model holds: the program's windows bottom to top, and the active one.
    QList<QWidget *> stacking() const;
    QStringList stackingNames() const;
    QStringList requests() const;
    QWidget *activeWindow() const override { return m_active; }

    // --- the port ----------------------------------------------------------
    void manage(QWidget &window, bool inTaskbar) override;
    void raise(QWidget &window) override;
    void activate(QWidget &window) override;
    std::optional<bool> isAbove(const QWidget &window,
                                const QList<QWidget *> &others) const override;
    void restack(const QList<QWidget *> &bottomToTop) override;
    qint64 clockMs() const override { return m_now; }

    bool tell(QWidget *owner, const QString &text, const QString &second,
              const Answering &answering) override;
    bool ask(QWidget *owner, const QString &text, const QString &safe, const QString &onward,
             const Answering &answering) override;
    std::optional<QString> chooseSaveFile(QWidget *owner, const ui::SaveOffer &offer,
                                          const QString &proposed,
                                          const Answering &answering) override;
    QString documentsFolder() const override { return m_documents; }
    void setDocumentsFolder(const QString &folder) { m_documents = folder; }

    // Runs while a prompt is up, before it is answered: what a user might try
    // meanwhile.
    std::function<void(const Prompt &)> whilePrompting;
    // Where no test can say beforehand what comes (the monkey), answers every
    // prompt in place of the queue.
    std::function<Reply(const Prompt &)> answerer;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    struct Scripted {
        Reply reply;
        QString path;
        bool save = false;
    };
    Scripted nextReply(const Prompt &prompt, bool save);
    void toTop(QWidget *window);
    void makeActive(QWidget *window);
    void shownNow(QWidget *window);
    void hiddenNow(QWidget *window);

    bool m_answering = false;
    std::deque<Scripted> m_replies;
    QList<QPointer<QWidget>> m_stack; // bottom to top, the program's windows on the screen
    QList<QPointer<QWidget>> m_requests;
    QList<QPointer<QWidget>> m_raisedSinceAnswer;
    QPointer<QWidget> m_active;
    qint64 m_now = 0;
    QString m_documents;
};

} // namespace velmo::test
