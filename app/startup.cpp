// Start-up: the Japanese locale and Qt's Japanese texts, the fonts, every screen, the menu.

#include "startup.h"

#include "registry.h"
#include "screens.h"
#include "units.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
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
    }
    qtHandler(type, context, message);
}

} // namespace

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
    QApplication::setQuitOnLastWindowClosed(false);
    // Every size the build compiled in; the window manager picks.
    QIcon icon;
    for (QDirIterator it(QStringLiteral(":/icons")); it.hasNext();)
        icon.addFile(it.next());
    QApplication::setWindowIcon(icon);

    // Japanese whatever the machine's locale, which may well be C: numbers,
    // dates and every text Qt itself shows (standard buttons and the like).
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto *qtTexts = new QTranslator(qApp);
    if (qtTexts->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTexts);
    else
        std::fputs(
            "velmo: Qt's Japanese texts (qtbase_ja.qm) are missing; Qt's own texts stay English\n",
            stderr);
    ui::installFonts();

    screens::defineAll(registry);
    registry.show(homeScreen);
    return true;
}

} // namespace velmo::app
