// The desktop through Qt, and where a screen's window stands on it.

#include "desktop.h"

#include "savefile.h"
#include "screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#include <vector>
#endif

namespace velmo::ui
{

namespace
{

QRect primary(QRect (QScreen::*area)() const)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? (screen->*area)() : QRect(0, 0, 1024, 768);
}

// No scale makes a window unreadable; a desktop smaller than that gets part of it.
constexpr qreal smallestScale = 0.25;

// Whether a window is kept out of the task bar, and whether it was ever on the
// screen: the desktop's notes on a window it manages.
const char *const outOfTaskbar = "velmo.outOfTaskbar";
const char *const mappedBefore = "velmo.mappedBefore";

// Qt's file dialog keeps the folders it saw, its history and its layout in
// the user's settings (~/.config/QtProject.conf) and reads them at the next
// run. The program keeps nothing between runs, so the user's settings are
// placed where no file can be made: Qt then finds none and writes none.
void keepNoUserSettings()
{
    static const bool placed = [] {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    Q_UNUSED(placed);
}

#ifdef Q_OS_WIN
// On Windows the dialog keeps them in the registry, under a key every Qt
// program shares, which no path turns away; its destructor writes them. The
// key is put back as it was once the dialog has gone: removed where it was
// not there, its values rewritten where it was.
class RegistryKept
{
  public:
    RegistryKept()
    {
        for (int level = 0; level < 3; ++level) {
            HKEY key = nullptr;
            m_existed[level] = RegOpenKeyExW(HKEY_CURRENT_USER, s_levels[level], 0, KEY_READ,
                                             &key) == ERROR_SUCCESS;
            if (m_existed[level] && level == 2)
                readValues(key);
            if (key)
                RegCloseKey(key);
        }
    }
    ~RegistryKept()
    {
        for (int level = 0; level < 3; ++level)
            if (!m_existed[level]) {
                RegDeleteTreeW(HKEY_CURRENT_USER, s_levels[level]);
                return;
            }
        RegDeleteTreeW(HKEY_CURRENT_USER, s_levels[2]);
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, s_levels[2], 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return;
        for (const Value &v : m_values)
            RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), DWORD(v.data.size()));
        RegCloseKey(key);
    }
    RegistryKept(const RegistryKept &) = delete;
    RegistryKept &operator=(const RegistryKept &) = delete;

  private:
    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };
    void readValues(HKEY key)
    {
        DWORD count = 0, longestName = 0, longestData = 0;
        if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                             &longestName, &longestData, nullptr, nullptr) != ERROR_SUCCESS)
            return;
        for (DWORD i = 0; i < count; ++i) {
            std::wstring name(longestName + 1, L'\0');
            std::vector<BYTE> data(longestData);
            DWORD nameLength = DWORD(name.size()), dataLength = DWORD(data.size()), type = 0;
            if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(),
                              &dataLength) != ERROR_SUCCESS)
                continue;
            name.resize(nameLength);
            data.resize(dataLength);
            m_values.push_back({name, type, data});
        }
    }
    static constexpr const wchar_t *s_levels[3] = {
        L"Software\\QtProject", L"Software\\QtProject\\OrganizationDefaults",
        L"Software\\QtProject\\OrganizationDefaults\\FileDialog"};
    bool m_existed[3] = {};
    std::vector<Value> m_values;
};
#endif

// Qt's own dialog rather than the desktop's: it belongs to the screen, is
// modal for the whole program, speaks Japanese through Qt's translations and
// looks and answers the same on every desktop. Like a message, it is answered
// before its window goes.
class SaveDialog : public QFileDialog
{
  public:
    SaveDialog(QWidget *owner, const SaveOffer &offer, const QString &path,
               Desktop::Answering answering)
        : QFileDialog(owner, offer.dialogTitle), m_answering(std::move(answering))
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setNameFilter(offer.nameFilter);
        setDefaultSuffix(offer.suffix);
        const QFileInfo proposed(path);
        setDirectory(proposed.absolutePath());
        selectFile(proposed.fileName());
        setWindowModality(Qt::ApplicationModal);
    }

  protected:
    void done(int result) override
    {
        if (m_answering)
            m_answering();
        QFileDialog::done(result);
    }

  private:
    Desktop::Answering m_answering;
};

// A message is titled with the program's name, from its screen's words.
QString titleFor(QWidget *owner)
{
    const auto *screen = owner ? qobject_cast<const Screen *>(owner->window()) : nullptr;
    return screen ? screen->wording().programName : QCoreApplication::applicationName();
}

} // namespace

bool Desktop::offerToSave(QWidget *owner, const QString &text, const SaveOffer &offer,
                          const Answering &answering)
{
    QString message = text;
    QString path = QDir(documentsFolder()).filePath(offer.fileName);
    for (;;) {
        if (!tell(owner, message, offer.button, answering))
            return false;
        const std::optional<QString> chosen = chooseSaveFile(owner, offer, path, answering);
        if (!chosen)
            return false;
        path = *chosen;
        const std::optional<QString> problem = saveFile(path, offer.data);
        if (!problem)
            return true;
        message = offer.notSaved + QLatin1Char('\n') + *problem +
                  QStringLiteral("\n保存先：%1").arg(QDir::toNativeSeparators(path));
    }
}

