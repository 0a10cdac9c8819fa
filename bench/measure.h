#pragma once

// Shared by the benchmark programs: knowing when a window has painted, letting
// the event loop catch up, and the figures they print. Settling after a step is
// the tests' own, velmo::test::settle.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace bench
{

// Watches one window; `painted` turns true, and `onFirst` runs, once its first
// paint is over. Qt paints the children after the window in the same pass, so
// that is when control is back in the event loop, not at the window's own
// paint event.
class PaintWatch : public QObject
{
  public:
    explicit PaintWatch(QWidget *window, std::function<void()> onFirst = {})
        : m_onFirst(std::move(onFirst))
    {
        window->installEventFilter(this);
    }
    bool painted = false;

  protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    painted = true;
                    if (m_onFirst)
                        m_onFirst();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::function<void()> m_onFirst;
    bool m_seen = false;
};

// Runs the loop until `done` or the time is up; false when it timed out. It
// sleeps between events rather than spinning, so that CPU time stays the
// program's own; the tick only bounds the wait.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double maximum(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// "--runs N" anywhere among the arguments; the rest are returned.
inline int runsArgument(QStringList &args, int fallback)
{
    const qsizetype at = args.indexOf(QStringLiteral("--runs"));
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const int runs = std::max(1, args.at(at + 1).toInt());
    args.remove(at, 2);
    return runs;
}

} // namespace bench
