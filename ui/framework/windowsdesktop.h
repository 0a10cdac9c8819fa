#pragma once

// The desktop on Windows: what Qt does, and what only Win32 tells or is asked:
// keeping a window out of the task bar (an owner that is never shown), the
// stacking order of the top-level windows, and a shutdown or logoff that is
// never held up.

#include "desktop.h"

#include <QAbstractNativeEventFilter>
#include <QWindow>

#include <memory>

namespace velmo::ui
{

class WindowsDesktop : public QtDesktop, public QAbstractNativeEventFilter
{
  public:
    WindowsDesktop();
    ~WindowsDesktop() override;

    std::optional<bool> isAbove(const QWidget &window,
                                const QList<QWidget *> &others) const override;
    void restack(const QList<QWidget *> &bottomToTop) override;

    // The session is ending: answered yes at once, and the program ends as the
    // desktop's logout ends it on Linux (Qt's quit, which the start-up turns
    // into the end of the program).
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

  protected:
    void keepOutOfTaskbar(QWidget &window) override;

  private:
    std::unique_ptr<QWindow> m_owner; // never shown
    bool m_ending = false;
};

} // namespace velmo::ui
