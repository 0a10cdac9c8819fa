#include "support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QTest>

namespace velmo::test
{

void settle(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::processEvents();
}

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const QStringList &knownHarmlessWarnings()
{
    static const QStringList known = {
        // The offscreen platform has no window manager to raise a window with.
        QStringLiteral("This plugin does not support raise()"),
        // Nor one to hand a window's size hints to.
        QStringLiteral("This plugin does not support propagateSizeHints()"),
    };
    return known;
}

bool isKnownHarmlessWarning(const QString &message)
{
    return knownHarmlessWarnings().contains(message);
}

void failOnUnexpectedWarnings()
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

void TestCase::init()
{
    failOnUnexpectedWarnings();
    initEach();
}

void TestCase::cleanup()
{
    failOnUnexpectedWarnings();
    cleanupEach();
}

} // namespace velmo::test
