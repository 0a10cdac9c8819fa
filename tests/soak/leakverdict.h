#pragma once

// Whether heap readings taken along a soak show a leak: the heap keeps rising,
// not just once. A cache that fills late is one step; a leak is a slope that
// shows in most intervals. The slope is the median of the slopes between every
// two readings, so that one reading taken while a cache was briefly emptied
// cannot tilt it.

#include <QList>
#include <QString>

#include <algorithm>
#include <vector>

namespace velmo::tests
{

struct Checkpoint {
    int cycle;
    long long bytes; // heap in use after that cycle
};

struct LeakVerdict {
    bool leaking = false;
    double bytesPerCycle = 0; // median slope between any two checkpoints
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
    std::vector<double> slopes;
    for (qsizetype i = 0; i < n; ++i)
        for (qsizetype j = i + 1; j < n; ++j)
            if (points[j].cycle != points[i].cycle)
                slopes.push_back(double(points[j].bytes - points[i].bytes) /
                                 double(points[j].cycle - points[i].cycle));
    if (slopes.empty())
        return v;
    const auto middle = slopes.begin() + qsizetype(slopes.size() / 2);
    std::nth_element(slopes.begin(), middle, slopes.end());
    v.bytesPerCycle = *middle;
    if (slopes.size() % 2 == 0)
        v.bytesPerCycle = (v.bytesPerCycle + *std::max_element(slopes.begin(), middle)) / 2;
    v.intervals = int(n - 1);
    for (qsizetype i = 1; i < n; ++i)
        v.rises += points[i].bytes > points[i - 1].bytes;
    v.leaking = v.bytesPerCycle >= leakSlope && 2 * v.rises >= v.intervals;
    return v;
}

} // namespace velmo::tests
