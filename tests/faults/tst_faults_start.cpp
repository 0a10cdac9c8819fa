// Starting the real program where the desktop is missing a part (no display at
// all, no Japanese fonts), and with arguments, which it answers without one.

#include "registry.h"
#include "screen.h"
#include "screens.h"
#include "scripteddesktop.h"
#include "support.h"
#include "units.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace
{

// A font configuration that knows no directory at all.
QString emptyFontConfig(const QTemporaryDir &dir)
{
    // The file lives in the caller's temporary directory, so the returned path is good only while
    // that QTemporaryDir exists. Callers keep it until their process has ended.
    const QString path = dir.filePath(QStringLiteral("fonts.conf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // With no dir element fontconfig finds no fonts, and the cache is kept in the same temporary
    // directory instead of the user's own. The text reaches the disk when f is destroyed on
    // return, before a caller starts a process that reads it.
    f.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
            "<fontconfig><cachedir>" +
            dir.filePath(QStringLiteral("cache")).toUtf8() + "</cachedir></fontconfig>\n");
    return path;
}

// Starts from the environment of the test run itself, so whatever a test must not inherit, it has
// to remove or override. Print server lookups are pointed at a socket path meant not to exist.
QProcessEnvironment baseEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("/nonexistent/cups.sock"));
    return env;
}

// Blank lines are dropped and the others kept untrimmed: "a\n\nb\n" gives two entries, so a size
// of 1 means exactly one line with text in it.
QStringList lines(const QByteArray &text)
{
    QStringList out;
    for (const QString &l : QString::fromUtf8(text).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            out << l;
    return out;
}

} // namespace

// The slots start separate processes and judge them by exit status, output and files left behind,
// so a crash there is a failed check and not the end of the test run.
class TestFaultsStart : public velmo::test::TestCase
{
    Q_OBJECT

