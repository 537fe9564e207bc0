/*
 * Entry point of fwlogrelay, which passes argc and argv unchanged to runRelay and exits with its
 * status.
 */
#include "fw_log_relay.h"

int main(int argc, char** argv) {
    return wlanlog::runRelay(argc, argv);
}
