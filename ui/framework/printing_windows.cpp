// Printing on Windows: the page painted through Qt's Windows print engine onto
// the default printer, with no dialog, after the spooler says it can print.

#include "printing.h"
#include "spooler.h"

#include "screen.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>

#include <windows.h>

#include <string>
#include <vector>

namespace velmo::ui
{
namespace
{

// `name` is the part after PRINTER_STATUS_, which stateDetail puts in front.
struct StateName {
    quint32 bit;
    const char *name;
};

// Paper, toner and the like: the printer is in error until someone sees to it.
struct ErrorState {
    quint32 bit;
    const char *words;
};

constexpr quint32 workOffline = 0x400; // PRINTER_ATTRIBUTE_WORK_OFFLINE

// Serves the English detail only; the table's order is the order of the names there. A status bit
// missing here adds no name.
constexpr StateName stateNames[] = {
    {0x1, "PAUSED"},
    {0x2, "ERROR"},
    {0x4, "PENDING_DELETION"},
    {0x8, "PAPER_JAM"},
    {0x10, "PAPER_OUT"},
    {0x40, "PAPER_PROBLEM"},
    {0x80, "OFFLINE"},
    {0x800, "OUTPUT_BIN_FULL"},
    {0x1000, "NOT_AVAILABLE"},
    {0x40000, "NO_TONER"},
    {0x100000, "USER_INTERVENTION"},
    {0x200000, "OUT_OF_MEMORY"},
    {0x400000, "DOOR_OPEN"},
    {0x800000, "SERVER_UNKNOWN"},
};

// The order is a priority: spoolerProblem tells the user the first match only. Status 0x100010
// reads as out of paper, not as the vaguer call for action at the printer, which therefore stands
// last. The words are UTF-8.
constexpr ErrorState errorStates[] = {
    {0x8, "紙が詰まっています。"},
    {0x10, "用紙がありません。"},
    {0x40, "用紙に問題があります。"},
    {0x40000, "トナー（インク）がありません。"},
    {0x400000, "カバーが開いています。"},
    {0x800, "排紙トレイがいっぱいです。"},
    {0x200000, "プリンターのメモリーが足りません。"},
    {0x100000, "プリンターで操作が必要です。"},
};

// Names every listed bit that is set, not just the one the user's message is about: status 0x12
// gives "PRINTER_STATUS_ERROR, PRINTER_STATUS_PAPER_OUT". Bit 0x400 means offline in `attributes`
// only; in `status` it is not looked at.
QString stateDetail(SpoolerState state)
{
    QStringList names;
    for (const StateName &s : stateNames)
        if (state.status & s.bit)
            names << QStringLiteral("PRINTER_STATUS_%1").arg(QLatin1String(s.name));
    if (state.attributes & workOffline)
        names << QStringLiteral("PRINTER_ATTRIBUTE_WORK_OFFLINE");
    return names.join(QStringLiteral(", "));
}

// Win32's words for an error, in English where the system has them.
QString windowsError(DWORD code)
{
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and writes its address into `text`, hence
    // the cast of a pointer to a pointer; LocalFree below releases it and accepts null.
    // IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are passed. Where no
    // English text exists the length is 0 and only the number is told.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString words = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    const QString number = QStringLiteral("error %1").arg(code);
    return words.isEmpty() ? number : number + QStringLiteral(": ") + words;
}

// The name of the default printer; nothing where there is none.
std::optional<QString> defaultPrinterName(DWORD *error)
{
    DWORD size = 0;
    // The first call has no buffer and only reports the size in characters, terminating null
    // included. It fails by design, so `error` is set even when the name is found later; callers
    // read it only when nothing is returned.
    GetDefaultPrinterW(nullptr, &size);
    *error = GetLastError();
    if (size == 0)
        return std::nullopt;
    std::vector<wchar_t> name(size);
    if (!GetDefaultPrinterW(name.data(), &size)) {
        *error = GetLastError();
        return std::nullopt;
    }
    return QString::fromWCharArray(name.data());
}

// Closes the printer on every way out of spoolerState. The error code is stored before the return,
// so closing cannot disturb it.
struct PrinterHandle {
    HANDLE handle = nullptr;
    ~PrinterHandle()
    {
        if (handle)
            ClosePrinter(handle);
    }
};

// What the spooler says of the printer now; nothing when it cannot be asked.
std::optional<SpoolerState> spoolerState(const QString &printer, DWORD *error)
{
    PrinterHandle printerHandle;
    std::wstring name = printer.toStdWString();
    if (!OpenPrinterW(name.data(), &printerHandle.handle, nullptr)) {
        *error = GetLastError();
        return std::nullopt;
    }
    DWORD needed = 0;
    // Level 2 selects PRINTER_INFO_2. The block also holds the strings the structure points to, so
    // its size has to be asked for first.
    GetPrinterW(printerHandle.handle, 2, nullptr, 0, &needed);
    if (needed == 0) {
        *error = GetLastError();
        return std::nullopt;
    }
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printerHandle.handle, 2, buffer.data(), needed, &needed)) {
        *error = GetLastError();
        return std::nullopt;
    }
    const auto *info = reinterpret_cast<const PRINTER_INFO_2W *>(buffer.data());
    // Only two numbers are copied out, so nothing refers to the buffer once it is freed.
    return SpoolerState{quint32(info->Status), quint32(info->Attributes)};
}

