/*
 * Helpers for the benchmark suite. They pick brief or full workloads from CV_BENCH_FULL, summarise
 * timing samples by percentile, and judge a Figure, meaning a measured value set against a
 * reference under a goal. A figure is printed to stdout as a pipe-separated row. When
 * CV_BENCH_FIGURES names a directory, the row is also written to a file named after the figure.
 * runBenchmarks wraps Google Benchmark's setup and run. logToMemory swaps the Android logger for
 * one that copies each message into a thread-local buffer, so logging cost is measured without
 * producing output.
 */
#include "cvtest/bench.h"

#include <benchmark/benchmark.h>

#include <android/log.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace cvtest::bench {

// Full mode is on only when CV_BENCH_FULL is exactly "1"; values such as "true" or "01" keep the
// brief mode.
bool fullMode() {
    const char* full = std::getenv("CV_BENCH_FULL");
    return full != nullptr && std::strcmp(full, "1") == 0;
}

// Reads the environment again on each call, so a change to CV_BENCH_FULL affects later calls.
int64_t scaled(int64_t full, int64_t brief) {
    return fullMode() ? full : brief;
}

// Nearest-rank percentile taken on a sorted copy, so the stored samples keep their order. Example:
// with 10 samples and p = 90 the rank is ceil(9.0) = 9, which picks the ninth smallest. With p = 0
// the rank is 0, which is clamped to 1 and picks the smallest. Empty samples give 0.
double Samples::percentile(double p) const {
    if (ns_.empty()) return 0;
    std::vector<int64_t> sorted = ns_;
    std::sort(sorted.begin(), sorted.end());
    const auto rank =
            static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return static_cast<double>(sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1]);
}

// Gives NaN for standalone AtMost figures and for a zero reference, so nothing divides by zero.
// Because every comparison with NaN is false, a ratio goal with a zero reference is never met.
double ratio(const Figure& figure) {
    if (figure.goal == Goal::AtMost || figure.reference == 0) return NAN;
    return figure.measured / figure.reference;
}

// Exactly compares measured with reference and ignores target. AddedAtMost checks the difference:
// with measured 12, reference 10 and target 2, the figure is met.
bool met(const Figure& figure) {
    switch (figure.goal) {
        case Goal::RatioAtMost:
            return ratio(figure) <= figure.target;
        case Goal::RatioAtLeast:
            return ratio(figure) >= figure.target;
        case Goal::AddedAtMost:
            return figure.measured - figure.reference <= figure.target;
        case Goal::AtMost:
            return figure.measured <= figure.target;
        case Goal::Exactly:
            return figure.measured == figure.reference;
    }
    // Reached only for a goal value outside the listed cases.
    return false;
}

namespace {

std::string number(double value, const std::string& unit) {
    if (std::isnan(value)) return "-";
    char text[64];
    // Whole counts in full, so that a figure judged exactly shows where it is off.
    const bool whole = value == std::trunc(value) && std::fabs(value) < 1e15;
    std::snprintf(text, sizeof(text), whole ? "%.0f %s" : "%.4g %s", value, unit.c_str());
    return text;
}

std::string target(const Figure& figure) {
    char text[64];
    switch (figure.goal) {
        case Goal::RatioAtMost:
            std::snprintf(text, sizeof(text), "ratio <= %g", figure.target);
            break;
        case Goal::RatioAtLeast:
            std::snprintf(text, sizeof(text), "ratio >= %g", figure.target);
            break;
        case Goal::AddedAtMost:
            std::snprintf(text, sizeof(text), "added <= %g %s", figure.target, figure.unit.c_str());
            break;
        case Goal::AtMost:
            std::snprintf(text, sizeof(text), "<= %g %s", figure.target, figure.unit.c_str());
            break;
        case Goal::Exactly:
            std::snprintf(text, sizeof(text), "= reference");
            break;
    }
    return text;
}

} // namespace

// Columns are name, measured, reference ("-" for AtMost), ratio to three decimals or "-", target
// text, and yes or NO.
std::string row(const Figure& figure) {
    const double r = ratio(figure);
    char ratioText[32] = "-";
    if (!std::isnan(r)) std::snprintf(ratioText, sizeof(ratioText), "%.3f", r);
    const bool standalone = figure.goal == Goal::AtMost;
    return figure.name + " | " + number(figure.measured, figure.unit) + " | " +
           (standalone ? "-" : number(figure.reference, figure.unit)) + " | " + ratioText + " | " +
           target(figure) + " | " + (met(figure) ? "yes" : "NO");
}

void report(const Figure& figure) {
    const std::string line = row(figure);
    // The row is printed and flushed before any file work, so it still appears on stdout if
    // writing the file throws.
    std::printf("figure: %s\n", line.c_str());
    std::fflush(stdout);
    const char* dir = std::getenv("CV_BENCH_FIGURES");
    if (dir == nullptr || *dir == '\0') return;
    // Only the last path component is created; an existing directory is accepted through EEXIST.
    if (::mkdir(dir, 0755) != 0 && errno != EEXIST)
        throw std::runtime_error(std::string("cannot create ") + dir);
    std::string file = figure.name;
    // Slashes and spaces become underscores, so "decode/frame 1" is written as "decode_frame_1"
    // directly in the directory. A later figure with the same name overwrites the file.
    std::replace_if(
            file.begin(), file.end(), [](char c) { return c == '/' || c == ' '; }, '_');
    std::ofstream out(std::string(dir) + "/" + file);
    out << line << '\n';
    if (!out.flush()) throw std::runtime_error("cannot write figure " + figure.name);
}

namespace {

// The buffer holds a priority byte followed by the text, cut to 1022 characters so both the
// priority byte and the terminating NUL fit in 1024. Being thread_local, it is never shared
// between logging threads. DoNotOptimize keeps the copy from being optimised away.
void copyToMemory(const __android_logger_data* data, const char* message) {
    thread_local char buffer[1024];
    const size_t length = std::min(std::strlen(message), sizeof(buffer) - 2);
    buffer[0] = static_cast<char>(data->priority);
    std::memcpy(buffer + 1, message, length);
    buffer[length + 1] = '\0';
    benchmark::DoNotOptimize(buffer);
}

} // namespace

void logToMemory() {
    __android_log_set_logger(copyToMemory);
}

void runBenchmarks(int argc, char** argv) {
    // Copies the argv pointers so a flag can be appended without touching argv. The `brief` string
    // stays alive until the run ends, which keeps its pointer valid inside args.
    std::vector<char*> args(argv, argv + argc);
    // One short pass per benchmark unless asked for in full.
    std::string brief = "--benchmark_min_time=0.01";
    if (!fullMode()) args.push_back(brief.data());
    // The count is passed by pointer because Initialize may remove the flags it consumed.
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace cvtest::bench
