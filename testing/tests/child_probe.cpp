// Child program for the child-process tests. "wait": reports what it started with (limit,
// signal, environment, session), then waits for a signal. "exit <n>": writes one line to each
// stream and exits with status n.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "exit") == 0) {
        printf("out\n");
        fprintf(stderr, "err\n");
        return atoi(argv[2]);
    }
    if (argc != 2 || strcmp(argv[1], "wait") != 0) return 2;
    rlimit fsize{};
    getrlimit(RLIMIT_FSIZE, &fsize);
    struct sigaction xfsz {};
    sigaction(SIGXFSZ, nullptr, &xfsz);
    const char* value = getenv("CHILD_PROBE_VALUE");
    printf("fsize=%llu xfsz=%s value=%s session=%s\n",
           static_cast<unsigned long long>(fsize.rlim_cur),
           xfsz.sa_handler == SIG_IGN ? "ignored" : "default", value ? value : "(unset)",
           getsid(0) == getpid() ? "leader" : "member");
    fflush(stdout);
    for (;;)
        pause();
}