// Qt's Windows print engine tells a failed StartDoc, EndPage or EndDoc only
// as a warning: those are caught while the page is printed.
class EngineWarnings
{
  public:
    EngineWarnings()
    {
        // A Qt message handler is a plain function without an object, so static pointers lead it
        // to the live instance. That allows one instance at a time. The list is set before the
        // handler goes in, so the handler finds it from its first message.
        s_caught = &m_caught;
        s_previous = qInstallMessageHandler(catchWarning);
    }
    ~EngineWarnings()
    {
        qInstallMessageHandler(s_previous);
        s_caught = nullptr;
    }
    // A copy would put the previous handler back a second time when destroyed.
    EngineWarnings(const EngineWarnings &) = delete;
    EngineWarnings &operator=(const EngineWarnings &) = delete;
    const QStringList &caught() const { return m_caught; }

  private:
    static void catchWarning(QtMsgType type, const QMessageLogContext &context,
                             const QString &message)
    {
        // The engine's messages are kept and not passed on; others go to the handler that was
        // there before.
        if (s_caught && message.startsWith(QLatin1String("QWin32PrintEngine")))
            *s_caught << message;
        else if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList *s_caught = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_caught;
};

} // namespace

// Tests run from the state that rules out printing altogether to the least specific, and the first
// match gives the cause. Status 0x82 is reported as offline, though the detail names both ERROR
// and OFFLINE. The bare error bit comes last, so that a known reason such as a paper jam is told
// instead.
std::optional<SpoolerProblem> spoolerProblem(const QString &printer, SpoolerState state)
{
    const QString detail = stateDetail(state);
    const QString named = QStringLiteral("プリンター「%1」").arg(printer);
    auto problem = [&](const QString &cause) {
        return std::optional<SpoolerProblem>(SpoolerProblem{named + cause, detail});
    };
    if (state.status & 0x4)
        return problem(QStringLiteral("は削除されるところです。"));
    if ((state.status & (0x80 | 0x1000 | 0x800000)) || (state.attributes & workOffline))
        return problem(QStringLiteral("はオフラインです。電源とケーブルを確かめてください。"));
    if (state.status & 0x1)
        return problem(QStringLiteral("は一時停止しています。"));
    for (const ErrorState &e : errorStates)
        if (state.status & e.bit)
            return problem(QStringLiteral("はエラーの状態です：") + QString::fromUtf8(e.words));
    if (state.status & 0x2)
        return problem(QStringLiteral("はエラーの状態です。"));
    return std::nullopt;
}

PrintResult PrintForm(Screen &screen)
{
    // Recorded before anything can fail, so the printed page and the PDF kept after a failure show
    // the same moment of the screen. The PDF is made only in `failed`.
    const ScreenPicture recorded = recordScreen(screen);
    auto failed = [&](const QString &cause, const QString &detail) {
        PrintResult result = printFailure(cause, detail, DetailFrom::PrintSystem);
        result.page = pagePdf(recorded);
        return result;
    };

    DWORD error = 0;
    const std::optional<QString> printer = defaultPrinterName(&error);
    // ERROR_FILE_NOT_FOUND is how Windows says that no default is set; the message already says
    // so, and no detail is added.
    if (!printer)
        return failed(QStringLiteral("既定のプリンターが設定されていません。"),
                      error == ERROR_FILE_NOT_FOUND ? QString() : windowsError(error));
    const std::optional<SpoolerState> state = spoolerState(*printer, &error);
    if (!state)
        return failed(QStringLiteral("プリンター「%1」の情報を取得できません。").arg(*printer),
                      windowsError(error));
    if (const std::optional<SpoolerProblem> problem = spoolerProblem(*printer, *state))
        return failed(problem->cause, problem->detail);

    const QPrinterInfo info = QPrinterInfo::printerInfo(*printer);
    if (info.isNull())
        return failed(QStringLiteral("プリンター「%1」が見つかりません。").arg(*printer),
                      QString());
    QPrinter device(info, QPrinter::HighResolution);
    device.setDocName(recorded.title);
    device.setCreator(recorded.creator);
    device.setPageLayout(pageLayoutFor(recorded.client));
    // Text goes to the printer as the outlines of its glyphs. Faces the program
    // registered for itself are private to it, and the spooler, which plays the
    // page back in a process of its own, would draw another face.
    device.setFontEmbeddingEnabled(false);
    const QString refused =
        QStringLiteral("プリンター「%1」が印刷ジョブを受け付けませんでした。").arg(*printer);
    {
        // Declared before the painter, so it is still listening if the painter is destroyed
        // without an explicit end.
        EngineWarnings warnings;
        QPainter painter;
        if (!painter.begin(&device))
            return failed(refused, warnings.caught().join(QLatin1Char('\n')));
        paintPage(painter, recorded, device.logicalDpiX());
        // Ending here, not in the destructor, closes the page and the document while warnings are
        // still caught; the check below would otherwise miss a failure at that stage.
        painter.end();
        if (!warnings.caught().isEmpty() || device.printerState() == QPrinter::Error ||
            device.printerState() == QPrinter::Aborted)
            return failed(refused, warnings.caught().join(QLatin1Char('\n')));
    }
    return {true, QString(), {}};
}

} // namespace velmo::ui
