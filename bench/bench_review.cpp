// The saved-run viewer's read of a point record file, files::readPointRecordFile: the native
// reader maps the file and the records are decoded and thinned to the point budget in place,
// against a plain read() of the whole file into memory followed by the same decode. The file
// is in the page cache for both (it was just written and read once). Also the anonymous memory
// each one adds while its points are held: the mapped read must hold no second copy of the file.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "files/review_reader.hpp"
#include "files/run_files.hpp"

namespace tervalo::bench {
namespace {

const char* const Usage = R"(bench_review: files::readPointRecordFile against read() + decode.
  --records N   records in the point record file (default 40000000; --quick 2000000)
  --budget N    point budget in millions, pointLimitNum (default 10; --quick 1)
  --reps N      repetitions of each read, ours and the baseline (default 5; --quick 1)
  --dir PATH    where the file goes (default $TMPDIR or /tmp)
  --quick       small sizes, for a smoke run
)";

constexpr double TargetMrecordsPerSecond = 300;

// A record file as a run leaves it: labels, a site's coordinates, colour bytes.
void writeRecordFile(const std::string& path, uint64_t records) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> ground(-50.0f, 50.0f), height(0.0f, 20.0f);
    std::vector<char> chunk;
    const uint64_t perChunk = 1 << 20;
    for (uint64_t done = 0; done < records; done += perChunk) {
        const uint64_t n = std::min(perChunk, records - done);
        chunk.resize(n * files::PointRecordSize);
        for (uint64_t i = 0; i < n; ++i) {
            char* r = chunk.data() + i * files::PointRecordSize;
            const uint32_t label = uint32_t((done + i) / 100);
            const float xyz[3] = {ground(rng), height(rng), ground(rng)};
            const uint32_t colour = rng();
            std::memcpy(r, &label, 4);
            std::memcpy(r + 4, xyz, 12);
            std::memcpy(r + 16, &colour, 4);
        }
        out.write(chunk.data(), std::streamsize(chunk.size()));
    }
}

// The anonymous (not file-backed) resident memory of this process, bytes.
int64_t residentAnonymousBytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("RssAnon:", 0) == 0) return std::stoll(line.substr(8)) * 1024;
    }
    return -1;
}

// The baseline: the whole file copied into memory with read(), then decoded from the copy.
// `heldBytes`, when given, gets the anonymous memory added while both the copy and the points
// are held.
files::ReviewPoints readAndDecode(const std::string& path, int budget,
                                  int64_t* heldBytes = nullptr) {
    const int64_t before = residentAnonymousBytes();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::vector<std::byte> bytes(size_t(::lseek(fd, 0, SEEK_END)));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(got));
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    files::ReviewPoints points = files::decodePointRecords(std::span(bytes).first(got), budget);
    if (heldBytes) *heldBytes = residentAnonymousBytes() - before;
    return points;
}

struct Timed {
    std::vector<double> seconds;
    int64_t extraAnonymousBytes = 0;  // largest, while the points were held
    uint64_t shown = 0;
};

template <class Read>
Timed timeReads(int reps, Read read) {
    Timed t;
    for (int r = 0; r < reps; ++r) {
        const int64_t before = residentAnonymousBytes();
        const auto start = Clock::now();
        files::ReviewPoints points = read();
        t.seconds.push_back(secondsSince(start));
        t.extraAnonymousBytes = std::max(t.extraAnonymousBytes, residentAnonymousBytes() - before);
        t.shown = points.points.size();
    }
    return t;
}

int main(int argc, char** argv) {
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    const auto records = uint64_t(opt.integer("--records", quick ? 2000000 : 40000000));
    const int budget = int(opt.integer("--budget", quick ? 1 : 10));
    const int reps = int(opt.integer("--reps", quick ? 1 : 5));
    const std::string dir = opt.text("--dir", "");
    opt.finish();

    const TempDir temp(dir);
    const std::string path = temp.path() + "/MT20240315-142501";
    writeRecordFile(path, records);
    readAndDecode(path, budget);  // into the page cache
    const double fileMb = double(records * files::PointRecordSize) / 1e6;
    std::cout << "bench_review: " << records << " records (" << fixed(fileMb, 0) << " MB), budget "
              << budget << " (step " << files::reviewStep(records, budget) << "), " << reps
              << " repetitions\n";

    const Timed ours = timeReads(reps, [&] { return files::readPointRecordFile(path, budget); });
    int64_t baseHeld = 0;
    const Timed base = timeReads(reps, [&] { return readAndDecode(path, budget, &baseHeld); });
    const double oursRate = records / median(ours.seconds) / 1e6;
    const double baseRate = records / median(base.seconds) / 1e6;
    const double pointsMb = double(ours.shown * sizeof(LivePoint)) / 1e6;
    std::cout << "  files::readPointRecordFile: median " << fixed(median(ours.seconds) * 1e3, 1)
              << " ms, " << fixed(oursRate, 1) << " M records/s, " << ours.shown
              << " points shown; anonymous memory added "
              << fixed(ours.extraAnonymousBytes / 1e6, 0) << " MB (the points take "
              << fixed(pointsMb, 0) << " MB)\n";
    std::cout << "  read() + decode: median " << fixed(median(base.seconds) * 1e3, 1) << " ms, "
              << fixed(baseRate, 1) << " M records/s; anonymous memory added "
              << fixed(baseHeld / 1e6, 0) << " MB while the file's copy is held\n";
    std::cout << "  target >= " << TargetMrecordsPerSecond << " M records/s: "
              << (quick                                 ? "not judged in a quick run"
                  : oursRate >= TargetMrecordsPerSecond ? "met"
                                                        : "MISSED")
              << "\n";
    std::cout << "figure: review_read = " << fixed(oursRate, 1)
              << " Mrecords/s (baseline read_and_decode = " << fixed(baseRate, 1)
              << " Mrecords/s, ratio " << fixed(oursRate / baseRate, 2) << ")\n";
    return 0;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) { return tervalo::bench::main(argc, argv); }
