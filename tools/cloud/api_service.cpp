/*
 * Answers the app's HTTP requests through one handler per route, with short plain text except for
 * the package download. The three upload routes share one function and differ in the kind of run
 * file and the part name they pass: it streams the part through httplib's reader into a pending
 * file and commits that once the reader has finished. A refusal met while reading is kept in local
 * variables and answered after the reader returns. Request state lives on the handler's stack,
 * while config and store are held by reference and have to outlive the server.
 */
#include "api_service.hpp"

#include <httplib.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "cloud_names.hpp"

namespace tervalo::cloud {

namespace {

void answer(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

// A full disk is the service's lack of room (507), anything else its fault (500).
int storeFailure(const PendingUpload& pending) {
    // The store reports failures as text, so a full disk is recognised by the strerror() wording
    // that PendingUpload puts into its error. Changing how that text is built changes the status
    // sent here.
    return pending.error().find(std::strerror(ENOSPC)) != std::string::npos ? 507 : 500;
}

// One multipart upload of one run file: the part `partName` is streamed into a pending file of
// the store, which becomes the run's file only when the whole request has been read.
void receiveUpload(const CloudConfig& config, const CloudStore& store, RunFile kind,
                   const std::string& partName, const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader& reader) {
    if (!req.is_multipart_form_data()) {
        answer(res, 400, "expected multipart/form-data with a file part \"" + partName + "\"");
        return;
    }
    // A declared length over the limit is refused before a byte is stored; the parts' framing
    // is allowed for on top of the file itself.
    constexpr uint64_t FramingAllowance = 64 * 1024;
    const std::string declared = req.get_header_value("Content-Length");
    uint64_t declaredBytes = 0;
    // A missing length, or one that does not parse, leaves declaredBytes at 0 and passes this
    // check; the byte count kept while reading then enforces the limit.
    if (!declared.empty()) {
        std::from_chars(declared.data(), declared.data() + declared.size(), declaredBytes);
        // With the default limit of 17179869184 bytes, a declared length of 17179934720 (65536
        // more) still passes and one byte more gets 413.
        if (declaredBytes > config.maxUploadBytes + FramingAllowance) {
            answer(res, 413,
                   "the upload of " + declared + " bytes is larger than the limit of " +
                       std::to_string(config.maxUploadBytes) + " bytes");
            // The body has not been read, so the client is told not to send another request on
            // this connection.
            res.set_header("Connection", "close");
            return;
        }
    }

    std::unique_ptr<PendingUpload> pending;
    bool inOurPart = false;
    bool sawOurPart = false;
    int refusal = 0;  // the status of a refusal by this handler; 0: none
    std::string reason;
    // Records why the upload is refused and returns false, which a reader callback passes on to
    // make httplib stop reading.
    const auto refuse = [&](int status, std::string why) {
        refusal = status;
        reason = std::move(why);
        return false;
    };
    // httplib calls the first callback at the start of each part and the second for each block of
    // that part's data, so the flags set by the first tell the second whose bytes it gets.
    const bool read = reader(
        [&](const httplib::MultipartFormData& part) {
            inOurPart = part.name == partName;
            if (!inOurPart) return true;  // other fields are read and dropped
            if (sawOurPart) return refuse(400, "more than one part \"" + partName + "\"");
            sawOurPart = true;
            // The name is checked before PendingUpload builds a path from it.
            if (auto problem = cloudNameProblem(part.filename)) {
                return refuse(400, "refused file name \"" + part.filename + "\": " + *problem);
            }
            // The constructor throws when it cannot create its temporary file; catching that here
            // turns it into a 500 with the reason.
            try {
                pending = std::make_unique<PendingUpload>(store, kind, part.filename);
            } catch (const std::exception& e) {
                return refuse(500, e.what());
            }
            return true;
        },
        [&](const char* data, size_t size) {
            if (!inOurPart || !pending) return true;
            // Tested at each block, so that a long upload ends soon after the store begins to stop
            // instead of holding up the join of the server thread.
            if (store.stopping()) return refuse(503, "the service is stopping; nothing was stored");
            // Checked before writing, and a file of exactly the limit passes: with a limit of 100
            // and 90 bytes taken, a block of 10 is accepted and one of 11 refused.
            if (pending->bytes() + size > config.maxUploadBytes) {
                return refuse(413, "the file is larger than the limit of " +
                                       std::to_string(config.maxUploadBytes) + " bytes");
            }
            if (!pending->write(data, size))
                return refuse(storeFailure(*pending), pending->error());
            return true;
        });
    // Has to come before the test of `read`: a refusal also makes the reader return false, and its
    // own status and reason would be lost in the general 400.
    if (refusal != 0) {
        answer(res, refusal, reason);
        res.set_header("Connection", "close");
        return;  // the pending file goes with `pending`
    }
    if (!read) {
        // Cut off, timed out or malformed: nothing of it is kept.
        answer(res, 400, "the upload was cut off or malformed; nothing was stored");
        return;
    }
    // The request was read to its end, but none of its parts had the expected name.
    if (!pending) {
        answer(res, 400, "no file part \"" + partName + "\"");
        return;
    }
    // Success is answered only after the commit, so "OK" means that the file has its final name.
    if (!pending->commit()) {
        answer(res, storeFailure(*pending), pending->error());
        return;
    }
    answer(res, 200, "OK");
}

}  // namespace

ApiService::ApiService(const CloudConfig& config, const CloudStore& store)
    : config_(config), store_(store) {}

// The handlers capture `this`, so this object has to live as long as the server can still run
// them.
void ApiService::install(httplib::Server& server) const {
    server.Get("/checkfile/", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.get_param_value("filename");
        if (auto problem = cloudNameProblem(name)) {
            answer(res, 400, "refused file name \"" + name + "\": " + *problem);
            return;
        }
        // Looks at the points file alone, not the path or NMEA file. Both outcomes are status 200:
        // the body is the size in decimal, or "notexist".
        const auto size = store_.sizeOf(RunFile::Points, name);
        answer(res, 200, size ? std::to_string(*size) : std::string("notexist"));
    });
    server.Post("/upload/", [this](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
        receiveUpload(config_, store_, RunFile::Points, "vidFile", req, res, reader);
    });
    server.Post("/posUpload/", [this](const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
        receiveUpload(config_, store_, RunFile::Path, "posFile", req, res, reader);
    });
    // The run's GNSS sentences (its NMEA record), kept for georeferencing it later.
    server.Post("/nmeaUpload/", [this](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
        receiveUpload(config_, store_, RunFile::Nmea, "nmeaFile", req, res, reader);
    });
    server.Get("/checkAppVersion/", [this](const httplib::Request&, httplib::Response& res) {
        if (config_.appVersion.empty()) {
            answer(res, 404, "no app version is published");
        } else {
            answer(res, 200, config_.appVersion);
        }
    });
    server.Get("/checkfirmwareversion/",
               [this](const httplib::Request& req, httplib::Response& res) {
                   const std::string model = req.get_param_value("machineName");
                   const auto found = config_.firmwareVersions.find(model);
                   if (found == config_.firmwareVersions.end()) {
                       answer(res, 404, "no firmware is published for the model \"" + model + "\"");
                   } else {
                       answer(res, 200, found->second);
                   }
               });
    server.Get("/download/Tervalo", [this](const httplib::Request&, httplib::Response& res) {
        std::FILE* file =
            config_.packageFile.empty() ? nullptr : std::fopen(config_.packageFile.c_str(), "rb");
        struct stat st {};
        // The size is taken from the opened file rather than from its path, so length and content
        // belong together even if the package is replaced meanwhile. The regular-file test turns
        // away a folder, which fopen() can open for reading on Linux.
        if (!file || ::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
            if (file) std::fclose(file);
            answer(res, 404, "no app package is published");
            return;
        }
        // The length is announced, so a client can tell a cut download from a whole one.
        std::shared_ptr<std::FILE> held(file, std::fclose);
        res.set_header("Content-Disposition", "attachment; filename=\"Tervalo.apk\"");
        // The provider runs after this handler has returned; its copy of `held` keeps the file
        // open until httplib drops the provider.
        res.set_content_provider(
            static_cast<size_t>(st.st_size), "application/vnd.android.package-archive",
            [held](size_t offset, size_t length, httplib::DataSink& sink) {
                char buffer[64 * 1024];
                if (::fseeko(held.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
                // Sends at most 64 KiB per call, and httplib calls again with the advanced offset:
                // 150000 bytes go out as 65536, 65536 and 18928. Reading nothing, as when the file
                // has become shorter, returns false and ends the transfer.
                const size_t n = std::fread(buffer, 1, std::min(length, sizeof buffer), held.get());
                return n > 0 && sink.write(buffer, n);
            });
    });
}

}  // namespace tervalo::cloud
