// Reading the compiled-in text resources, line by line.

#include "content.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <stdexcept>

namespace velmo::content
{

QString text(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing content: " + resource.toStdString());
    QString all = QString::fromUtf8(file.readAll());
    // Only the line end goes: ideographic spaces at either end are content.
    if (all.endsWith(QLatin1Char('\n')))
        all.chop(1);
    if (all.endsWith(QLatin1Char('\r')))
        all.chop(1);
    return all;
}

QStringList lines(const QString &resource)
{
    QStringList result = text(resource).split(QLatin1Char('\n'));
    for (QString &l : result)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return result;
}

QString line(const QString &resource, int index)
{
    // Screens ask for one line at a time, hundreds of them from a few files;
    // the resources are compiled in, so each file is read and split once.
    static QMutex mutex;
    static QHash<QString, QStringList> read;
    const QMutexLocker lock(&mutex);
    auto found = read.constFind(resource);
    if (found == read.constEnd())
        found = read.insert(resource, lines(resource));
    const QStringList &all = *found;
    if (index < 0 || index >= all.size())
        throw std::runtime_error("no line " + std::to_string(index) + " in " +
                                 resource.toStdString());
    return all.at(index);
}

} // namespace velmo::content
