#pragma once

// Helpers every widget test needs: letting the program come to rest, strings
// from the core's UTF-8 views, and warnings that fail the test.

#include <QObject>
#include <QString>
#include <QStringList>

#include <string_view>

namespace velmo::test
{

// Runs what is posted, objects deleted later included, until the program rests.
void settle(int rounds = 1);

QString qs(std::string_view text);

// Warnings that say nothing about the program, by their exact text.
const QStringList &knownHarmlessWarnings();
bool isKnownHarmlessWarning(const QString &message);

// Every other warning fails the running test. Qt 6.4 forgets this when a test
// function returns, before cleanup(), so init() and cleanup() both call it. A
// warning a test provokes on purpose is expected with QTest::ignoreMessage,
// which Qt checks first. Critical messages are not covered: they fail nothing.
void failOnUnexpectedWarnings();

// A test class whose every test function, with its setup and cleanup, fails on
// an unexpected warning. init() and cleanup() are final, so that a test class
// cannot hide them with its own and lose the gate: what it does around each
// test function goes in initEach() and cleanupEach(), which run inside it.
class TestCase : public QObject
{
    Q_OBJECT

  protected:
    virtual void initEach() {}
    virtual void cleanupEach() {}

  private slots:
    virtual void init() final;
    virtual void cleanup() final;
};

} // namespace velmo::test
