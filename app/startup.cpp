// Start-up: the command line, the Japanese locale and Qt's Japanese texts, the
// fonts, every screen, the menu, and the end a desktop logout asks for.

#include "startup.h"

#include "registry.h"
#include "screens.h"
#include "units.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDirIterator>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace velmo::app
{
namespace
{

bool starting = true;
QtMessageHandler qtHandler = nullptr;

// Without a display Qt prints several lines and aborts, which may leave a core
// dump; say it once and leave with an exit code instead.
void startupMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (starting) {
        if (type == QtFatalMsg) {
            std::fputs("velmo: 画面に接続できません。デスクトップから起動するか、DISPLAY "
                       "を設定してください"
                       "（画面のない機械では bash tools/run.sh が VNC で開きます）。\n",
                       stderr);
            std::_Exit(1);
        }
        if (context.category && QByteArray(context.category).startsWith("qt.qpa."))
            return;
        // The Wayland fallback finding no compositor either: the line above says it.
        if (message.startsWith(QLatin1String("Failed to create wl_display")))
            return;
    }
    qtHandler(type, context, message);
}

const QLocale &japanese()
{
    static const QLocale locale(QLocale::Japanese, QLocale::Japan);
    return locale;
}

// Japanese whatever the machine's locale, which may well be C: numbers,
// dates and every text Qt itself shows (standard buttons and the like).
bool loadQtTexts(QTranslator &translator)
{
    QLocale::setDefault(japanese());
    return translator.load(japanese(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
           QCoreApplication::installTranslator(&translator);
}

void say(FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
}

// The session manager's request to end (a desktop logout or shutdown) reaches
// the program as Qt's quit, which first asks every window to close; the
// screens refuse outside closes, which would keep the program running and hold
// the logout up. Nothing needs saving: the request ends the program at once.
class SessionEnd : public QObject
{
  public:
    explicit SessionEnd(ui::ScreenRegistry &registry) : QObject(qApp), m_registry(registry)
    {
        qApp->installEventFilter(this);
        // Nothing to restore either: the next session does not start it again.
        auto noRestart = [](QSessionManager &manager) {
            manager.setRestartHint(QSessionManager::RestartNever);
        };
        connect(qApp, &QGuiApplication::commitDataRequest, this, noRestart);
        connect(qApp, &QGuiApplication::saveStateRequest, this, noRestart);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit) {
            m_registry.endApplication();
            return true;
        }
        return false;
    }

  private:
    ui::ScreenRegistry &m_registry;
};

} // namespace

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    QTranslator qtTexts;
    loadQtTexts(qtTexts);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("ヴェルモ：競技中の気持ちの動きについての４２問に答え、七つの尺度の"
                       "プロフィールと報告を見る検査です。\n"
                       "引数なしで起動すると主メニューを開きます（画面が必要です）。"
                       "詳しくは man velmo をご覧ください。"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("この使い方を表示します。"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("版（バージョン）を表示します。"));
    parser.addOption(help);
    parser.addOption(version);
    const QString hint = QStringLiteral("（velmo --help で使い方を表示します）\n");
    if (!parser.parse(QCoreApplication::arguments())) {
        say(stderr, QStringLiteral("velmo: ") + parser.errorText() + hint);
        return 2;
    }
    if (parser.isSet(help)) {
        say(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        say(stdout, QStringLiteral("velmo %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        say(stderr, QStringLiteral("velmo: 引数は取りません：%1")
                            .arg(parser.positionalArguments().join(QLatin1Char(' '))) +
                        hint);
        return 2;
    }
    return std::nullopt; // only "--": the program starts
}

void choosePlatform()
{
    // Centring, raising and activating windows, which every screen relies on,
    // are refused to Wayland clients; X11, XWayland on a Wayland desktop, allows
    // them. Wayland remains the fallback, and a platform the user names wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

void catchStartupMessages()
{
    qtHandler = qInstallMessageHandler(startupMessages);
}

void startupMessagesDone()
{
    starting = false;
}

bool start(ui::ScreenRegistry &registry)
{
    // No display name: the toolkit would append it to every window title. The
    // desktop entry and WM_CLASS name the program for menus and task bars.
    QApplication::setApplicationName(QStringLiteral("velmo"));
    QApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    // A Wayland compositor matches the windows to the desktop entry by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("jp.velmo.velmo"));
    QApplication::setQuitOnLastWindowClosed(false);
    new SessionEnd(registry);
    // Every size the build compiled in; the window manager picks.
    QIcon icon;
    for (QDirIterator it(QStringLiteral(":/icons")); it.hasNext();)
        icon.addFile(it.next());
    QApplication::setWindowIcon(icon);

    if (!loadQtTexts(*new QTranslator(qApp)))
        std::fputs(
            "velmo: Qt's Japanese texts (qtbase_ja.qm) are missing; Qt's own texts stay English\n",
            stderr);
    ui::installFonts();

    screens::defineAll(registry);
    registry.show(homeScreen);
    return true;
}

} // namespace velmo::app
