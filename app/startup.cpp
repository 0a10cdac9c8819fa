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
    QApplication::setApplicationName(QStringLiteral("velmo"));
    QApplication::setApplicationDisplayName(QStringLiteral("ヴェルモ"));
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
    if (!registry.isDefined(homeScreen)) {
        std::fputs("velmo: the main menu is not part of this build yet\n", stderr);
        return false;
    }
    registry.show(homeScreen);
    return true;
}

} // namespace velmo::app
