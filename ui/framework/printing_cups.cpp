// Printing on Linux: the page as a PDF in memory, handed to CUPS.

#include "printing.h"

#include "screen.h"

#include <QLibrary>

#include <cups/cups.h>

#include <memory>

namespace velmo::ui
{
namespace
{

// libcups and what it pulls in (TLS, Kerberos, Avahi) take about as long to
// load as Qt itself, and only printing needs them: they load on the first print.
#define VELMO_CUPS_FUNCTIONS(X)                                                                    \
    X(cupsLastErrorString)                                                                         \
    X(cupsLastError)                                                                               \
    X(cupsGetDests2)                                                                               \
    X(cupsFreeDests)                                                                               \
    X(cupsGetDest)                                                                                 \
    X(cupsGetOption)                                                                               \
    X(cupsConnectDest)                                                                             \
    X(httpClose)                                                                                   \
    X(cupsCopyDestInfo)                                                                            \
    X(cupsFreeDestInfo)                                                                            \
    X(cupsCreateDestJob)                                                                           \
    X(cupsCancelDestJob)                                                                           \
    X(cupsStartDestDocument)                                                                       \
    X(cupsWriteRequestData)                                                                        \
    X(cupsFinishDestDocument)

// Each pointer takes its type from the declaration in cups.h. decltype only names the function and
// never uses it, so the table itself makes no link-time demand for libcups. When the load fails
// every pointer stays null, and when one function is missing that one is null, so `problem` has to
// be checked before calling through the table.
struct CupsLibrary {
#define VELMO_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    VELMO_CUPS_FUNCTIONS(VELMO_CUPS_POINTER)
#undef VELMO_CUPS_POINTER
    QString problem; // empty when every function is there
};

const CupsLibrary &cups()
{
    // The first call loads the library and later calls get the same table, a failed one included:
    // a load that failed is not tried again while the program runs.
    static const CupsLibrary loaded = [] {
        CupsLibrary api;
        // Version 2 asks for libcups.so.2, the name a run-time install provides; a bare libcups.so
        // usually comes with the development package only.
        QLibrary library(QStringLiteral("cups"), 2);
        if (!library.load()) {
            api.problem = library.errorString();
            return api;
        }
// `problem` keeps the words for the first function not found. Resolving goes on after a miss, but
// later misses do not overwrite it.
#define VELMO_CUPS_RESOLVE(name)                                                                   \
    api.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name));                        \
    if (!api.name && api.problem.isEmpty())                                                        \
        api.problem = library.errorString();
        VELMO_CUPS_FUNCTIONS(VELMO_CUPS_RESOLVE)
#undef VELMO_CUPS_RESOLVE
        return api; // the library stays loaded: QLibrary unloads only when asked
    }();
    return loaded;
}

// The print system's last words, or nothing when it said none.
QString cupsText()
{
    // CUPS keeps only its latest error, so this has to be asked before another CUPS call replaces
    // it. fromUtf8 copies the words, which keeps the result valid afterwards.
    const char *text = cups().cupsLastErrorString();
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

} // namespace

namespace
{

PrintResult failure(const QString &cause, const QString &detail = QString())
{
    return printFailure(cause, detail, DetailFrom::PrintSystem);
}

// Consulted only when the printer list came back empty, to tell a server that gave no answer from
// one that simply has no printers.
bool serverUnreachable(ipp_status_t status)
{
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

// Owns the printer list. Create one only after `problem` was found empty, because the destructor
// calls through the table. A destination found by cupsGetDest points into this list and must not
// be used after it is gone.
struct Dests {
    cups_dest_t *list = nullptr;
    int count = 0;
    ~Dests() { cups().cupsFreeDests(count, list); }
};

} // namespace

// Works through library, default printer, printer state, connection and job in turn, and stops at
// the first that fails with a message naming that cause. Up to cupsCreateDestJob there is nothing
// to undo on the server; after it, failures go through `abandon`, so that no half-sent job stays
// in the queue.
PrintResult submitPdf(const QByteArray &pdf, const QString &title)
{
    const CupsLibrary &api = cups();
    if (!api.problem.isEmpty())
        return printFailure(QStringLiteral("印刷システム（CUPS）を読み込めません。"), api.problem,
                            DetailFrom::Program);
    Dests dests;
    dests.count = api.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests.list);
    const ipp_status_t listStatus = api.cupsLastError();
    // A null name asks for the default destination. With two printers and no default this is null
    // while count is 2, so the user reads that no default is set, not that the server is out of
    // reach.
    cups_dest_t *dest = api.cupsGetDest(nullptr, nullptr, dests.count, dests.list);
    if (!dest) {
        if (dests.count == 0 && serverUnreachable(listStatus))
            return failure(QStringLiteral("印刷サーバーに接続できません。"), cupsText());
        return failure(QStringLiteral("既定のプリンターが設定されていません。"));
    }
    const QString printer = QString::fromUtf8(dest->name);