  private slots:
    // Answered on the terminal in Japanese, without a display, in any locale;
    // the program does not start.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // Both out and err are only the expected beginning of a stream. The status decides which
        // is compared: out for 0, err for anything else.
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString usage = QStringLiteral("使い方: ");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QString();
        QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << QString();
        // The newline is part of the expected beginning, so a longer version such as "velmo 0.1.1"
        // would not match.
        QTest::newRow("--version")
            << QStringList{"--version"} << 0 << QStringLiteral("velmo 0.1\n") << QString();
        QTest::newRow("-v") << QStringList{"-v"} << 0 << QStringLiteral("velmo 0.1\n") << QString();
        // Quoted as typed, dashes and all.
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << 2 << QString()
            << QStringLiteral("velmo: 「--bogus」は未知のオプションです。");
        QTest::newRow("unknown short option")
            << QStringList{"-x"} << 2 << QString()
            << QStringLiteral("velmo: 「-x」は未知のオプションです。");
        // QApplication takes -platform out of the arguments it is given, so this row passes only
        // if the program judges its arguments without relying on what QApplication leaves.
        QTest::newRow("one of Qt's own options")
            << QStringList{"-platform", "offscreen"} << 2 << QString()
            << QStringLiteral("velmo: 「-platform」は未知のオプションです。");
        QTest::newRow("an argument") << QStringList{"results.txt"} << 2 << QString()
                                     << QStringLiteral("velmo: 引数は受け付けません：results.txt");
        QTest::newRow("help wins over an argument")
            << QStringList{"--help", "x"} << 0 << usage << QString();
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment env = baseEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANG",
                                 "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        // Must follow the loop, which removes LC_ALL as well. The C locale offers no hint of
        // Japanese or UTF-8, yet the output is decoded as UTF-8 and compared with Japanese text.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELMO_APP), args);
        // False on a timeout and also when the program could not be started at all.
        QVERIFY(app.waitForFinished(60000));
        const QString said = QString::fromUtf8(app.readAllStandardOutput());
        const QString complained = QString::fromUtf8(app.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), status);
        // An answer goes to standard output and a complaint to standard error, and the other
        // stream has to stay empty.
        if (status == 0) {
            QVERIFY2(said.startsWith(out), qPrintable(said));
            QVERIFY2(complained.isEmpty(), qPrintable(complained));
        } else {
            QVERIFY2(said.isEmpty(), qPrintable(said));
            // For "--bogus" the quoted option at the start and the hint "velmo --help" must
            // therefore share a single line.
            QCOMPARE(lines(complained.toUtf8()).size(), 1);
            QVERIFY2(complained.startsWith(err), qPrintable(complained));
            QVERIFY2(complained.contains(QStringLiteral("velmo --help")), qPrintable(complained));
        }
        // first() needs a non-empty list, so every row has to give at least one argument.
        if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
            // Every option it takes, said in Japanese.
            for (const QString &option :
                 {QStringLiteral("-h, --help"), QStringLiteral("-v, --version"),
                  QStringLiteral("オプション:"), QStringLiteral("man velmo")})
                QVERIFY2(said.contains(option), qPrintable(said));
        }
    }

    // Whichever platform is tried, with or without a runtime folder: one line
    // that names the display it tried, an exit code, and nothing left in /tmp
    // or the home folder.
    void noDisplayIsOneLineAndAnExitCode_data()
    {
        // An empty platform means QT_QPA_PLATFORM is removed, not set to an empty string. An empty
        // display likewise leaves DISPLAY unset.
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("runtimeFolder");
        QTest::addColumn<QString>("said");
        const QString unset = QStringLiteral("DISPLAY が設定されていません");
        QTest::newRow("x11") << "xcb" << QString() << true << unset;
        QTest::newRow("default") << "" << QString() << true << unset;
        QTest::newRow("no runtime folder") << "" << QString() << false << unset;
        // Relies on no X server answering on display 99 of the machine running the test.
        QTest::newRow("a display that is not there")
            << ""
            << ":99" << false << QStringLiteral("画面 :99 に接続できません");
    }
    void noDisplayIsOneLineAndAnExitCode()
    {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(bool, runtimeFolder);
        QFETCH(QString, said);
        // Declared before the process, so destroyed after it: when a check fails early, the
        // QProcess first kills a child still running, and only then are its folders deleted.
        QTemporaryDir home, tmp;
        QProcessEnvironment env = baseEnvironment();
        if (platform.isEmpty())
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        else
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // The tester's own session must not be reached, so its display variables go first, and
        // DISPLAY comes back only for a row that names one.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        if (!runtimeFolder)
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELMO_APP));
        QVERIFY(app.waitForFinished(60000));
        const QStringList err = lines(app.readAllStandardError());
        QVERIFY2(
            app.exitStatus() == QProcess::NormalExit,
            qPrintable(QStringLiteral("crashed (a core dump where allowed):\n") + err.join('\n')));
        QVERIFY(app.exitCode() != 0);
        // Has to come before the uses of err[0], since a failed check returns from the slot and an
        // empty list is never indexed.
        QVERIFY2(err.size() == 1, qPrintable(err.join('\n')));
        QVERIFY2(err[0].startsWith(QLatin1String("velmo: ")), qPrintable(err[0]));
        QVERIFY2(err[0].contains(said), qPrintable(err[0]));
        // Hidden is needed because settings and caches usually sit in dot folders, which a plain
        // listing would leave out.
        QCOMPARE(
            QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Killed by its terminal closing, Ctrl+C or a plain kill, the program ends
    // as 終了 ends it: at once, with exit status 0, leaving nothing behind.
    void terminationSignalsEndItWell_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalsEndItWell()
    {
        QFETCH(int, signal);
        QTemporaryDir home, tmp;
        QProcessEnvironment env = baseEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // With no runtime folder given, one is made under TMPDIR. Its appearance is the sign of
        // life waited for below.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELMO_APP));
        QVERIFY(app.waitForStarted());
        // Up on its menu, with its run's runtime folder made.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot),
                                 20000);
        // False here means still running after one more second. This rules out a program that
        // ended by itself and gives it time to settle before the signal.
        QVERIFY(!app.waitForFinished(1000));
        ::kill(pid_t(app.processId()), signal);
        QVERIFY(app.waitForFinished(20000));
        // QProcess reports a process killed by a signal as CrashExit, so a normal exit with 0
        // shows that the program caught the signal and ended itself.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        // The folder seen before the signal must be gone again, so ending by signal has to include
        // the clean-up.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(
            QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }

    // The real program keeps running without fonts and says why its text may look wrong.
    void missingFontsWarnAndTheProgramRuns()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = baseEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FONTCONFIG_FILE"), emptyFontConfig(dir));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELMO_APP));
        QVERIFY(app.waitForStarted());
        // Still up after its start, on its menu; it ends only through its own button.
        QVERIFY(!app.waitForFinished(8000));
        app.kill();
        // Waiting after the kill lets the rest of standard error arrive before it is read.
        app.waitForFinished();
        const QStringList err = lines(app.readAllStandardError());
        // One matching line is enough, as other warnings may be printed beside it.
        const bool warned = std::any_of(err.begin(), err.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("velmo: 日本語フォントが見つかりません"));
        });
        QVERIFY2(warned, qPrintable(QStringLiteral("standard error:\n") + err.join('\n')));
    }

    // In a child of this test without fonts: every screen is created and shown.
    void everyScreenShowsWithoutFonts()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = baseEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FONTCONFIG_FILE"), emptyFontConfig(dir));
        // Makes main take the showEverything branch. Without it the child would run this whole
        // class again, this test included, and start children without end.
        env.insert(QStringLiteral("VELMO_FAULTS_CHILD"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(300000));
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
        // The count is compared as text, with only the outer white space trimmed. A screen that
        // fails to show gives "shown 28", and adding a screen means changing the number here.
        QCOMPARE(out.trimmed(), QByteArray("shown 29"));
    }
};

// The child: all 29 screens shown once, in a process without fonts.
static int showEverything(int argc, char **argv)
{
    QApplication app(argc, argv);
    velmo::ui::installFonts();
    // Declared before the registry that is built on it, so it is destroyed after it.
    velmo::test::ScriptedDesktop desktop;
    velmo::ui::ScreenRegistry registry(desktop);
    velmo::screens::defineAll(registry);
    const QStringList names = velmo::screens::screenNames();
    int shown = 0;
    for (const QString &name : names) {
        registry.show(name);
        // Delivers the pending show and paint events before the screen is judged.
        QCoreApplication::processEvents();
        // A screen counts only if it is loaded, visible and yields a picture. The null test comes
        // first because the later ones use the pointer.
        if (registry.loaded(name) && registry.loaded(name)->isVisible() &&
            !registry.loaded(name)->grab().isNull())
            ++shown;
    }
    // The exit code is 0 whatever the count, so a missing screen is told only by this line, while
    // a crash shows in the exit status.
    std::printf("shown %d\n", shown);
    return 0;
}

int main(int argc, char **argv)
{
    // Decided before a QApplication exists, because showEverything makes its own and a process may
    // hold only one at a time.
    if (qEnvironmentVariableIsSet("VELMO_FAULTS_CHILD"))
        return showEverything(argc, argv);
    QApplication app(argc, argv);
    TestFaultsStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults_start.moc"
