// The dynamic symbols a staged binary defines, as `nm -D --defined-only` lists them.
#pragma once

#include <map>
#include <string>

namespace cvtest {

// Symbol name -> nm type letter ('T' code, 'D'/'B' data, ...), without version nodes and the
// sanitizer build's ODR indicators.
std::map<std::string, char> exportedSymbols(const std::string& binary);

// Path of a staged file, e.g. stagedPath("system/lib/libdevicetamarind.so").
std::string stagedPath(const std::string& relative);

} // namespace cvtest
