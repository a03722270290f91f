// The run exporter on a point record file in the page cache, to PLY, LAS 1.2 and LAS 1.4, against
// a plain copy of the same file (std::filesystem::copy_file, which the kernel does in place).
// Every export and copy goes to a fresh file in the same folder and is removed after it is timed,
// so that the page cache holds the input and the writes never wait on the disk. The exports do
// not sync to the storage here (the CLI does); that wait is the disk's, not the exporter's.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "files/run_export.hpp"
#include "files/run_files.hpp"

namespace tervalo::bench {
namespace {

namespace fs = std::filesystem;

const char* const Usage =
    R"(bench_export: the run exporter against a plain copy of the point record file.
  --records N  point records in the run (default 40000000; --quick 1000000)
  --reps N     timed runs of each export and of the copy, the median kept (default 5;
               --quick 3)
  --threads N  converting threads of the exporter (default: its own choice)
  --dir DIR    folder for the run and the exports (default: $TMPDIR or /tmp)
  --quick      small sizes, for a smoke run
)";

// A walk through rooms: coordinates within a few hundred metres, colours and intensity varied.
void writeRun(const std::string& path, uint64_t records) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    constexpr uint64_t PerChunk = 1 << 16;
    std::vector<std::byte> chunk(PerChunk * files::PointRecordSize);
    for (uint64_t first = 0; first < records; first += PerChunk) {
        const uint64_t n = std::min(PerChunk, records - first);
        for (uint64_t i = 0; i < n; ++i) {
            const uint64_t k = first + i;
            const float xyz[3] = {static_cast<float>(k % 40000) * 0.01f,
                                  static_cast<float>(k % 300) * 0.01f,
                                  static_cast<float>(k / 40000) * 0.01f - 200.0f};
            const uint32_t label = static_cast<uint32_t>(k / 4000);
            const uint8_t colour[4] = {uint8_t(k), uint8_t(k >> 3), uint8_t(k >> 7),
                                       uint8_t(k >> 11)};
            std::byte* r = chunk.data() + i * files::PointRecordSize;
            std::memcpy(r, &label, 4);
            std::memcpy(r + 4, xyz, 12);
            std::memcpy(r + 16, colour, 4);
        }
        const size_t bytes = n * files::PointRecordSize;
        if (::write(fd, chunk.data(), bytes) != static_cast<ssize_t>(bytes)) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
    }
    // Clean pages: the timed runs then only read the input from the cache.
    ::fsync(fd);
    ::close(fd);
}

struct Timing {
    double seconds = 0;  // median
    uint64_t outBytes = 0;
};

template <class Run>
Timing timed(int reps, const std::string& out, Run run) {
    std::vector<double> seconds;
    Timing t;
    for (int i = 0; i < reps; ++i) {
        const Clock::time_point start = Clock::now();
        run();
        seconds.push_back(secondsSince(start));
        t.outBytes = fs::file_size(out);
        fs::remove(out);
    }
    t.seconds = median(seconds);
    return t;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) {
    using namespace tervalo;
    using namespace tervalo::bench;
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    const uint64_t records = opt.integer("--records", quick ? 1000000 : 40000000);
    const int reps = static_cast<int>(opt.integer("--reps", quick ? 3 : 5));
    const unsigned threads = static_cast<unsigned>(opt.integer("--threads", 0));
    const std::string dir = opt.text("--dir", "");
    opt.finish();

    TempDir temp(dir);
    const std::string data = temp.path();
    fs::create_directories(data + "/record");
    const std::string run = "bench_MT20240315-142501";
    files::ExportRequest base;
    if (auto error = files::exportRequestFor(data, run, files::ExportFormat::Ply, 2, "",
                                             files::PathExport::None, base)) {
        std::cerr << *error << "\n";
        return 1;
    }
    std::cout << "writing a run of " << records << " point records ("
              << records * files::PointRecordSize / 1e6 << " MB) in " << data << "\n";
    writeRun(base.pointFile, records);

    const std::string copyOut = data + "/copy";
    // One untimed copy reads the input into the page cache, whatever happened to it since.
    fs::copy_file(base.pointFile, copyOut);
    fs::remove(copyOut);
    const Timing copy = timed(reps, copyOut, [&] { fs::copy_file(base.pointFile, copyOut); });
    const double copyRate = records / copy.seconds / 1e6;
    std::cout << "plain copy: median " << fixed(copy.seconds * 1000, 1) << " ms, "
              << fixed(copy.outBytes / copy.seconds / 1e9, 2) << " GB/s written\n";

    struct Case {
        const char* name;
        files::ExportFormat format;
        int minor;
        const char* file;
        bool georeferenced = false;  // into a UTM zone: the projection and transform added
    };
    // Georeference: a fit of the kind a survey gives, 30 degrees about the vertical into UTM.
    files::ExportGeoreference georef;
    georef.rotation = {0.8660254, -0.5, 0, 0.5, 0.8660254, 0, 0, 0, 1};
    georef.translation = {385962.527, 5206255.957, 540.0};
    georef.epsg = 32632;
    georef.crsName = "WGS 84 / UTM zone 32N";
    georef.wkt = "PROJCS[\"WGS 84 / UTM zone 32N\"]";
    georef.report = "{}";
    double las14Rate = 0;
    int status = 0;
    std::vector<std::string> figures;
    for (const Case& c :
         {Case{"export_ply", files::ExportFormat::Ply, 2, "/out.ply"},
          Case{"export_las12", files::ExportFormat::Las, 2, "/out12.las"},
          Case{"export_las14", files::ExportFormat::Las, 4, "/out14.las"},
          Case{"export_las14_georef", files::ExportFormat::Las, 4, "/out14g.las", true}}) {
        files::ExportRequest r = base;
        r.format = c.format;
        r.lasMinorVersion = c.minor;
        r.outFile = data + c.file;
        r.appVersion = "bench";
        r.syncToStorage = false;
        r.threads = threads;
        if (c.georeferenced) r.georeference = georef;
        uint64_t exported = 0;
        const Timing t = timed(reps, r.outFile, [&] {
            const files::ExportResult result = files::exportRun(r);
            if (result.error) {
                std::cerr << c.name << ": " << *result.error << "\n";
                status = 1;
            }
            exported = result.points;
        });
        if (exported != records) {
            std::cerr << c.name << ": exported " << exported << " of " << records << " points\n";
            status = 1;
        }
        const double rate = records / t.seconds / 1e6;
        std::cout << c.name << ": median " << fixed(t.seconds * 1000, 1) << " ms, "
                  << fixed(t.outBytes / t.seconds / 1e9, 2) << " GB/s written\n";
        if (c.georeferenced) {
            // Against the plain LAS 1.4 export of this run: at most 30 % more time.
            figures.push_back("figure: " + std::string(c.name) + " = " + fixed(rate, 1) +
                              " Mpoints/s (baseline export_las14 = " + fixed(las14Rate, 1) +
                              " Mpoints/s, ratio " + fixed(rate / las14Rate, 2) + ")");
            std::cout << figures.back() << "\n";
            continue;
        }
        if (c.minor == 4) las14Rate = rate;
        figures.push_back("figure: " + std::string(c.name) + " = " + fixed(rate, 1) +
                          " Mpoints/s (baseline file_copy = " + fixed(copyRate, 1) +
                          " Mpoints/s, ratio " + fixed(rate / copyRate, 2) + ")");
        std::cout << figures.back() << "\n";
    }
    std::cout << "\n";
    for (const std::string& f : figures) std::cout << f << "\n";
    return status;
}
