// A desktop logout as an X session manager asks for it, against the real
// program: a minimal XSMP session manager (libSM's server side) starts velmo
// under it, asks it to save itself for a shutdown, then tells it to die, and
// expects it to be gone at once. Also with a failed print's message open,
// whose modal loop must not hold the logout up.
//
//   session_logout PATH-TO-VELMO        (exit 77: skipped)

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

struct Client {
    SmsConn conn = nullptr;
    IceConn ice = nullptr;
    bool registered = false;
    bool saveDone = false;
    bool saveSucceeded = false;
    bool closed = false;
    int restartHint = -1;
};

Client client;
std::vector<IceConn> connections;

Status registerClient(SmsConn conn, SmPointer, char *previousId)
{
    char *id = SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id);
    std::free(id);
    std::free(previousId);
    client.registered = true;
    return 1;
}

void saveYourselfDone(SmsConn, SmPointer, Bool success)
{
    client.saveDone = true;
    client.saveSucceeded = success;
}

void setProperties(SmsConn, SmPointer, int count, SmProp **props)
{
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(props[i]->name, SmRestartStyleHint) == 0 && props[i]->num_vals == 1)
            client.restartHint = static_cast<unsigned char *>(props[i]->vals[0].value)[0];
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void closeConnection(SmsConn conn, SmPointer, int count, char **reasons)
{
    SmFreeReasons(count, reasons);
    client.closed = true;
    SmsCleanUp(conn);
}

void interactRequest(SmsConn conn, SmPointer, int)
{
    SmsInteract(conn);
}
void ignoreBool(SmsConn, SmPointer, Bool) {}
void ignoreSave(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void ignorePhase2(SmsConn, SmPointer) {}
void ignoreDelete(SmsConn, SmPointer, int count, char **names)
{
    // Qt deletes the empty DiscardCommand; each name is ours to free.
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}
void ignoreGet(SmsConn, SmPointer) {}

Status newClient(SmsConn conn, SmPointer, unsigned long *mask, SmsCallbacks *cb, char **failure)
{
    *failure = nullptr;
    client.conn = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    cb->register_client.callback = registerClient;
    cb->interact_request.callback = interactRequest;
    cb->interact_done.callback = ignoreBool;
    cb->save_yourself_request.callback = ignoreSave;
    cb->save_yourself_phase2_request.callback = ignorePhase2;
    cb->save_yourself_done.callback = saveYourselfDone;
    cb->close_connection.callback = closeConnection;
    cb->set_properties.callback = setProperties;
    cb->delete_properties.callback = ignoreDelete;
    cb->get_properties.callback = ignoreGet;
    return 1;
}

// No cookies: this manager listens for one client it starts itself.
Bool anyHost(char *)
{
    return True;
}

struct Manager {
    int listenCount = 0;
    IceListenObj *listeners = nullptr;

    bool start(std::string &address)
    {
        char error[256] = "";
        if (!SmsInitialize("velmo-test", "1.0", newClient, nullptr, anyHost, sizeof error, error))
            return std::fprintf(stderr, "SmsInitialize: %s\n", error), false;
        if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error))
            return std::fprintf(stderr, "IceListenForConnections: %s\n", error), false;
        for (int i = 0; i < listenCount; ++i) {
            IceSetHostBasedAuthProc(listeners[i], anyHost);
            char *id = IceGetListenConnectionString(listeners[i]);
            // The local socket only: nothing of this test is reachable from outside.
            if (std::strncmp(id, "local/", 6) == 0 && address.empty())
                address = id;
            std::free(id);
        }
        return !address.empty();
    }

    // Handles what arrives for up to `ms`, until `done` says so.
    template <typename Done> bool serve(int ms, Done done)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return false;
            // The connections polled now; one accepted below waits for the next round.
            const size_t polled = connections.size();
            std::vector<pollfd> fds;
            for (int i = 0; i < listenCount; ++i)
                fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
            for (IceConn c : connections)
                fds.push_back({IceConnectionNumber(c), POLLIN, 0});
            if (::poll(fds.data(), fds.size(), int(std::min<long long>(left, 100))) <= 0)
                continue;
            for (int i = 0; i < listenCount; ++i)
                if (fds[i].revents & POLLIN) {
                    IceAcceptStatus status;
                    if (IceConn c = IceAcceptConnection(listeners[i], &status))
                        connections.push_back(c);
                }
            for (size_t k = 0; k < polled; ++k)
                if (fds[listenCount + k].revents & (POLLIN | POLLHUP)) {
                    IceConn c = connections[k];
                    if (IceConnectionStatus(c) == IceConnectPending) {
                        IceProcessMessages(c, nullptr, nullptr);
                        continue;
                    }
                    if (IceProcessMessages(c, nullptr, nullptr) == IceProcessMessagesIOError) {
                        IceSetShutdownNegotiation(c, False);
                        IceCloseConnection(c);
                        connections.erase(connections.begin() + long(k));
                        client.closed = true;
                        break;
                    }
                }
        }
        return true;
    }
};

