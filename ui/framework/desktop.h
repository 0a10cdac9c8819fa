#pragma once

// The port to the desktop: everything the program asks of the window system
// and of the user. The registry decides what should happen to its screens;
// a desktop does it, and reports back what the window system did.
//
//   QtDesktop    what any Qt platform offers: Qt's own message boxes and save
//                dialog, placement, raising and activation through Qt
//   X11Desktop   adds what only X11 tells or is asked (x11desktop.h): the task
//                bar and the stacking order
//   the tests'   ScriptedDesktop (tests/support) answers prompts from a queue
//                and replays each window manager's habits
//
// A screen's window is centred on the desktop as its design says; where the
// work area (what panels and the task bar leave free) cannot hold it with its
// frame, it is drawn at the largest scale that fits and placed wholly inside,
// title bar included.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velmo::ui
{

// What a message can offer to keep: data the user may save as a file.
struct SaveOffer {
    QString button;      // the message's second button
    QString dialogTitle; // the save dialog's title
    QString fileName;    // proposed in the user's documents folder
    QString nameFilter;  // "PDFファイル (*.pdf)"
    QString suffix;      // added when the user types a name without one
    QString notSaved;    // the first line of a message about a failed write
    QByteArray data;
};

class Desktop
{
  public:
    virtual ~Desktop() = default;

    // Where windows stand, in device-independent pixels: the screen a window
    // is centred on, the part of it panels and the task bar leave free, and
    // the frame the window manager draws around a window, title bar included.
    virtual QRect screenArea() const = 0;
    virtual QRect workArea() const = 0;
    virtual QMargins frameMargins() const = 0;

    // What the window system says of the windows the desktop manages.
    struct Reports {
        std::function<void(QWidget &)> activated; // it became the active window
        std::function<void(QWidget &)> mapped;    // it is on the screen: its first exposure
    };
    void setReports(Reports reports) { m_reports = std::move(reports); }

    // A window the program is about to show: reported on from now on and,
    // unless it belongs in the task bar, kept out of it at every mapping.
    virtual void manage(QWidget &window, bool inTaskbar) = 0;
    virtual void raise(QWidget &window) = 0;
    // Raises the window and asks for it to become the active window.
    virtual void activate(QWidget &window) = 0;
    // The window the window system has made active; none while another
    // program has the keyboard.
    virtual QWidget *activeWindow() const = 0;
    // Whether `window` stands above every one of `others`, all of them on the
    // screen; nothing where the desktop cannot tell.
    virtual std::optional<bool> isAbove(const QWidget &window,
                                        const QList<QWidget *> &others) const = 0;
    // Puts the windows on the screen back in this order, bottom to top, where
    // the window manager stacked them otherwise.
    virtual void restack(const QList<QWidget *> &bottomToTop) = 0;
    // A monotonic time in milliseconds: how soon after the program's own
    // request an activation comes tells an echo from the user's pick.
    virtual qint64 clockMs() const = 0;

    // Asking the user. Every message is application-modal over `owner`, the
    // screen that raised it; `answering` runs as the user answers, before the
    // message's window goes, so that the keyboard can go back to `owner`.
    using Answering = std::function<void()>;
    // A message; with a second button when `second` is not empty, and then true
    // when the user took it. The acknowledgement stays the default for Return
    // and Escape.
    virtual bool tell(QWidget *owner, const QString &text, const QString &second,
                      const Answering &answering) = 0;
    // A question with a safe answer (the default, also for Return and Escape)
    // and an onward one; true when the user took the onward one.
    virtual bool ask(QWidget *owner, const QString &text, const QString &safe,
                     const QString &onward, const Answering &answering) = 0;
    // The file the user chose to save `offer` into, starting at `proposed`;
    // nothing when the dialog was cancelled.
    virtual std::optional<QString> chooseSaveFile(QWidget *owner, const SaveOffer &offer,
                                                  const QString &proposed,
                                                  const Answering &answering) = 0;
    // Where a saved file is proposed: the user's documents folder, or else home.
    virtual QString documentsFolder() const = 0;

    // A message offering to save `offer.data`: the save dialog, the write all
    // or nothing, and a failed write told with the dialog offered again. True
    // when a file was written.
    bool offerToSave(QWidget *owner, const QString &text, const SaveOffer &offer,
                     const Answering &answering);

  protected:
    Reports m_reports;
};

// The desktop through Qt alone, on any platform: the primary screen, Qt's own
// message boxes and save dialog (in Japanese through Qt's translations, modal
// for the whole program, the same on every desktop, writing no settings, titled
// with the program's name from its screen's words), and the window system's
// word on activation through Qt's events.
class QtDesktop : public QObject, public Desktop
{
  public:
    QRect screenArea() const override;
    QRect workArea() const override;
    QMargins frameMargins() const override;

    void manage(QWidget &window, bool inTaskbar) override;
    void raise(QWidget &window) override;
    void activate(QWidget &window) override;
    QWidget *activeWindow() const override;
    std::optional<bool> isAbove(const QWidget &, const QList<QWidget *> &) const override
    {
        return std::nullopt;
    }
    void restack(const QList<QWidget *> &) override {}
    qint64 clockMs() const override { return m_clock.elapsed(); }

    bool tell(QWidget *owner, const QString &text, const QString &second,
              const Answering &answering) override;
    bool ask(QWidget *owner, const QString &text, const QString &safe, const QString &onward,
             const Answering &answering) override;
    std::optional<QString> chooseSaveFile(QWidget *owner, const SaveOffer &offer,
                                          const QString &proposed,
                                          const Answering &answering) override;
    QString documentsFolder() const override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Before each mapping of a window kept out of the task bar.
    virtual void keepOutOfTaskbar(QWidget &) {}

  private:
    QElapsedTimer m_clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
};

// The largest scale, at most 1, at which a client area of `client` pixels fits
// `workArea` inside its frame.
qreal fittingScale(QSizeF client, QRect workArea, QMargins frame);

// Where a client area of `client` pixels stands: centred on `screen`, then moved
// wholly inside `workArea` with its frame; where it cannot be, its title bar is.
QRect placedClient(QSize client, QRect screen, QRect workArea, QMargins frame);

} // namespace velmo::ui