void QtDesktop::manage(QWidget &window, bool inTaskbar)
{
    window.setProperty(outOfTaskbar, !inTaskbar);
    window.installEventFilter(this);
}

bool QtDesktop::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *window = qobject_cast<QWidget *>(watched)) {
        switch (event->type()) {
        case QEvent::Show:
            // Before the mapping: the window manager drops the state when a
            // window is withdrawn. Its native window exists by now.
            if (window->property(outOfTaskbar).toBool())
                keepOutOfTaskbar(*window);
            if (!window->property(mappedBefore).toBool() && window->windowHandle())
                window->windowHandle()->installEventFilter(this);
            break;
        case QEvent::WindowActivate:
            if (m_reports.activated)
                m_reports.activated(*window);
            break;
        default:
            break;
        }
    } else if (auto *handle = qobject_cast<QWindow *>(watched);
               handle && event->type() == QEvent::Expose && handle->isExposed()) {
        // The first exposure: the window manager has placed the window.
        handle->removeEventFilter(this);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle && !w->property(mappedBefore).toBool()) {
                w->setProperty(mappedBefore, true);
                if (m_reports.mapped)
                    m_reports.mapped(*w);
            }
    }
    return QObject::eventFilter(watched, event);
}

void QtDesktop::raise(QWidget &window)
{
    window.raise();
}

void QtDesktop::activate(QWidget &window)
{
    // Qt asks the standard way for its platform: on X11 a _NET_ACTIVE_WINDOW
    // request with the time stamp of the user's last click or key.
    window.raise();
    window.activateWindow();
}

QWidget *QtDesktop::activeWindow() const
{
    return QApplication::activeWindow();
}

bool QtDesktop::tell(QWidget *owner, const QString &text, const QString &second,
                     const Answering &answering)
{
    QMessageBox box(QMessageBox::Warning, titleFor(owner), text, QMessageBox::Ok, owner);
    QPushButton *extra =
        second.isEmpty() ? nullptr : box.addButton(second, QMessageBox::ActionRole);
    // Return, Escape and closing the message acknowledge it.
    QAbstractButton *ok = box.button(QMessageBox::Ok);
    box.setDefaultButton(qobject_cast<QPushButton *>(ok));
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, [&] {
        if (answering)
            answering();
    });
    box.exec();
    return extra && box.clickedButton() == extra;
}

bool QtDesktop::ask(QWidget *owner, const QString &text, const QString &safe, const QString &onward,
                    const Answering &answering)
{
    QMessageBox box(QMessageBox::Question, titleFor(owner), text, QMessageBox::NoButton, owner);
    QPushButton *stay = box.addButton(safe, QMessageBox::RejectRole);
    QPushButton *go = box.addButton(onward, QMessageBox::AcceptRole);
    // Return, Escape and closing the message all take the safe way.
    box.setDefaultButton(stay);
    box.setEscapeButton(stay);
    box.setWindowModality(Qt::ApplicationModal);
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, [&] {
        if (answering)
            answering();
    });
    box.exec();
    return box.clickedButton() == go;
}

std::optional<QString> QtDesktop::chooseSaveFile(QWidget *owner, const SaveOffer &offer,
                                                 const QString &proposed,
                                                 const Answering &answering)
{
    keepNoUserSettings();
#ifdef Q_OS_WIN
    const RegistryKept registry; // put back after the dialog has gone
#endif
    SaveDialog dialog(owner, offer, proposed, answering);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

QString QtDesktop::documentsFolder() const
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QRect QtDesktop::screenArea() const
{
    return primary(&QScreen::geometry);
}

QRect QtDesktop::workArea() const
{
    return primary(&QScreen::availableGeometry);
}

QMargins QtDesktop::frameMargins() const
{
    // Every window of the program has the same frame: a title bar and no
    // buttons. The window manager tells it once a window is on the screen.
    QMargins known;
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle()) {
            const QMargins m = w->windowHandle()->frameMargins();
            if (m.top() > known.top())
                known = m;
        }
    return known.top() > 0 ? known : QMargins(8, 40, 8, 8);
}

qreal fittingScale(QSizeF client, QRect workArea, QMargins frame)
{
    if (client.isEmpty())
        return 1;
    const qreal width = workArea.width() - frame.left() - frame.right();
    const qreal height = workArea.height() - frame.top() - frame.bottom();
    return std::clamp(std::min(width / client.width(), height / client.height()), smallestScale,
                      qreal(1));
}

QRect placedClient(QSize client, QRect screen, QRect workArea, QMargins frame)
{
    QRect placed(QPoint(0, 0), client);
    placed.moveCenter(screen.center());
    const QRect framed = placed.marginsAdded(frame);
    int dx = 0, dy = 0;
    if (framed.right() > workArea.right())
        dx = workArea.right() - framed.right();
    if (framed.left() + dx < workArea.left())
        dx = workArea.left() - framed.left();
    if (framed.bottom() > workArea.bottom())
        dy = workArea.bottom() - framed.bottom();
    if (framed.top() + dy < workArea.top())
        dy = workArea.top() - framed.top();
    return placed.translated(dx, dy);
}

} // namespace velmo::ui
