// Stands in for the radio daemon: names itself "rild", says "ready", and says "continued" and
// ends once it has received SIGCONT.
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>

int main() {
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    sigprocmask(SIG_BLOCK, &cont, nullptr);
    prctl(PR_SET_NAME, "rild");
    printf("ready\n");
    fflush(stdout);
    int signal = 0;
    if (sigwait(&cont, &signal) != 0) return 1;
    printf("continued\n");
    return 0;
}
