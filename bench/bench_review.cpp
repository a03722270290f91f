// The saved-run viewer's read of a point record file, files::readPointRecordFile: the native
// reader maps the file and the records are decoded and thinned to the point budget in place, on
// a few threads. The baseline is what a program without our reader does: one thread reads the
// file a megabyte at a time into one buffer and decodes every step-th record of each chunk. The
// two run interleaved, repetition by repetition, on a file in the page cache (it was just
// written and read once). Also the anonymous memory each one adds while its points are held:
// the mapped read must hold no second copy of the file. --file reads a record file a run left
// (the app's own recording) instead of the random one.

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
#include "files/run_in_chunks.hpp"

namespace tervalo::bench {
namespace {

const char* const Usage = R"(bench_review: files::readPointRecordFile against a plain chunked read.
  --records N   records in the point record file (default 40000000; --quick 2000000)
  --file PATH   read this point record file (a recorded run) instead of writing one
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

// The baseline: one thread, one 1 MB buffer; each chunk read with pread() and every step-th
// record in it decoded (the same bounds test and colours as the viewer's) into the points.
// `heldBytes`, when given, gets the anonymous memory added while the points are held.
files::ReviewPoints plainChunkedRead(const std::string& path, int budget,
                                     int64_t* heldBytes = nullptr) {
    constexpr size_t ChunkRecords = (1 << 20) / files::PointRecordSize;
    const int64_t before = residentAnonymousBytes();
    files::ReviewPoints out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    out.records = files::pointRecordCount(uint64_t(::lseek(fd, 0, SEEK_END)));
    out.step = files::reviewStep(out.records, budget);
    // The same output buffer as the viewer's (huge pages where there are): the two sides differ
    // in how they read and decode, not in where the points go.
    files::PointBuffer points(size_t((out.records + out.step - 1) / out.step));
    std::vector<std::byte> chunk(ChunkRecords * files::PointRecordSize);
    uint64_t next = 0;  // the next record to take
    for (uint64_t first = 0; first < out.records; first += ChunkRecords) {
        const ssize_t got =
            ::pread(fd, chunk.data(), chunk.size(), off_t(first * files::PointRecordSize));
        if (got <= 0) break;
        const uint64_t end = first + uint64_t(got) / files::PointRecordSize;
        for (; next < end; next += out.step) {
            const std::byte* r = chunk.data() + (next - first) * files::PointRecordSize;
            float xyz[3];
            std::memcpy(xyz, r + 4, 12);
            if (!files::inReviewBounds(xyz[0], xyz[1], xyz[2])) continue;
            points.push_back({xyz[0], xyz[1], xyz[2], uint8_t(r[16]) / 255.0f,
                              uint8_t(r[17]) / 255.0f, uint8_t(r[18]) / 255.0f,
                              uint8_t(r[19]) / 255.0f});
            out.readPoint_Max = std::max(out.readPoint_Max, xyz[1]);
            out.readPoint_Min = std::min(out.readPoint_Min, xyz[1]);
        }
    }
    ::close(fd);
    out.points = std::move(points);
    if (heldBytes) *heldBytes = residentAnonymousBytes() - before;
    return out;
}

struct Timed {
    std::vector<double> seconds;
    int64_t extraAnonymousBytes = 0;  // largest, while the points were held
    uint64_t shown = 0;
};

template <class Read>
void timeRead(Timed& t, Read read) {
    const int64_t before = residentAnonymousBytes();
    const auto start = Clock::now();
    files::ReviewPoints points = read();
    t.seconds.push_back(secondsSince(start));
    t.extraAnonymousBytes = std::max(t.extraAnonymousBytes, residentAnonymousBytes() - before);
    t.shown = points.points.size();
}

int main(int argc, char** argv) {
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    auto records = uint64_t(opt.integer("--records", quick ? 2000000 : 40000000));
    const int budget = int(opt.integer("--budget", quick ? 1 : 10));
    const int reps = int(opt.integer("--reps", quick ? 1 : 5));
    const std::string dir = opt.text("--dir", "");
    const std::string file = opt.text("--file", "");
    opt.finish();

    const TempDir temp(dir);
    std::string path = file;
    if (file.empty()) {
        path = temp.path() + "/MT20240315-142501";
        writeRecordFile(path, records);
    } else {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        records = files::pointRecordCount(uint64_t(std::max<std::streamoff>(0, in.tellg())));
    }
    plainChunkedRead(path, budget);  // into the page cache
    const double fileMb = double(records * files::PointRecordSize) / 1e6;
    const uint64_t step = files::reviewStep(records, budget);
    std::cout << "bench_review: " << (file.empty() ? "random file" : file) << ", " << records
              << " records (" << fixed(fileMb, 0) << " MB), budget " << budget << " (step " << step
              << ": " << (records + step - 1) / step << " records decoded), " << reps
              << " repetitions, ours and the baseline interleaved\n";

    Timed ours, base;
    int64_t baseHeld = 0;
    for (int r = 0; r < reps; ++r) {
        timeRead(ours, [&] { return files::readPointRecordFile(path, budget); });
        timeRead(base, [&] { return plainChunkedRead(path, budget, &baseHeld); });
    }
    const size_t threads = files::workersUpTo(files::SavedRunWorkers);
    const double oursRate = records / median(ours.seconds) / 1e6;
    const double baseRate = records / median(base.seconds) / 1e6;
    const double pointsMb = double(ours.shown * sizeof(LivePoint)) / 1e6;
    // The figure counts the file's records; the work is the records decoded, one in `step`.
    const double decoded = double((records + step - 1) / step);
    std::cout << "  files::readPointRecordFile (mapped, " << threads << " threads): median "
              << fixed(median(ours.seconds) * 1e3, 1) << " ms, " << fixed(oursRate, 1)
              << " M records/s of the file (" << fixed(decoded / median(ours.seconds) / 1e6, 1)
              << " M decoded/s), " << ours.shown << " points shown; anonymous memory added "
              << fixed(ours.extraAnonymousBytes / 1e6, 0) << " MB (the points take "
              << fixed(pointsMb, 0) << " MB)\n";
    std::cout << "  plain chunked read + decode (1 thread, 1 MB pread): median "
              << fixed(median(base.seconds) * 1e3, 1) << " ms, " << fixed(baseRate, 1)
              << " M records/s; anonymous memory added " << fixed(baseHeld / 1e6, 0) << " MB\n";
    std::cout << "  target >= " << TargetMrecordsPerSecond << " M records/s: "
              << (quick                                 ? "not judged in a quick run"
                  : oursRate >= TargetMrecordsPerSecond ? "met"
                                                        : "MISSED")
              << "\n";
    std::cout << "figure: review_read " << threads << " threads = " << fixed(oursRate, 1)
              << " Mrecords/s (baseline plain_chunked_read 1 thread = " << fixed(baseRate, 1)
              << " Mrecords/s, ratio " << fixed(oursRate / baseRate, 2) << ")\n";
    return 0;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) { return tervalo::bench::main(argc, argv); }
