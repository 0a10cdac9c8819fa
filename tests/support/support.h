#pragma once

// Helpers every widget test needs: letting the program come to rest, strings
// from the core's UTF-8 views, and warnings that fail the test.

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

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

// Warnings that say nothing about the program, by their exact text.
inline const QStringList &knownHarmlessWarnings()
{
    static const QStringList known = {
        // The offscreen platform has no window manager to raise a window with.
        QStringLiteral("This plugin does not support raise()"),
        // Nor one to hand a window's size hints to.
        QStringLiteral("This plugin does not support propagateSizeHints()"),
    };
    return known;
}

inline bool isKnownHarmlessWarning(const QString &message)
{
    return knownHarmlessWarnings().contains(message);
}

// Every other warning fails the running test. Qt 6.4 forgets this when a test
// function returns, before cleanup(), so init() and cleanup() both call it. A
// warning a test provokes on purpose is expected with QTest::ignoreMessage,
// which Qt checks first. Critical messages are not covered: they fail nothing.
inline void failOnUnexpectedWarnings()
{
    static const QRegularExpression unexpected = [] {
        QStringList known;
        for (const QString &message : knownHarmlessWarnings())
            known << QRegularExpression::escape(message);
        // Any text but the whole of a known one.
        return QRegularExpression(QStringLiteral("\\A(?!(?:") + known.join(QLatin1Char('|')) +
                                  QStringLiteral(")\\z)"));
    }();
    QTest::failOnWarning(unexpected);
}

} // namespace velmo::test
