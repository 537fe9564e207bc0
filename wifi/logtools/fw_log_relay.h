// fwlogrelay: reads a log file in chunks and streams each chunk to one TCP client, which asks
// for every chunk with one byte. Messages go to standard output.
#pragma once

namespace wlanlog {

// The port argument: a decimal number, 0 for text that does not begin with one. False for a
// number outside 0..65535.
bool parsePort(const char* text, int* port);

// The program: arguments as main gets them; answers the exit status.
int runRelay(int argc, char** argv);

} // namespace wlanlog
