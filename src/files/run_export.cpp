/*
 * Turns a run's point record file, and optionally its path record file, into finished export
 * files. exportRequestFor fills a request from a run name, and exportRun carries it out: it checks
 * the options and names, opens the input, scans the extent first for LAS, then converts and writes
 * the points. Both passes go through forEachChunk, where workers read and convert into slots and
 * the calling thread consumes the slots in record order, so totals and output need no lock. Points
 * and path are both finished under temporary names before the first rename, so an earlier failure
 * leaves the final names alone.
 */
#include "files/run_export.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

#include "files/atomic_file.hpp"
#include "files/export_formats.hpp"
#include "files/run_files.hpp"
#include "files/run_in_chunks.hpp"
#include "georef/projection.hpp"

namespace tervalo::files {

namespace {

namespace fmt = exportformat;

// Records per chunk: a write moves megabytes, and the memory use stays at tens of megabytes.
constexpr size_t ChunkRecords = 64 * 1024;
// The path is read into memory whole, unlike the points, so its size is limited: 1 GiB, or
// 1,073,741,824 bytes.
constexpr size_t MaxPathFileBytes = size_t{1} << 30;

std::string errorText(int error) { return std::generic_category().message(error); }

// Owns one descriptor and closes it on destruction. Hand it on by reference, since a copy would
// close the same descriptor again.
class InputFile {
public:
    ~InputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Type and size are taken from the open descriptor, not from the path, so they belong to the
    // file that is read later. A failure after the open leaves the descriptor to the destructor.
    std::optional<std::string> open(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return errorText(errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return errorText(errno);
        if (!S_ISREG(st.st_mode)) return "not a regular file";
        size_ = static_cast<uint64_t>(st.st_size);
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        return std::nullopt;
    }
    uint64_t size() const { return size_; }
    // Reads exactly `bytes` at `offset`.
    std::optional<std::string> read(std::byte* into, size_t bytes, uint64_t offset) const {
        // pread takes its own offset and leaves the file position alone, so workers can share the
        // descriptor. It may return fewer bytes than asked, hence the loop; a signal before any
        // data (EINTR) just repeats the call.
        while (bytes > 0) {
            const ssize_t got = ::pread(fd_, into, bytes, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return errorText(errno);
            // The offsets come from the size seen at open, so an end of file here means that the
            // file was cut since then.
            if (got == 0) return "the file got shorter while it was exported";
            into += got, bytes -= static_cast<size_t>(got), offset += static_cast<uint64_t>(got);
        }
        return std::nullopt;
    }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// The export's wording of a failure of one of its files.
std::string exportFailure(const PendingFile& file, const FileError& error) {
    // Each wording must start with "cannot ": exportRun looks for that prefix to tell a write
    // failure from a read failure.
    const char* what = error.step == FileError::Step::Open     ? "cannot create "
                       : error.step == FileError::Step::Rename ? "cannot name the export "
                                                               : "cannot write ";
    return what + file.finalPath() + ": " + error.message();
}

// Renames the export into place; with `sync`, its folder too is synced (a failure of that is
// not the export's: the file is whole under its name).
std::optional<std::string> commitExport(PendingFile& file, bool sync) {
    if (auto error = file.commit()) return exportFailure(file, *error);
    // The result is dropped on purpose, as the rename has already succeeded.
    if (sync) file.syncFolder();
    return std::nullopt;
}

// What one chunk of records became.
struct Slot {
    std::vector<std::byte> out;
    // The used part of `out`, which is sized for a full chunk and so may hold unused bytes behind
    // it.
    size_t outBytes = 0;
    // Records taken in, including those left out of the output, so that progress can reach the
    // total.
    size_t records = 0;
    fmt::PointExtent extent;
    std::optional<std::string> error;
};

// Reads the records in chunks on `workers` threads, each chunk into its worker's buffer, and
// runs `produce(records, count, slot)` there; then `consume(slot)` on the calling thread, in
// chunk order. Stops at the first error.
template <class Produce, class Consume>
std::optional<std::string> forEachChunk(const InputFile& input, uint64_t records, unsigned workers,
                                        Produce produce, Consume consume) {
    // Rounds up so that a partial last chunk counts: 65,537 records give (65,537 + 65,535) /
    // 65,536 = 2 chunks, and 0 records give none.
    const size_t chunks = static_cast<size_t>((records + ChunkRecords - 1) / ChunkRecords);
    // One buffer for each worker, picked by worker number, so no two threads share one.
    std::vector<std::vector<std::byte>> buffers(workers);
    std::optional<std::string> error;
    runInChunks<Slot>(
        chunks, workers,
        [&](size_t c, size_t worker, Slot& slot) {
            std::vector<std::byte>& buffer = buffers[worker];
            // Clears what an earlier chunk may have left if the slot is used again.
            slot.error.reset();
            // An exception, such as a failed allocation, becomes the slot's error and is reported
            // by the consumer in chunk order like a read error.
            try {
                const uint64_t first = uint64_t{c} * ChunkRecords;
                // The last chunk takes what is left: with 70,000 records, chunk 1 starts at 65,536
                // and holds 4,464.
                const size_t n =
                    static_cast<size_t>(std::min<uint64_t>(ChunkRecords, records - first));
                buffer.resize(n * PointRecordSize);
                slot.error = input.read(buffer.data(), buffer.size(), first * PointRecordSize);
                if (!slot.error) produce(buffer.data(), n, slot);
            } catch (const std::exception& e) {
                slot.error = e.what();
            }
        },
        [&](size_t, Slot& slot) {
            // A chunk that failed is not consumed, so nothing of it reaches the output. Returning
            // false ends the run at the first error.
            error = slot.error ? slot.error : consume(slot);
            return !error;
        });
    return error;
}

// An export the user waits on takes up to this many threads.
constexpr size_t ExportWorkers = 8;

// A number the caller asks for is used as it is; the limit of ExportWorkers applies only to the
// automatic choice.
unsigned workerCount(unsigned asked) {
    if (asked > 0) return asked;
    return static_cast<unsigned>(workersUpTo(ExportWorkers));
}

// The day is counted within the year, from 1, as the LAS header wants it.
struct CreationDate {
    int day = 1, year = 1970;
};

// Works in UTC. floor rounds towards the past, so times before 1970 also land on the right day: -1
// ms is day 365 of 1969, and 86,400,000 ms is day 2 of 1970.
CreationDate creationDate(int64_t unixMs) {
    using namespace std::chrono;
    const sys_days today = floor<days>(sys_time<milliseconds>(milliseconds(unixMs)));
    const year_month_day ymd(today);
    const int dayOfYear = (today - sys_days(ymd.year() / January / 1)).count() + 1;
    return {dayOfYear, static_cast<int>(ymd.year())};
}

// Compares device and inode, so another spelling, a symbolic link or a hard link to the same file
// is recognised. A file that cannot be looked up, such as a new export name, matches nothing.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

const char* fileKind(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// The path with its links resolved as far as it exists; lexically normal where that fails.
std::filesystem::path resolved(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    std::filesystem::path real = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : real;
}

// Why an export must not take the name `out`: an existing target other than a regular file
// would be replaced by one (a link would lose its target, a FIFO its readers), and the data
// folder's own folders and files are the app's to write.
std::optional<std::string> targetProblem(const std::string& dataDir, const std::string& out) {
    struct stat st {};
    // lstat looks at the link itself, where stat would report its target and let the link through.
    // A name that does not exist yet passes.
    if (::lstat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return out + " is " + fileKind(st.st_mode) +
               ": an export takes a new name or replaces a regular file";
    }
    if (dataDir.empty()) return std::nullopt;
    // Both sides are resolved first, so that links and ".." cannot hide that the target lies in
    // the data folder. With /data/app as the folder, /data/app/record/x becomes "record/x" and is
    // refused by its first part, /data/app/new.ply has no reserved first part and passes, and
    // /data/x.ply becomes "../x.ply" and is outside.
    const std::filesystem::path inside = resolved(out).lexically_relative(resolved(dataDir));
    if (inside.empty() || *inside.begin() == "..") return std::nullopt;
    const std::string first = inside.begin()->string();
    for (std::string_view own : DataFolderOwnNames) {
        if (first != own) continue;
        // More parts after the first mean that the target lies below a reserved name; a single
        // part is the reserved name itself.
        const bool folder = std::next(inside.begin()) != inside.end();
        return out + (folder ? " is inside " : " is ") + "the app data folder's own " +
               (folder ? "folder " : "") + first + ", which the app writes: export elsewhere";
    }
    return std::nullopt;
}

// Runs before anything is created. The record files are guarded by identity, which holds even when
// no data folder is given.
std::optional<std::string> checkNames(const ExportRequest& r) {
    if (r.outFile.empty()) return "no file to export to";
    const bool path = r.pathExport != PathExport::None;
    if (path && r.pathOutFile.empty()) return "no file to export the path to";
    if (path && r.pathOutFile == r.outFile)
        return "the points and the path would share " + r.outFile;
    for (const std::string* out : {&r.outFile, &r.pathOutFile}) {
        // The path's name may be empty when no path is asked for; a name that is given is checked
        // in either case.
        if (out->empty()) continue;
        if (sameFile(*out, r.pointFile) || sameFile(*out, r.pathFile)) {
            return "the export would replace the run's own record file " + *out;
        }
        if (auto problem = targetProblem(r.dataDir, *out)) return problem;
    }
    return std::nullopt;
}

fmt::MapTransform mapTransform(const ExportGeoreference& g) {
    fmt::MapTransform m;
    std::copy(g.rotation.begin(), g.rotation.end(), m.r);
    std::copy(g.translation.begin(), g.translation.end(), m.t);
    return m;
}

// An EPSG code of 0 means none and is left out. With code 32632 the text reads "WGS 84 / UTM zone
// 32N (EPSG:32632); " and then the summary.
std::string crsComment(const ExportGeoreference& g) {
    std::string out = g.crsName;
    if (g.epsg) out += " (EPSG:" + std::to_string(g.epsg) + ")";
    if (!g.summary.empty()) out += "; " + g.summary;
    return out;
}

// LAS 1.4's variable-length records: the CRS as OGC WKT (the global encoding's WKT bit says it
// is there), the scanner's own frame as a local engineering CRS when not georeferenced, and the
// fit's report.
std::pair<std::string, uint32_t> lasRecords(const ExportRequest& r) {
    // The number returned beside the bytes goes into the LAS header and must match the records
    // appended below: 0, 1 or 2.
    if (r.lasMinorVersion != 4) return {};
    const std::string wkt = r.georeference ? r.georeference->wkt : georef::localFrameWkt();
    std::string out = fmt::lasVlr("LASF_Projection", 2112, "OGC coordinate system WKT",
                                  wkt + std::string(1, '\0'));
    if (!r.georeference) return {out, 1};
    out += fmt::lasVlr("tervalo", 1, "georeference fit report (JSON)", r.georeference->report);
    return {out, 2};
}

// Reads the path record file and writes its export; a run without one exports no path.
std::optional<std::string> writePath(const ExportRequest& r, PendingFile& file,
                                     ExportResult& result) {
    const WholeFile path = readWholeFile(r.pathFile, MaxPathFileBytes);
    if (!path.error.empty()) return "cannot read the path of run " + r.runName + ": " + path.error;
    // Not an error: pathWritten stays false, and exportRun then has no path to rename.
    if (!path.exists) return std::nullopt;
    const auto* records = reinterpret_cast<const std::byte*>(path.bytes.data());
    const size_t count = static_cast<size_t>(pathRecordCount(path.bytes.size()));
    std::string text;
    if (r.georeference) {
        const fmt::MapTransform map = mapTransform(*r.georeference);
        if (r.pathExport == PathExport::GeoJson) {
            std::string error;
            // GeoJSON positions are longitude and latitude, so the mapped CRS coordinates go back
            // through the inverse projection. A position it cannot convert is passed on as
            // nullopt.
            const auto projection = georef::Projection::fromEpsg(r.georeference->epsg, &error);
            if (!projection) return "cannot write the path as GeoJSON: " + error;
            text = fmt::pathGeoJson(r.runName, records, count, map,
                                    [&](double e, double n) -> std::optional<fmt::LatLon> {
                                        const auto ll = projection->inverse(e, n);
                                        if (!ll) return std::nullopt;
                                        return fmt::LatLon{ll->latitude, ll->longitude};
                                    });
        } else if (r.pathExport == PathExport::Csv) {
            text = fmt::pathCsv(records, count, map);
        } else {
            text = fmt::pathPly(r.runName, r.appVersion, crsComment(*r.georeference), records,
                                count, map);
        }
    } else {
        // GeoJSON cannot arrive here, as exportRun refuses it without a georeference; what is not
        // CSV is a PLY polyline.
        text = r.pathExport == PathExport::Csv
                   ? fmt::pathCsv(records, count)
                   : fmt::pathPly(r.runName, r.appVersion, records, count);
    }
    // Both forms write one line or one vertex for each finite position.
    for (size_t i = 0; i < count; ++i) {
        float xyz[3];
        // The position is three floats starting 4 bytes into the record. memcpy reads them without
        // relying on the buffer's alignment.
        std::memcpy(xyz, records + i * PathRecordSize + 4, sizeof xyz);
        result.poses += std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
    }
    result.posesSkipped = count - result.poses;
    // The file is created only once the text is complete, so a read or projection failure comes
    // before there is a temporary file.
    if (auto error = file.create()) return exportFailure(file, *error);
    if (auto error = file.write(text)) return exportFailure(file, *error);
    result.pathWritten = true;
    // Finished but still under its temporary name; exportRun renames it after the points.
    if (auto error = file.finish(r.syncToStorage)) return exportFailure(file, *error);
    return std::nullopt;
}

}  // namespace

std::string boundsJson(const ExportBounds& b) {
    std::string out = "{\"min\":[";
    const double values[6] = {b.minX, b.minY, b.minZ, b.maxX, b.maxY, b.maxZ};
    for (int i = 0; i < 6; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", values[i]);
        // The check is made on the rounded text, which catches small negatives as well as -0.0:
        // -0.0004 prints as "-0.000", and skipping its first character gives "0.000".
        const bool negativeZero = std::strcmp(text, "-0.000") == 0;
        out += negativeZero ? text + 1 : text;
        // The third value closes "min" and opens "max", the sixth closes the object, and the
        // others are followed by a comma.
        out += i == 2 ? "],\"max\":[" : i == 5 ? "]}" : ",";
    }
    return out;
}

ExportResult exportRun(const ExportRequest& r, const ExportProgressCallback& progress) {
    ExportResult result;
    // Returns a fresh result, so counts gathered before the failure do not reach the caller.
    const auto fail = [&](std::string error) {
        ExportResult failed;
        failed.error = std::move(error);
        return failed;
    };
    if (r.format == ExportFormat::Las && r.lasMinorVersion != 2 && r.lasMinorVersion != 4) {
        return fail("LAS 1." + std::to_string(r.lasMinorVersion) + " is not written; 1.2 or 1.4");
    }
    const auto& geo = r.georeference;
    if (geo && r.format == ExportFormat::Las && r.lasMinorVersion != 4) {
        return fail(
            "a georeferenced LAS export is LAS 1.4 (point format 7), which holds the "
            "CRS as WKT; LAS 1.2 was asked for");
    }
    if (!geo && r.pathExport == PathExport::GeoJson) {
        return fail("the path as GeoJSON needs a georeferenced export (a CRS)");
    }
    // A LAS variable-length record states its length in 16 bits, so its data ends at 65,535 bytes.
    // The limit is applied to PLY exports too.
    if (geo && geo->report.size() > 65535) return fail("the fit's report is too long for LAS");
    if (auto error = checkNames(r)) return fail(*error);
    const fmt::MapTransform map = geo ? mapTransform(*geo) : fmt::MapTransform{};
    InputFile input;
    if (auto error = input.open(r.pointFile)) {
        return fail("cannot read the points of run " + r.runName + " (" + r.pointFile +
                    "): " + *error);
    }
    // The count is fixed by the size at open; records appended later are not exported.
    result.records = pointRecordCount(input.size());
    const unsigned workers = workerCount(r.threads);

    const bool las = r.format == ExportFormat::Las;
    const auto readFailure = [&](const std::string& error) {
        return fail("cannot read the points of run " + r.runName + ": " + error);
    };

    // LAS needs the count and the minimum corner before the first point: a first pass finds
    // them. PLY goes in one pass under a header for every record, corrected at the end when
    // some were left out.
    fmt::PointExtent extent;
    if (las) {
        auto error = forEachChunk(
            input, result.records, workers,
            [&](const std::byte* records, size_t n, Slot& slot) {
                slot.extent = geo ? fmt::scanExtent(records, n, map) : fmt::scanExtent(records, n);
            },
            [&](Slot& slot) -> std::optional<std::string> {
                // Runs on the calling thread, so the chunk extents merge without a lock.
                extent.add(slot.extent);
                return std::nullopt;
            });
        if (error) return readFailure(*error);
        // LAS 1.2 counts its points in 32 bits. Only finite points are compared, since the others
        // are not written.
        if (r.lasMinorVersion == 2 && extent.finite > UINT32_MAX) {
            return fail("LAS 1.2 holds at most 4294967295 points, the run has " +
                        std::to_string(extent.finite) + "; LAS 1.4 holds them");
        }
        const std::string frame = geo ? geo->crsName : "the scanner's frame";
        // Checked before the output is created. Signed 32-bit millimetres from the offset reach
        // about 2,147 km.
        if (auto problem = fmt::lasRangeProblem(extent, frame)) return fail(*problem);
    }
    // With PLY the extent is still empty here, and the layout is not used.
    const fmt::LasLayout layout = fmt::lasLayout(r.lasMinorVersion, extent);

    PendingFile out = PendingFile::withUniqueName(r.outFile);
    if (auto createError = out.create()) return fail(exportFailure(out, *createError));
    const CreationDate date = creationDate(r.createdUnixMs);
    // Exact for LAS, whose first pass counted the finite points; for PLY an upper limit that
    // includes records which may be skipped.
    const uint64_t planned = las ? extent.finite : result.records;
    const auto [vlrs, vlrCount] = lasRecords(r);
    const auto plyHeader = [&](uint64_t vertices, size_t size) {
        return geo ? fmt::plyMapHeader(r.runName, r.appVersion, crsComment(*geo), vertices, size)
                   : fmt::plyHeader(r.runName, r.appVersion, vertices, size);
    };
    const std::string header =
        las ? fmt::lasHeader(layout, extent, r.appVersion, date.day, date.year, vlrs, vlrCount)
            : plyHeader(planned, 0);
    const size_t pointBytes = las   ? layout.recordLength
                              : geo ? fmt::PlyMapVertexSize
                                    : fmt::PlyVertexSize;
    // Asks for the largest size the file can need, so a failure to get it ends the export before
    // any point is converted.
    if (auto reserveError = out.reserve(header.size() + planned * pointBytes)) {
        return fail(exportFailure(out, *reserveError));
    }
    if (auto writeError = out.write(header)) return fail(exportFailure(out, *writeError));

    // Convert and write, in record order.
    ExportProgress done{0, result.records};
    uint64_t written = 0;
    fmt::PointExtent plyExtent;
    bool cancelled = false;
    auto error = forEachChunk(
        input, result.records, workers,
        [&](const std::byte* records, size_t n, Slot& slot) {
            // Room for a full chunk even when fewer records come; outBytes then marks what was
            // filled.
            slot.out.resize(ChunkRecords * pointBytes);
            // Records without a finite position are left out, so this can be less than `n`.
            size_t points;
            if (las) {
                points = geo ? fmt::convertToLas(layout, records, n, slot.out.data(), map)
                             : fmt::convertToLas(layout, records, n, slot.out.data());
            } else if (geo) {
                points = fmt::convertToPly(records, n, slot.out.data(), map);
                slot.extent = fmt::scanExtent(records, n, map);
            } else {
                points = fmt::convertToPly(records, n, slot.out.data());
                slot.extent = fmt::scanExtent(records, n);  // the records are in the cache now
            }
            slot.outBytes = points * pointBytes;
            slot.records = n;
        },
        [&](Slot& slot) -> std::optional<std::string> {
            if (auto writeError = out.write(slot.out.data(), slot.outBytes)) {
                return exportFailure(out, *writeError);
            }
            // Counted from the bytes handed to the file, for the comparison with the scanned
            // extent below.
            written += slot.outBytes / pointBytes;
            plyExtent.add(slot.extent);
            done.recordsDone += slot.records;
            if (progress && !progress(done)) {
                // The flag is needed because this text lacks the "cannot " prefix and would
                // otherwise be reported as a read failure.
                cancelled = true;
                return "the export was cancelled";
            }
            return std::nullopt;
        });
    if (error) {
        if (cancelled) return fail(*error);
        // A write error names the export already.
        return error->rfind("cannot ", 0) == 0 ? fail(*error) : readFailure(*error);
    }
    if (!las) {
        extent = plyExtent;
        if (written != planned) {
            // The points already start right after the first header, so the new one is built to
            // that header's length. With 1,000,000 planned and 999,990 written the count loses a
            // digit, and a header one byte shorter would no longer meet the first point.
            const std::string exact = plyHeader(written, header.size());
            if (auto rewriteError = out.rewrite(exact, header.size() + written * pointBytes)) {
                return fail(exportFailure(out, *rewriteError));
            }
        }
    }
    // The header and bounds come from the scan and the points from the conversion, so the two
    // counts must agree. For LAS these are separate passes over the file, and a change between
    // them can show here.
    if (written != extent.finite) {
        return fail("the points of run " + r.runName + " changed while they were exported");
    }
    result.points = extent.finite;
    result.skipped = result.records - extent.finite;
    // LAS bounds come from the layout as well as the extent, PLY's straight from the points. A PLY
    // without a finite point keeps the zero bounds.
    if (las) {
        result.bounds = fmt::lasBounds(layout, extent);
    } else if (extent.finite > 0) {
        result.bounds = {extent.minX, extent.minY, extent.minZ,
                         extent.maxX, extent.maxY, extent.maxZ};
    }
    if (auto finishError = out.finish(r.syncToStorage)) {
        return fail(exportFailure(out, *finishError));
    }
    PendingFile pathFile = PendingFile::withUniqueName(r.pathOutFile);
    if (r.pathExport != PathExport::None) {
        // The path is written before either rename, so its failure also ends the export of the
        // points with no final name touched.
        if (auto pathError = writePath(r, pathFile, result)) return fail(*pathError);
    }
    if (auto commitError = commitExport(out, r.syncToStorage)) return fail(*commitError);
    if (result.pathWritten) {
        if (auto commitError = commitExport(pathFile, r.syncToStorage)) {
            // The points already have their final name by now and stay there, so the result keeps
            // their counts and bounds beside the error.
            result.error =
                "the points are exported to " + r.outFile + " but the path is not: " + *commitError;
            result.pathWritten = false;
        }
    }
    return result;
}

// Sets the names, format and path choice only; version, date, threads, syncing and georeference
// stay as the caller has them in `out`. A bad run name returns before `out` is changed.
std::optional<std::string> exportRequestFor(std::string_view dataDir, std::string_view runName,
                                            ExportFormat format, int lasMinorVersion,
                                            std::string_view outFile,
                                            std::optional<PathExport> pathExport,
                                            ExportRequest& out) {
    if (auto problem = validateRunName(runName)) return "bad run name: " + *problem;
    const RunPaths paths = runPaths(runName);
    out.runName = std::string(runName);
    // The run paths begin with "/", so the folder is joined without a separator.
    out.pointFile = std::string(dataDir) + paths.mobileSavePath;
    out.pathFile = std::string(dataDir) + paths.mobilePathSavePath;
    out.dataDir = std::string(dataDir);
    out.format = format;
    out.lasMinorVersion = lasMinorVersion;
    const bool las = format == ExportFormat::Las;
    // A folder (an existing one, or a name ending in "/") gets the run's name inside it.
    const std::string ownName = out.runName + (las ? ".las" : ".ply");
    std::error_code ignored;
    if (outFile.empty()) {
        out.outFile = ownName;
    } else if (outFile.back() == '/' || std::filesystem::is_directory(outFile, ignored)) {
        out.outFile = (std::filesystem::path(outFile) / ownName).string();
    } else {
        out.outFile = std::string(outFile);
    }
    out.pathExport = pathExport.value_or(las ? PathExport::Csv : PathExport::PlyPolyline);
    out.pathOutFile.clear();
    if (out.pathExport != PathExport::None) {
        const std::filesystem::path target(out.outFile);
        std::filesystem::path stem = target;
        // Drops only the last extension: "site.v2.las" gives "site.v2-path.csv".
        stem.replace_extension();
        const char* suffix = out.pathExport == PathExport::Csv       ? "-path.csv"
                             : out.pathExport == PathExport::GeoJson ? "-path.geojson"
                                                                     : "-path.ply";
        out.pathOutFile = stem.string() + suffix;
    }
    return std::nullopt;
}

}  // namespace tervalo::files
