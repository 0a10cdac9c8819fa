#pragma once

// Whether heap readings taken along a soak show a leak: the heap keeps rising,
// not just once. A cache that fills late is one step; a leak is a slope that
// shows in most intervals.

#include <QList>
#include <QString>

namespace velmo::tests
{

struct Checkpoint {
    int cycle;
    long long bytes; // heap in use after that cycle
};

struct LeakVerdict {
    bool leaking = false;
    double bytesPerCycle = 0; // least-squares slope over the checkpoints
    int rises = 0;            // intervals in which the heap grew
    int intervals = 0;

    QString summary() const
    {
        return QStringLiteral("slope %1 bytes a cycle, the heap grew in %2 of %3 intervals: %4")
            .arg(bytesPerCycle, 0, 'f', 1)
            .arg(rises)
            .arg(intervals)
            .arg(leaking ? QStringLiteral("a leak") : QStringLiteral("no leak"));
    }
};

// A quarter of the smallest leak the soak must catch (100 bytes a cycle).
constexpr double leakSlope = 25;

inline LeakVerdict judgeLeak(const QList<Checkpoint> &points)
{
    LeakVerdict v;
    const qsizetype n = points.size();
    if (n < 3)
        return v;
    double meanCycle = 0, meanBytes = 0;
    for (const Checkpoint &p : points) {
        meanCycle += p.cycle;
        meanBytes += double(p.bytes);
    }
    meanCycle /= double(n);
    meanBytes /= double(n);
    double sxy = 0, sxx = 0;
    for (const Checkpoint &p : points) {
        sxy += (p.cycle - meanCycle) * (double(p.bytes) - meanBytes);
        sxx += (p.cycle - meanCycle) * (p.cycle - meanCycle);
    }
    v.bytesPerCycle = sxx > 0 ? sxy / sxx : 0;
    v.intervals = int(n - 1);
    for (qsizetype i = 1; i < n; ++i)
        v.rises += points[i].bytes > points[i - 1].bytes;
    v.leaking = v.bytesPerCycle >= leakSlope && 2 * v.rises >= v.intervals;
    return v;
}

} // namespace velmo::tests
