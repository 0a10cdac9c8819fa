// The warning gate of the test support, seen from outside: a child run of this
// program with one test function of its own, passing or failing as the gate
// decides. A gate that let everything through would leave every test green.

#include "support.h"

#include <QProcess>
#include <QtTest>

// What the children run, one function each. What a test class does around
// each function runs inside the gate.
class Gated : public velmo::test::TestCase
{
    Q_OBJECT

  private:
    // The base's init() calls this after arming the gate, so a warning raised here counts against
    // the test function about to run.
    void initEach() override
    {
        // The hook runs before each function of the class, so the name singles out the one child
        // meant to fail here. The QByteArray makes this a comparison of text, not of pointers.
        if (QTest::currentTestFunction() == QByteArrayLiteral("warningInInit"))
            qWarning("a warning while setting up");
    }
    // Runs after the test function has returned, so it relies on cleanup() arming the gate again
    // just before the call.
    void cleanupEach() override
    {
        // Keeps the other children free of this warning, as in initEach().
        if (QTest::currentTestFunction() == QByteArrayLiteral("warningInCleanup"))
            qWarning("a warning while cleaning up");
    }

  private slots:

    // One child covers the whole list, so a text added to knownHarmlessWarnings() is tried here
    // without a new row.
    void knownWarnings()
    {
        for (const QString &message : velmo::test::knownHarmlessWarnings())
            qWarning("%s", qPrintable(message));
    }
    void otherWarning() { qWarning("QWidget::setLayout: layout already set"); }
    // Begins with a known text and goes on; the \z in the gate's pattern is what tells the two
    // apart.
    void knownWarningWithMore() { qWarning("This plugin does not support raise() of that window"); }
    void partOfKnownWarning() { qWarning("This plugin does not support"); }
    void knownWarningOnTwoLines()
    {
        // Each line alone would pass. \A and \z hold for the whole message, so the pair does not.
        qWarning("This plugin does not support raise()\nThis plugin does not support raise()");
    }
    void expectedWarning()
    {
        // Has to come before the warning, and fails the test itself if the message never arrives.
        QTest::ignoreMessage(QtWarningMsg, "provoked on purpose");
        qWarning("provoked on purpose");
    }
    // Empty because initEach() raises the warning on seeing this name; rename both together.
    void warningInInit() {}
    void warningInCleanup() {}
};

class TestSupport : public velmo::test::TestCase
{
    Q_OBJECT

  private slots:
    void gateLetsThroughOnlyKnownAndExpectedWarnings_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("passes");
        QTest::newRow("known") << "knownWarnings" << true;
        QTest::newRow("expected by the test") << "expectedWarning" << true;
        QTest::newRow("other") << "otherWarning" << false;
        QTest::newRow("known with more") << "knownWarningWithMore" << false;
        QTest::newRow("part of known") << "partOfKnownWarning" << false;
        QTest::newRow("known on two lines") << "knownWarningOnTwoLines" << false;
        QTest::newRow("in init") << "warningInInit" << false;
        QTest::newRow("in cleanup") << "warningInCleanup" << false;
    }
    void gateLetsThroughOnlyKnownAndExpectedWarnings()
    {
        QFETCH(QString, function);
        QFETCH(bool, passes);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same program again; main() sees --gated and runs Gated with the one function
        // named.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gated"), function});
        // Also false when the child could not be started.
        QVERIFY(child.waitForFinished(60000));
        const QString said = QString::fromUtf8(child.readAll());
        // Checked first, because the exit code means something only after a normal exit.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2((child.exitCode() == 0) == passes, qPrintable(said));
        // A child that stopped before testing could also exit non-zero and satisfy a failing row;
        // the totals line shows that it ran to its end.
        QVERIFY2(said.contains(QStringLiteral("Totals: ")), qPrintable(said));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--gated") == 0) {
        Gated gated;
        QStringList args = QCoreApplication::arguments();
        // Qt Test must not see the switch: {program, --gated, otherWarning} becomes {program,
        // otherWarning}, which it reads as the function to run.
        args.removeAt(1);
        return QTest::qExec(&gated, args);
    }
    TestSupport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_support.moc"