bool exited(pid_t pid, int &status)
{
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

int fail(const std::string &why, pid_t pid)
{
    std::fprintf(stderr, "FAIL: %s\n", why.c_str());
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return 1;
}

void key(const char *name)
{
    const std::string command = std::string("xdotool key ") + name;
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "xdotool failed: %s\n", name);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// velmo's own error output, kept aside and passed on when the logout is over,
// so that the end can tell why velmo's exit status was not 0.
struct ChildErrors {
    FILE *file = std::tmpfile();
    std::string text() const
    {
        std::string all;
        if (!file)
            return all;
        std::rewind(file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            all.append(buffer, n);
        return all;
    }
    ~ChildErrors()
    {
        if (!file)
            return;
        std::fputs(text().c_str(), stderr);
        std::fclose(file);
    }
};

// LeakSanitizer's tracer can crash at exit for reasons of its own: then no
// leak check ran, which is neither a leak nor a failure of velmo's logout.
bool onlyTheSanitizerTracerCrashed(const std::string &errors)
{
    return errors.find("LeakSanitizer has encountered a fatal error") != std::string::npos &&
           errors.find("ERROR: LeakSanitizer: detected memory leaks") == std::string::npos;
}

// One logout: velmo under the manager, optionally with a message open.
int logout(const char *velmo, bool withMessage)
{
    client = {};
    Manager manager;
    const ChildErrors errors;
    std::string address;
    if (!manager.start(address))
        return fail("the session manager could not listen", 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("SESSION_MANAGER", address.c_str(), 1);
        ::setenv("CUPS_SERVER", "/nonexistent/velmo-cups.sock", 1);
        if (errors.file)
            ::dup2(::fileno(errors.file), STDERR_FILENO);
        ::execl(velmo, velmo, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (!manager.serve(30000, [] { return client.registered; }))
        return fail("velmo never registered with the session manager", pid);
    std::printf("ok   velmo registered with the session manager at %s\n", address.c_str());
    // The menu is up once its window is; then, when asked, a failed print's message.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (withMessage) {
        key("space");     // 意欲: its explanation, the keyboard on 戻る
        key("shift+Tab"); // 印刷
        key("space");     // no print server: the message, modal
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // The menu and the message are titled ヴェルモ; the explanation is not.
        const std::string search = "xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                   " --name '^ヴェルモ$' | wc -l";
        FILE *found = ::popen(search.c_str(), "r");
        int windows = 0;
        if (!found || std::fscanf(found, "%d", &windows) != 1)
            windows = -1;
        if (found)
            ::pclose(found);
        if (windows != 2)
            return fail("no message after a failed print: " + std::to_string(windows) +
                            " windows titled ヴェルモ",
                        pid);
        std::printf("ok   a failed print's message is open\n");
    }

    SmsSaveYourself(client.conn, SmSaveBoth, True, SmInteractStyleAny, False);
    if (!manager.serve(15000, [] { return client.saveDone; }))
        return fail("velmo did not finish saving itself for the logout", pid);
    if (!client.saveSucceeded)
        return fail("velmo cancelled the logout", pid);
    std::printf("ok   velmo saved itself without holding the logout up\n");
    if (client.restartHint != SmRestartNever)
        return fail("velmo asks to be started again with the next session (restart hint " +
                        std::to_string(client.restartHint) + ")",
                    pid);
    std::printf("ok   velmo asks not to be started again with the next session\n");

    SmsDie(client.conn);
    const auto asked = Clock::now();
    manager.serve(15000, [&] { return exited(pid, status); });
    if (::kill(pid, 0) == 0 && !exited(pid, status))
        return fail("velmo was told to die and is still running", pid);
    const double after = std::chrono::duration<double>(Clock::now() - asked).count();
    if ((!WIFEXITED(status) || WEXITSTATUS(status) != 0) &&
        onlyTheSanitizerTracerCrashed(errors.text())) {
        std::fprintf(stderr,
                     "velmo ended with status %d: the sanitizer's tracer crashed at exit, "
                     "so no leak check ran\n",
                     status);
        return 1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail("velmo did not end normally: status " + std::to_string(status), 0);
    std::printf("ok   velmo ended with exit code 0, %.2f s after Die\n", after);
    for (IceConn c : connections)
        IceCloseConnection(c);
    connections.clear();
    IceFreeListenObjs(manager.listenCount, manager.listeners);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: session_logout PATH-TO-VELMO\n");
        return 2;
    }
    const char *e2e = std::getenv("VELMO_E2E");
    if (!e2e || std::strcmp(e2e, "1") != 0 || !std::getenv("DISPLAY")) {
        std::printf("SKIP: needs the X display that tools/test.sh starts (VELMO_E2E=1)\n");
        return 77;
    }
    ::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A client that goes away is what the test waits for, not a reason to exit.
    IceSetIOErrorHandler([](IceConn) {});
    for (bool withMessage : {false, true}) {
        std::printf("== logout %s ==\n", withMessage ? "with a message open" : "on the menu");
        if (const int failed = logout(argv[1], withMessage))
            return failed;
    }
    std::printf("passed\n");
    return 0;
}
