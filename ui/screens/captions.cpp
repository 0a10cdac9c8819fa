// The one pool of caption resources composed at run time.

#include "captions.h"

#include "content.h"

#include <QByteArray>

#include <set>
#include <stdexcept>

namespace velmo::screens
{

const char *keptCaption(const QString &text)
{
    // Nodes of a std::set stay put and nothing is erased, so a returned pointer remains valid for
    // the run; equal texts share one pointer.
    static std::set<QByteArray> pool;
    return pool.insert(text.toUtf8()).first->constData();
}

QString captionText(const QString &resource)
{
    const qsizetype hash = resource.lastIndexOf(QLatin1Char('#'));
    if (hash < 0)
        return content::text(resource);
    bool ok = false;
    const int index = resource.mid(hash + 1).toInt(&ok);
    if (!ok)
        throw std::logic_error("bad caption resource " + resource.toStdString());
    return content::line(resource.left(hash), index);
}

const char *resourceLine(const char *resource, int line)
{
    return keptCaption(QStringLiteral("%1#%2").arg(QString::fromUtf8(resource)).arg(line));
}

} // namespace velmo::screens
