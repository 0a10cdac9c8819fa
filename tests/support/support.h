#pragma once

// Helpers every widget test needs: letting the program come to rest, and
// strings from the core's UTF-8 views.

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <string_view>

namespace velmo::test
{

// Runs what is posted, objects deleted later included, until the program rests.
inline void settle(int rounds = 1)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::processEvents();
}

inline QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace velmo::test
