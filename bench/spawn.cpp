// Runs one program and reports its wall time and peak resident memory, as the
// kernel counted them: "wall_ms=... maxrss_kb=... status=...".

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

// The child becomes the program and the parent waits for it, so the wall time covers fork and exec
// as well. Exits 0 only when the program itself exited with 0, 1 when it did not, and 2 when
// nothing could be measured.
int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("usage: velmo_bench_spawn PROGRAM [ARG...]\n", stderr);
        return 2;
    }
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        // Reached only when execvp failed; 127 is the shell's status for a command not found.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("wait4");
        return 2;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double ms =
        double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
    // Death by a signal is given the shell's way: SIGKILL, number 9, prints status=137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::fflush(stdout);
    std::printf("wall_ms=%.2f maxrss_kb=%ld status=%d\n", ms, usage.ru_maxrss, code);
    return code == 0 ? 0 : 1;
}
