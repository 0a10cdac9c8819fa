#pragma once

// A CUPS scheduler of our own, on a private socket with its own spool, so that a
// test may stop it, delete its printer or break its spool without touching the
// server that other suites print to. Its one queue is the default and writes
// to /dev/null.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace faults
{

class Scheduler
{
  public:
    static constexpr const char *printer = "VelmoFaults";

    Scheduler()
    {
        const QString root = m_dir.path();
        for (const char *sub : {"etc", "spool", "spool/tmp", "cache", "state", "log"})
            QDir().mkpath(root + '/' + sub);
        write(QStringLiteral("etc/cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                             "DefaultPolicy open\n<Policy open>\n  <Limit All>\n"
                             "    Order deny,allow\n  </Limit>\n</Policy>\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                  .arg(server()));
        write(QStringLiteral("etc/cups-files.conf"),
              QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                             "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                             "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                             "FileDevice Yes\nSystemGroup root\n")
                  .arg(root));
    }
    ~Scheduler() { stop(); }

    // A TCP port of our own: the printer URIs the scheduler hands out must lead
    // back to it, which a private domain socket would not.
    QString server() const { return QStringLiteral("localhost:%1").arg(m_port); }
    QString spool() const { return m_dir.path() + QStringLiteral("/spool"); }
    qint64 pid() const { return m_process.processId(); }

    bool start()
    {
        m_process.setProgram(QStringLiteral("cupsd"));
        m_process.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                                m_dir.path() + QStringLiteral("/etc/cupsd.conf"),
                                QStringLiteral("-s"),
                                m_dir.path() + QStringLiteral("/etc/cups-files.conf")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted())
            return false;
        // lpstat -r exits 0 either way; only its words tell.
        return QTest::qWaitFor(
            [this] {
                QString said;
                return admin(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &said) == 0 &&
                       said == QLatin1String("scheduler is running");
            },
            10000);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
    bool running() const { return m_process.state() == QProcess::Running; }

    bool addPrinter()
    {
        return admin(QStringLiteral("lpadmin"),
                     {QStringLiteral("-p"), QLatin1String(printer), QStringLiteral("-E"),
                      QStringLiteral("-v"), QStringLiteral("file:///dev/null")}) == 0 &&
               admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QLatin1String(printer)}) ==
                   0;
    }

    // Runs a CUPS command against this scheduler; its exit code, and what it said.
    int admin(const QString &program, QStringList args, QString *output = nullptr) const
    {
        args.prepend(server());
        args.prepend(QStringLiteral("-h"));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        p.waitForFinished(30000);
        if (output)
            *output = QString::fromLocal8Bit(p.readAll()).trimmed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

  private:
    void write(const QString &relative, const QString &text)
    {
        QFile f(m_dir.filePath(relative));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }

    QTemporaryDir m_dir{QStringLiteral("/tmp/velmo-cups-XXXXXX")};
    int m_port = 20000 + int(QCoreApplication::applicationPid() % 20000);
    QProcess m_process;
};

} // namespace faults
