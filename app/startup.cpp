// Start-up: the command line, the Japanese locale and Qt's Japanese texts, the
// fonts, every screen, the menu, and the end a desktop logout asks for.

#include "startup.h"

#include "registry.h"
#include "screens.h"
#include "units.h"
#ifdef Q_OS_WIN
#include "windowsdesktop.h"
#else
#include "x11desktop.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTranslator>

#ifdef Q_OS_WIN
#include <QMessageBox>

#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace velmo::app
{
namespace
{

bool starting = true;
QtMessageHandler qtHandler = nullptr;
std::function<void()> beforeFailedStart;

// The display a start tried, as the user would name it.
QString triedDisplays()
{
    QStringList tried;
    if (const QString x11 = qEnvironmentVariable("DISPLAY"); !x11.isEmpty())
        tried << x11;
    if (const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY"); !wayland.isEmpty())
        tried << wayland;
    return tried.join(QStringLiteral("、"));
}

// Without a display Qt prints several lines and aborts, which may leave a core
// dump; say it once, naming the display it tried, and leave with an exit code.
void startupMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
#ifdef Q_OS_WIN
    // Windows always has its desktop: nothing to say in other words.
    const bool noDisplayToTell = false;
#else
    const bool noDisplayToTell = starting;
#endif
    if (noDisplayToTell) {
        if (type == QtFatalMsg) {
            const QString tried = triedDisplays();
            const QString line =
                tried.isEmpty()
                    ? QStringLiteral("velmo: 画面に接続できません（DISPLAY が設定されていません）。"
                                     "デスクトップから起動するか、DISPLAY を設定してください")
                    : QStringLiteral("velmo: 画面 %1 に接続できません。その画面が開いているか"
                                     "確かめるか、デスクトップから起動してください")
                          .arg(tried);
            std::fputs((line + QStringLiteral("（画面のないコンピューターでは、VNC などの"
                                              "リモートデスクトップの中で起動できます）。\n"))
                           .toUtf8()
                           .constData(),
                       stderr);
            if (beforeFailedStart)
                beforeFailedStart();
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
#ifdef Q_OS_WIN
    // Compiled into the Windows program, which has no Qt installation beside it.
    const QString folder = QStringLiteral(":/translations");
#else
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
    return translator.load(japanese(), QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
           QCoreApplication::installTranslator(&translator);
}

#ifdef Q_OS_WIN
QString boxText;
bool boxWarns = false;

// A Windows program started from the Start menu or Explorer has no console:
// what it would print is shown in a message box instead. Started from a
// console, or with its output redirected, it prints as on Linux.
void say(FILE *stream, const QString &text)
{
    const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE out = GetStdHandle(which);
    const bool redirected =
        out && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN;
    if (!redirected && AttachConsole(ATTACH_PARENT_PROCESS))
        out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    else if (!redirected)
        out = nullptr;
    if (out && out != INVALID_HANDLE_VALUE) {
        DWORD mode = 0, written = 0;
        if (GetConsoleMode(out, &mode)) {
            // A console shows UTF-16 whatever its code page.
            const QString lines = QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            WriteConsoleW(out, lines.utf16(), DWORD(lines.size()), &written, nullptr);
        } else {
            const QByteArray bytes = text.toUtf8();
            WriteFile(out, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
        }
        return;
    }
    boxText = text.trimmed();
    boxWarns = stream == stderr;
}

// Shown once the command line's QCoreApplication is gone, as a Qt message box
// in the program's own faces: Windows' own box draws in the system's message
// face, which on a Windows without Japanese fonts (and under Wine) has no
// Japanese glyph.
void showBox(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTranslator qtTexts;
    loadQtTexts(qtTexts);
    ui::installFonts();
    QMessageBox box(boxWarns ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("ヴェルモ"), boxText, QMessageBox::Ok);
    box.exec();
}
#else
void say(FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
}
#endif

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

#ifndef Q_OS_WIN
// SIGTERM, SIGINT (Ctrl+C in the terminal it was started from) and SIGHUP (that
// terminal closing) end the program as 終了 does, so that it leaves nothing
// behind. The handler only writes a byte; the event loop does the rest.
class SignalEnd : public QObject
{
  public:
    explicit SignalEnd(ui::ScreenRegistry &registry) : QObject(qApp), m_registry(registry)
    {
        if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        auto *notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char byte = 0;
            while (::read(s_pipe[0], &byte, 1) > 0) {
            }
            m_registry.endApplication();
        });
        struct sigaction action {
        };
        action.sa_handler = [](int) {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(s_pipe[1], &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(signal, &action, nullptr);
    }

  private:
    static inline int s_pipe[2] = {-1, -1};
    ui::ScreenRegistry &m_registry;
};
#endif

} // namespace

namespace
{

std::optional<int> readCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    QTranslator qtTexts;
    loadQtTexts(qtTexts);

    // Read here rather than by Qt's parser, which quotes an unknown option
    // without its dashes and splits Qt's own (-platform) into letters.
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QStringList helps{QStringLiteral("-h"), QStringLiteral("--help")};
    const QStringList versions{QStringLiteral("-v"), QStringLiteral("--version")};
    QString unknown;
    QStringList positional;
    bool optionsEnd = false, help = false, version = false;
    for (const QString &arg : args) {
        if (optionsEnd || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-"))
            positional << arg;
        else if (arg == QLatin1String("--"))
            optionsEnd = true;
        else if (helps.contains(arg))
            help = true;
        else if (versions.contains(arg))
            version = true;
        else if (unknown.isEmpty())
            unknown = arg;
    }
    const QString hint = QStringLiteral("（velmo --help で使い方を表示します）\n");
    if (help) {
        QCommandLineParser parser;
        parser.setApplicationDescription(
            QStringLiteral("ヴェルモ：競技中の気持ちの動きについての四十二問に答え、七つの尺度の"
                           "プロフィールと報告を見るテストです。\n"
#ifdef Q_OS_WIN
                           "引数なしで起動すると主メニューを開きます。"));
#else
                           "引数なしで起動すると主メニューを開きます（画面が必要です）。"
                           "詳しくは man velmo をご覧ください。"));
#endif
        parser.addOption({QStringList{QStringLiteral("h"), QStringLiteral("help")},
                          QStringLiteral("使い方を表示します。")});
        parser.addOption({QStringList{QStringLiteral("v"), QStringLiteral("version")},
                          QStringLiteral("バージョンを表示します。")});
        say(stdout, parser.helpText());
        return 0;
    }
    if (version) {
        say(stdout, QStringLiteral("velmo %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (!unknown.isEmpty()) {
        say(stderr, QStringLiteral("velmo: 「%1」は未知のオプションです。").arg(unknown) + hint);
        return 2;
    }
    if (!positional.isEmpty()) {
        say(stderr, QStringLiteral("velmo: 引数は受け付けません：%1")
                            .arg(positional.join(QLatin1Char(' '))) +
                        hint);
        return 2;
    }
    return std::nullopt; // only "--": the program starts
}

} // namespace

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    const std::optional<int> status = readCommandLine(argc, argv);
#ifdef Q_OS_WIN
    if (!boxText.isEmpty())
        showBox(argc, argv);
#endif
    return status;
}

#ifdef Q_OS_WIN
// Windows has its desktop, its own runtime folders and no session bus to
// autolaunch: nothing to prepare.
StartEnvironment::StartEnvironment() = default;
StartEnvironment::~StartEnvironment() = default;
#else
namespace
{

bool isSocket(const QString &path)
{
    struct stat info {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// A folder Qt accepts as the runtime folder: a directory of ours that only we may enter.
bool usableRuntimeFolder(const QString &path)
{
    struct stat info {
    };
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

} // namespace

StartEnvironment::StartEnvironment()
{
    // Centring, raising and activating windows, which every screen relies on,
    // are refused to Wayland clients; X11, XWayland on a Wayland desktop, allows
    // them. Wayland is the fallback only where a Wayland desktop is named, and a
    // platform the user names wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM",
                qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "xcb;wayland");

    // Qt looks into the runtime folder at every start and, without one, warns
    // and makes /tmp/runtime-$USER. The program keeps nothing there: where the
    // session names none, the user's own one from the login, or else a folder
    // for this run alone, gone when it ends.
    if (!usableRuntimeFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"))) {
        const QString login = QStringLiteral("/run/user/%1").arg(::geteuid());
        if (usableRuntimeFolder(login)) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(login));
        } else {
            m_runtime = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                        QStringLiteral("/velmo-runtime-XXXXXX"));
            if (m_runtime->isValid())
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
        }
    }
    beforeFailedStart = [this] { m_runtime.reset(); };
    // Also when Qt itself ends the process with exit(), as it does when the X
    // server goes away; the folder is empty, since nothing is kept there.
    if (m_runtime && m_runtime->isValid()) {
        static QByteArray folder;
        folder = QFile::encodeName(m_runtime->path());
        std::atexit([] { ::rmdir(folder.constData()); });
    }

    // Without a session bus, the first look for a screen reader would have one
    // autolaunched (dbus-launch): a bus that outlives the program and is noted
    // in ~/.dbus. A screen reader needs a session bus anyway, so nothing is lost.
    const QString userBus = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && !isSocket(userBus))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

StartEnvironment::~StartEnvironment()
{
    beforeFailedStart = nullptr;
}
#endif

void catchStartupMessages()
{
    qtHandler = qInstallMessageHandler(startupMessages);
}

void startupMessagesDone()
{
    starting = false;
}

std::unique_ptr<ui::Desktop> platformDesktop()
{
#ifdef Q_OS_WIN
    if (QGuiApplication::platformName() == QLatin1String("windows"))
        return std::make_unique<ui::WindowsDesktop>();
#else
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<ui::X11Desktop>();
#endif
    return std::make_unique<ui::QtDesktop>();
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
#ifndef Q_OS_WIN
    new SignalEnd(registry);
#endif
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
    if (!registry.isLoaded(homeScreen)) {
        std::fputs("velmo: 主メニューを開けませんでした。\n", stderr);
        return false;
    }
    return true;
}

} // namespace velmo::app
