// Saving what the user asked to keep: QSaveFile, and the cause of a failure in Japanese.

#include "savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velmo::ui
{
namespace
{

#ifdef Q_OS_WIN
// Win32 tells why a file could not be written by GetLastError, not errno: the
// same causes, by the errno names writeProblem reads.
void clearError()
{
    errno = 0;
    SetLastError(ERROR_SUCCESS);
}

int lastError(const QString &path)
{
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
        return QFileInfo(path).isDir() ? EISDIR : EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return EINVAL;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
        return ENOENT;
    default:
        return errno;
    }
}
#else
void clearError()
{
    errno = 0;
}

int lastError(const QString &)
{
    return errno;
}
#endif

} // namespace

QString writeProblem(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("このフォルダーには書き込む権限がありません。");
    case EROFS:
        return QStringLiteral("このフォルダーは読み取り専用で、書き込めません。");
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("ディスクに空きがありません。");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます。");
    case EINVAL:
    case EILSEQ:
        return QStringLiteral("この場所では、このファイル名は使えません。");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("保存先のフォルダーがありません。");
    case EISDIR:
        return QStringLiteral("同じ名前のフォルダーがあります。");
    case EBUSY:
        return QStringLiteral("ほかのプログラムがこのファイルを開いているため、書き込めません。");
    default:
        return QString();
    }
}

namespace
{

struct Attempt {
    bool ok = false;
    int error = 0;
    bool held = false; // another program had the file open for a moment
    QString message;
};

Attempt writeOnce(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    Attempt a;
    // The error is read right after the call that failed, before anything else runs.
    const auto failed = [&](bool committing) {
#ifdef Q_OS_WIN
        // Windows refuses to put the new file in place of one another program
        // has open as a sharing violation, or as access denied, though the
        // folder took the new file a moment before.
        const DWORD raw = GetLastError();
        a.held = raw == ERROR_SHARING_VIOLATION || raw == ERROR_LOCK_VIOLATION ||
                 (committing && raw == ERROR_ACCESS_DENIED && !QFileInfo(path).isDir() &&
                  (!QFileInfo::exists(path) || QFileInfo(path).isWritable()));
#else
        Q_UNUSED(committing);
#endif
        a.error = a.held ? EBUSY : lastError(path);
        a.message = file.errorString();
        return a;
    };
    clearError();
    if (!file.open(QIODevice::WriteOnly))
        return failed(false);
    clearError();
    if (file.write(data) != data.size())
        return failed(false);
    clearError();
    if (!file.commit())
        return failed(true);
    a.ok = true;
    return a;
}

} // namespace

std::optional<QString> saveFile(const QString &path, const QByteArray &data)
{
    Attempt a = writeOnce(path, data);
#ifdef Q_OS_WIN
    // A virus scanner, the search indexer or a folder's view opens a new file
    // as soon as it appears, and Windows then refuses to replace or rename it
    // for a moment: try again for about two seconds before saying it failed.
    for (int retry = 0; !a.ok && a.held && retry < 20; ++retry) {
        Sleep(100);
        a = writeOnce(path, data);
    }
#endif
    // Without a commit QSaveFile removes its temporary file as it goes.
    if (a.ok)
        return std::nullopt;

    QString cause = writeProblem(a.error);
    if (cause.isEmpty()) {
        // Some file systems tell a full disk only as a failed close.
        const QStorageInfo volume(QFileInfo(path).absolutePath());
        if (volume.isValid() && volume.bytesAvailable() < data.size())
            cause = writeProblem(ENOSPC);
    }
    if (cause.isEmpty())
        cause = QStringLiteral("ファイルを書き込めませんでした。\nシステムからの応答（英語）：%1")
                    .arg(a.message);
    return cause;
}

QString safeFileName(const QStringList &parts, const QString &suffix)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QStringList cleaned;
    for (const QString &part : parts) {
        QString p;
        for (const QChar c : part) {
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
                continue;
            p += refused.contains(c) || c.isSpace() ? QChar(u'_') : c;
        }
        if (!p.isEmpty())
            cleaned << p;
    }
    QString name = cleaned.join(QLatin1Char('_'));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("page");
    return name + QLatin1Char('.') + suffix;
}

} // namespace velmo::ui
