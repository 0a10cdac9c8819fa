// ヴェルモ: a questionnaire on emotional reactions in competition.
//
// Data flow: the question pages hold the answers in their option buttons ->
// ComputeTotals writes the seven totals of mjBunseki -> the profile reads them ->
// PlanReports picks the band reports. Screens meet only through the registry,
// by name, and through those totals.

#include "registry.h"
#include "screens.h"
#include "units.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmo"));
    QApplication::setApplicationDisplayName(QStringLiteral("ヴェルモ"));
    QApplication::setQuitOnLastWindowClosed(false);
    velmo::ui::installFonts();

    velmo::ui::ScreenRegistry registry;
    velmo::screens::defineAll(registry);
    const QString home = QStringLiteral("frmBunseki");
    if (!registry.isDefined(home)) {
        std::fputs("velmo: the main menu is not part of this build yet\n", stderr);
        return 1;
    }
    registry.show(home);
    return app.exec();
}
