#pragma once

#include <sched.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tervalo::bench {

// Command-line options of the form "--name value" or "--name". Every option a benchmark reads is
// listed with its default in the usage text; an option that nothing read is an error, so a typo
// does not silently run the defaults.
class Options {
public:
    Options(int argc, char** argv, std::string usage);

    bool flag(const std::string& name);
    double number(const std::string& name, double fallback);
    int64_t integer(const std::string& name, int64_t fallback);
    std::string text(const std::string& name, const std::string& fallback);
    // Exits with the usage text when an option was given that no call above asked for, or when
    // "--help" was given.
    void finish();

private:
    const std::string* value(const std::string& name);
    std::vector<std::string> args_;
    std::vector<bool> used_;
    std::string usage_;
};

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values);
// The value at fraction q (0..1) of the sorted values, nearest rank.
double percentile(std::vector<double> values, double q);
double maximum(const std::vector<double>& values);

// Pins the calling thread to one CPU; -1 picks the CPU it runs on now. Returns the CPU, or -1
// when pinning failed.
int pinToCpu(int cpu);

// Pins the calling thread to one CPU (as pinToCpu) for the object's life, then gives it back the
// CPUs it had. Threads started before it keep theirs: a PointIngest made before the pin has its
// record writer free to run on another core, as it does in the app.
class PinnedCpu {
public:
    explicit PinnedCpu(int cpu);
    ~PinnedCpu();
    PinnedCpu(const PinnedCpu&) = delete;
    PinnedCpu& operator=(const PinnedCpu&) = delete;
    int cpu() const { return cpu_; }

private:
    cpu_set_t previous_;
    bool restore_ = false;
    int cpu_ = -1;
};

// Keeps the calling thread off one CPU for the object's life (then gives it back the CPUs it
// had), so that threads it starts meanwhile inherit that: a PointIngest made under it has its
// record writer on the other CPUs. With the point thread pinned and the writer free, the
// scheduler sees the pinned CPU as the least loaded one on a busy machine and wakes the writer
// there, where it takes the point thread's time; in the app neither thread is pinned, and the
// scheduler moves one of them. -1, or a set without other CPUs: nothing changes.
class AvoidingCpu {
public:
    explicit AvoidingCpu(int cpu);
    ~AvoidingCpu();
    AvoidingCpu(const AvoidingCpu&) = delete;
    AvoidingCpu& operator=(const AvoidingCpu&) = delete;

private:
    cpu_set_t previous_;
    bool restore_ = false;
};

// A fresh directory under `parent` (empty: $TMPDIR or /tmp), removed with everything in it when
// the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& parent = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The first line of a /proc file as an integer, or -1.
int64_t readProcInteger(const std::string& path);
// Resident set size of this process in bytes.
size_t residentBytes();

// Keeps the compiler from dropping a computation whose result is otherwise unused.
template <class T>
inline void keep(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

// "12.34" style fixed formatting.
std::string fixed(double value, int decimals);

}  // namespace tervalo::bench