    // Option values are text, so the state is compared as digits: IPP_PSTATE_STOPPED is 5, hence
    // "5" fails here and "3" (idle) passes. An option the printer does not report gives null, and
    // its check is skipped.
    const char *state = api.cupsGetOption("printer-state", dest->num_options, dest->options);
    const char *reasons =
        api.cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
    const QString reasonText = reasons ? QString::fromUtf8(reasons) : QString();
    if (state && QByteArray(state) == QByteArray::number(IPP_PSTATE_STOPPED))
        return failure(QStringLiteral("プリンター「%1」は停止しています。").arg(printer),
                       reasonText);
    const char *accepting =
        api.cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (accepting && QByteArray(accepting) == "false")
        return failure(
            QStringLiteral("プリンター「%1」は印刷ジョブを受け付けていません。").arg(printer),
            reasonText);

    // Waits up to 30000 ms for the connection. The order of declaration matters: `info` is freed
    // first, then the connection is closed, then `dests` frees the list that `dest` points into.
    std::unique_ptr<http_t, decltype(api.httpClose)> http(
        api.cupsConnectDest(dest, CUPS_DEST_FLAGS_NONE, 30000, nullptr, nullptr, 0, nullptr,
                            nullptr),
        api.httpClose);
    if (!http)
        return failure(QStringLiteral("印刷サーバーに接続できません。"), cupsText());
    std::unique_ptr<cups_dinfo_t, decltype(api.cupsFreeDestInfo)> info(
        api.cupsCopyDestInfo(http.get(), dest), api.cupsFreeDestInfo);
    if (!info)
        return failure(QStringLiteral("プリンター「%1」の情報を取得できません。").arg(printer),
                       cupsText());

    const QByteArray jobTitle = title.toUtf8();
    int jobId = 0;
    if (api.cupsCreateDestJob(http.get(), dest, info.get(), &jobId, jobTitle.constData(), 0,
                              nullptr) != IPP_STATUS_OK ||
        jobId <= 0)
        return failure(
            QStringLiteral("プリンター「%1」が印刷ジョブを受け付けませんでした。").arg(printer),
            cupsText());

    auto abandon = [&](const QString &cause) {
        // Read before cancelling, since the cancel request sets a last error of its own and would
        // hide why the sending failed.
        const QString detail = cupsText();
        api.cupsCancelDestJob(http.get(), dest, jobId);
        return failure(cause, detail);
    };
    // The final 1 marks this as the job's last document. Starting and writing succeed with
    // HTTP_STATUS_CONTINUE; only finishing brings the server's IPP answer for the data.
    if (api.cupsStartDestDocument(http.get(), dest, info.get(), jobId, jobTitle.constData(),
                                  CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE)
        return abandon(QStringLiteral("印刷データの送信を始められませんでした。"));
    if (api.cupsWriteRequestData(http.get(), pdf.constData(), size_t(pdf.size())) !=
        HTTP_STATUS_CONTINUE)
        return abandon(QStringLiteral("印刷データを送れませんでした。"));
    if (api.cupsFinishDestDocument(http.get(), dest, info.get()) != IPP_STATUS_OK)
        return abandon(QStringLiteral("印刷データが受け付けられませんでした。"));
    return {true, QString(), {}};
}

PrintResult PrintForm(Screen &screen)
{
    const QByteArray pdf = renderScreenPdf(screen);
    PrintResult result = submitPdf(pdf, screen.windowTitle());
    // The PDF goes back only on failure; after a good print `page` stays empty.
    if (!result.ok)
        result.page = pdf;
    return result;
}

} // namespace velmo::ui
