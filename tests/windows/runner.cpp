// The Windows build's test runner: every enlisted test class in one executable
// (statically linked, each .exe would be some 40 MB and slow to link).
//
//   tests.exe --list              the test classes, one a line
//   tests.exe CLASS [ARGS...]     runs CLASS; ARGS are Qt Test's own
//
// Each class runs in a process of its own, as it does on Linux, and gets the
// QApplication that QTEST_MAIN would have made.

#include "enlist.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>

#include <cstdio>
#include <cstring>
#include <vector>

namespace velmo::test::runner
{
namespace
{

std::vector<Entry> &entries()
{
    static std::vector<Entry> all;
    return all;
}

// The IPA faces, which a Windows without Japanese fonts (and Wine) lacks and
// a Linux test finds installed: registered from the fonts folder beside the
// runner, as the program registers the faces it ships.
void registerFaces()
{
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
}

} // namespace

int enlist(Entry entry)
{
    entries().push_back(entry);
    return int(entries().size());
}

} // namespace velmo::test::runner

int main(int argc, char **argv)
{
    using velmo::test::runner::entries;
    if (argc < 2) {
        std::fputs("usage: tests.exe --list | CLASS [Qt Test arguments]\n", stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const auto &entry : entries())
            std::printf("%s\n", entry.name);
        return 0;
    }
    for (const auto &entry : entries()) {
        if (std::strcmp(argv[1], entry.name) != 0)
            continue;
        // Qt Test reads argv[0] as the program's name and the rest as its own.
        argv[1] = argv[0];
        int count = argc - 1;
        entry.initMain();
        QApplication app(count, argv + 1);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        velmo::test::runner::registerFaces();
        return entry.run(count, argv + 1);
    }
    std::fprintf(stderr, "tests.exe: no test class %s\n", argv[1]);
    return 2;
}
