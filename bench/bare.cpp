// The floor the start-up is measured against: what Qt Widgets alone costs for
// one window the size of our screens (9765 x 8595 twips) holding one label in
// the stand-in face of "ＭＳ Ｐ明朝". It quits after its first paint.

#include "measure.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <cmath>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication app(argc, argv);

    // IPAPMincho is the face our font table puts in for "ＭＳ Ｐ明朝".
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"));
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const auto px = [dpi](int twips) { return int(std::lround(twips * dpi / 1440)); };

    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(px(9765), px(8595));
    QLabel label(QStringLiteral("情動反応プロフィールテスト"), &window);
    QFont font(QStringLiteral("ＭＳ Ｐ明朝"));
    font.setPointSizeF(12);
    label.setFont(font);
    label.move(px(480), px(600));

    bench::PaintWatch watch(&window, [&] {
        std::printf("first_paint_ms=%.2f\n", double(sinceMain.nsecsElapsed()) / 1e6);
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    });
    window.show();
    return app.exec();
}
