/*
 * Serves the web viewer: its page and scripts from a fixed table, and a stored run's summary,
 * points and path positions. Each run request goes through the same steps: the name is checked,
 * the file is mapped, and the records are streamed or summed up. A helper that fails sets the
 * error answer itself and returns nothing, so the handler only has to return. Static files are
 * kept in memory after their first successful read.
 */
#include "viewer_service.hpp"

#include <httplib.h>
#include <zlib.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "cloud_names.hpp"
#include "files/run_files.hpp"
#include "thinned_view.hpp"

namespace tervalo::cloud {

namespace {

// The pointers refer to string literals, so the copies held by the handlers stay valid.
struct StaticFile {
    const char* url;   // below /viewer/
    const char* path;  // below the web folder
    const char* type;
};

// Scripts go out as "application/javascript; charset=utf-8", a type the server library leaves
// uncompressed: it would compress them with brotli's slowest setting on every request (over a
// second for three.js), so they are compressed here once, with gzip, and kept.
constexpr const char* ScriptType = "application/javascript; charset=utf-8";

// The only files served from the web folder: a fixed list, so no request names a path.
constexpr StaticFile StaticFiles[] = {
    {"", "index.html", "text/html; charset=utf-8"},
    {"viewer.js", "viewer.js", ScriptType},
    {"viewer.css", "viewer.css", "text/css; charset=utf-8"},
    {"lib/three.module.js", "node_modules/three/build/three.module.js", ScriptType},
    {"lib/three.core.js", "node_modules/three/build/three.core.js", ScriptType},
    {"lib/OrbitControls.js", "node_modules/three/examples/jsm/controls/OrbitControls.js",
     ScriptType},
};

// Used for errors; the request log repeats such a body when it has at most 400 bytes, so the text
// should make sense there too.
void answer(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

// Nothing when the file cannot be opened; an empty file gives an empty string, which counts as
// found.
std::optional<std::string> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The controls module imports "three" by its bare name; the page has no import map (its
// content policy allows no inline script), so the name becomes the served file's.
std::string resolveBareImports(std::string text) {
    // Both quote styles are replaced. The search resumes where the replacement begins, and it ends
    // because the new text contains neither pattern. The new name is relative to the importing
    // module, so from /viewer/lib/ it leads to /viewer/lib/three.module.js.
    for (const std::string bare : {"from 'three'", "from \"three\""}) {
        for (size_t at = text.find(bare); at != std::string::npos; at = text.find(bare, at)) {
            text.replace(at, bare.size(), "from './three.module.js'");
        }
    }
    return text;
}

// The gzip form of `text`; nothing when zlib fails.
std::optional<std::string> gzipped(const std::string& text) {
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer; without it
    // the data would not match the "gzip" encoding announced to the browser.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    // deflateBound gives the largest size the output can take, so one deflate call with Z_FINISH
    // is enough and no loop is needed.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Any other result means the stream is unfinished; the caller then serves the script
    // uncompressed.
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

bool acceptsGzip(const httplib::Request& req) {
    return req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
}

// The policy limits scripts to files from this server, which is why the bare imports are rewritten
// rather than mapped inline. "no-cache" lets a browser keep a copy but makes it ask again before
// using it.
void securityHeaders(httplib::Response& res) {
    res.set_header(
        "Content-Security-Policy",
        "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
        "connect-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-cache");
}

// The run's checked cloud name from the query, or an error answer already set.
std::optional<std::string> runName(const httplib::Request& req, httplib::Response& res) {
    // Checked before any path is built from it. A missing parameter reads as an empty name and
    // goes through the same check.
    const std::string name = req.get_param_value("name");
    if (auto problem = cloudNameProblem(name)) {
        answer(res, 400, "refused run name \"" + name + "\": " + *problem);
        return std::nullopt;
    }
    return name;
}

// A null result means the error answer is already set. Asking for the size first separates a run
// that is not there (404) from a file that cannot be opened or mapped (500). Once mapped, the file
// stays readable even if a new upload is renamed over its name.
std::shared_ptr<const MappedFile> mapStored(const CloudStore& store, RunFile kind,
                                            const std::string& name, httplib::Response& res) {
    if (!store.sizeOf(kind, name)) {
        answer(res, 404, "no such run: " + name);
        return nullptr;
    }
    try {
        return std::make_shared<const MappedFile>(store.pathOf(kind, name));
    } catch (const std::exception& e) {
        answer(res, 500, e.what());
        return nullptr;
    }
}

// Sends the records with their length known in advance. The provider runs after the handler has
// returned, so it shares ownership of the records, and through them of the mapping, until the
// answer is finished.
void sendRecords(httplib::Response& res, StridedRecords records) {
    securityHeaders(res);
    res.set_header("X-Tervalo-Records", std::to_string(records.records()));
    res.set_header("X-Tervalo-Taken", std::to_string(records.taken()));
    const auto held = std::make_shared<const StridedRecords>(std::move(records));
    res.set_content_provider(static_cast<size_t>(held->outSize()), "application/octet-stream",
                             [held](size_t offset, size_t length, httplib::DataSink& sink) {
                                 std::byte buffer[256 * 1024];
                                 // The server calls again with a higher offset until everything is
                                 // sent. A full buffer of 262144 bytes holds 21845 path positions
                                 // of 12 bytes and 4 bytes of the next, so a call may start inside
                                 // a record; copy() allows for that.
                                 const size_t n = std::min(length, sizeof buffer);
                                 held->copy(offset, n, buffer);
                                 return sink.write(reinterpret_cast<const char*>(buffer), n);
                             });
}

}  // namespace

ViewerService::ViewerService(const CloudConfig& config, const CloudStore& store)
    : config_(config), store_(store) {}

// The handlers keep a pointer to this object, so it must outlive the server's use of them.
void ViewerService::install(httplib::Server& server) const {
    // Keeps the query, so "/?load=data/NAME" leads to "/viewer/?load=data/NAME" and the run still
    // opens.
    const auto toViewer = [](const httplib::Request& req, httplib::Response& res) {
        const size_t query = req.target.find('?');
        res.set_redirect("/viewer/" +
                         (query == std::string::npos ? std::string() : req.target.substr(query)));
    };
    server.Get("/", toViewer);
    server.Get("/viewer", toViewer);
    for (const StaticFile& file : StaticFiles) {
        const std::string url = std::string("/viewer/") + file.url;
        // Read once, at the first request that finds the file; the page's files do not change
        // while the service runs.
        struct Cached {
            std::mutex mutex;
            std::optional<std::string> text;
            std::optional<std::string> gzip;
        };
        // One cache per table row, shared by the copies of its handler.
        auto cached = std::make_shared<Cached>();
        server.Get(url, [this, file, cached](const httplib::Request& req, httplib::Response& res) {
            // Held while the file is read and compressed, so requests arriving together at the
            // start wait for one load instead of each doing it.
            std::lock_guard lock(cached->mutex);
            if (!cached->text) {
                cached->text = readWhole(config_.webDir + "/" + file.path);
                if (cached->text && std::string_view(file.url) == "lib/OrbitControls.js") {
                    // Done before compression, so that the plain and gzip forms carry the same
                    // text.
                    cached->text = resolveBareImports(std::move(*cached->text));
                }
                // Compares pointers, not text: a new script row must use ScriptType itself to be
                // sure of being compressed.
                if (cached->text && file.type == ScriptType) cached->gzip = gzipped(*cached->text);
            }
            // The text stays empty after a failed read, so the next request tries again and a file
            // installed later is found without a restart.
            if (!cached->text) {
                answer(res, 404,
                       std::string("the viewer's ") + file.path + " is not installed in " +
                           config_.webDir + " (scripts/setup installs three.js)");
                return;
            }
            securityHeaders(res);
            // Sent with both forms, so that a cache does not hand the gzip one to a client that
            // did not ask for it.
            res.set_header("Vary", "Accept-Encoding");
            if (cached->gzip && acceptsGzip(req)) {
                res.set_header("Content-Encoding", "gzip");
                res.set_content(*cached->gzip, file.type);
            } else {
                res.set_content(*cached->text, file.type);
            }
        });
    }
    // Needs the point record file, but not the path: without one, pathRecords is 0. "taken" is
    // worked out for the configured budget, so it matches what /viewer/run/points sends when no
    // budget is given.
    server.Get("/viewer/run/info", [this](const httplib::Request& req, httplib::Response& res) {
        const auto name = runName(req, res);
        if (!name) return;
        const auto points = mapStored(store_, RunFile::Points, *name, res);
        if (!points) return;
        const StridedRecords thinned = thinnedPoints(points, config_.pointBudgetMillions);
        const auto pathBytes = store_.sizeOf(RunFile::Path, *name);
        const nlohmann::json info = {
            {"name", *name},
            {"bytes", points->size()},
            {"records", thinned.records()},
            {"budget", config_.pointBudgetMillions},
            {"maxBudget", config_.maxPointBudgetMillions},
            {"taken", thinned.taken()},
            {"pathRecords", pathBytes ? files::pathRecordCount(*pathBytes) : 0},
        };
        securityHeaders(res);
        res.set_content(info.dump(), "application/json");
    });
    server.Get("/viewer/run/points", [this](const httplib::Request& req, httplib::Response& res) {
        const auto name = runName(req, res);
        if (!name) return;
        // Stands when the request names no budget; the step is worked out anew for each request.
        int budget = config_.pointBudgetMillions;
        if (req.has_param("budget")) {
            const std::string text = req.get_param_value("budget");
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), budget);
            // The whole text must be a number in range, so "5x", "0" and an empty "budget=" are
            // answered with 400 instead of falling back to the default.
            if (ec != std::errc() || end != text.data() + text.size() || budget < 1 ||
                budget > config_.maxPointBudgetMillions) {
                answer(res, 400,
                       "budget takes millions of points from 1 to " +
                           std::to_string(config_.maxPointBudgetMillions));
                return;
            }
        }
        const auto points = mapStored(store_, RunFile::Points, *name, res);
        if (!points) return;
        sendRecords(res, thinnedPoints(points, budget));
    });
    server.Get("/viewer/run/path", [this](const httplib::Request& req, httplib::Response& res) {
        const auto name = runName(req, res);
        if (!name) return;
        // A run without a path record file gets 404 here, so a page can look at pathRecords first.
        const auto path = mapStored(store_, RunFile::Path, *name, res);
        if (!path) return;
        sendRecords(res, pathPositions(path));
    });
}

}  // namespace tervalo::cloud
