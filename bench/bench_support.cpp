/*
 * Parses command lines, summarises timings, steers CPU affinity and reads process memory for the
 * benchmark programs. Each option read marks the arguments it consumed, so a program makes its
 * reads first and calls finish() last, which turns down whatever stayed unmarked. Bad input ends
 * the process with status 2 and the usage text. The affinity classes save the thread's CPU set
 * when built and put it back when destroyed, so nested ones must end in reverse order.
 */
#include "bench_support.hpp"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace tervalo::bench {

Options::Options(int argc, char** argv, std::string usage)
    : args_(argv + 1, argv + argc), used_(args_.size(), false), usage_(std::move(usage)) {}

// The first match wins: with "--fps 30 --fps 60" the second pair stays unmarked and finish()
// rejects it. The pointer leads into args_ and lives as long as this object.
const std::string* Options::value(const std::string& name) {
    for (size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] != name) continue;
        used_[i] = true;
        if (i + 1 >= args_.size()) {
            std::cerr << "option " << name << " needs a value\n" << usage_;
            std::exit(2);
        }
        used_[i + 1] = true;
        return &args_[i + 1];
    }
    return nullptr;
}

bool Options::flag(const std::string& name) {
    bool found = false;
    for (size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] == name) used_[i] = true, found = true;
    }
    return found;
}

double Options::number(const std::string& name, double fallback) {
    const std::string* v = value(name);
    if (!v) return fallback;
    char* end = nullptr;
    const double d = std::strtod(v->c_str(), &end);
    // strtod leaves end at the start for text without a number, and at the x for "12x"; both are
    // refused.
    if (end == v->c_str() || *end != '\0') {
        std::cerr << "option " << name << ": not a number: " << *v << "\n" << usage_;
        std::exit(2);
    }
    return d;
}

int64_t Options::integer(const std::string& name, int64_t fallback) {
    // Going through double accepts "1e6" as 1000000 and cuts 2.7 to 2; whole numbers are exact up
    // to 2^53.
    return static_cast<int64_t>(number(name, static_cast<double>(fallback)));
}

std::string Options::text(const std::string& name, const std::string& fallback) {
    const std::string* v = value(name);
    return v ? *v : fallback;
}

void Options::finish() {
    bool help = false;
    for (size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] == "--help" || args_[i] == "-h") {
            help = true;
        } else if (!used_[i]) {
            // This exits even when --help came earlier, so an unknown option wins over the help
            // text.
            std::cerr << "unknown option: " << args_[i] << "\n";
            std::cerr << usage_;
            std::exit(2);
        }
    }
    if (help) {
        std::cout << usage_;
        std::exit(0);
    }
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size());
    // Half of 5 values gives rank 2.5, index 2, then 3: the third smallest. The clamp below turns
    // q = 0 into the smallest.
    size_t index = static_cast<size_t>(rank);
    if (static_cast<double>(index) < rank) ++index;  // nearest rank rounds up
    return values[std::clamp<size_t>(index, 1, values.size()) - 1];
}

double maximum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

int pinToCpu(int cpu) {
    if (cpu < 0) cpu = sched_getcpu();
    if (cpu < 0) return -1;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0) return -1;
    return cpu;
}

PinnedCpu::PinnedCpu(int cpu) {
    CPU_ZERO(&previous_);
    // Read before pinToCpu narrows the set, or the destructor would restore the single CPU.
    restore_ = pthread_getaffinity_np(pthread_self(), sizeof previous_, &previous_) == 0;
    cpu_ = pinToCpu(cpu);
}

PinnedCpu::~PinnedCpu() {
    if (restore_) pthread_setaffinity_np(pthread_self(), sizeof previous_, &previous_);
}

AvoidingCpu::AvoidingCpu(int cpu) {
    CPU_ZERO(&previous_);
    if (cpu < 0 || pthread_getaffinity_np(pthread_self(), sizeof previous_, &previous_) != 0)
        return;
    cpu_set_t others = previous_;
    CPU_CLR(cpu, &others);
    if (CPU_COUNT(&others) == 0) return;
    restore_ = pthread_setaffinity_np(pthread_self(), sizeof others, &others) == 0;
}

AvoidingCpu::~AvoidingCpu() {
    if (restore_) pthread_setaffinity_np(pthread_self(), sizeof previous_, &previous_);
}

TempDir::TempDir(const std::string& parent) {
    std::string base = parent;
    if (base.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = base + "/tervalo-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a directory in " + base);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

int64_t readProcInteger(const std::string& path) {
    std::ifstream in(path);
    int64_t v = -1;
    // A failed parse stores 0 in v, so -1 has to be returned explicitly.
    if (!(in >> v)) return -1;
    return v;
}

size_t residentBytes() {
    std::ifstream in("/proc/self/statm");
    size_t pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

}  // namespace tervalo::bench
