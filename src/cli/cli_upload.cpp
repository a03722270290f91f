// tervalo-cli upload: a recorded run to the cloud service, by the app's own upload, with its
// progress on a terminal and the viewer link as JSON.
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>

#include "cli/cli.hpp"
#include "common/run_name.hpp"
#include "platform/net/qt_http_client.hpp"
#include "platform/settings/qt_settings_store.hpp"
#include "ui/cloud_service.hpp"
#include "ui/ui.hpp"

namespace tervalo::cli {

namespace {

// The stored settings with this launch's values over them; nothing the command sets is saved,
// so the app's stored cloud service stays as it was.
class LaunchSettings final : public settings::SettingsStore {
public:
    // Keeps a reference, so the base store has to outlive this object; uploadCommand declares it
    // first.
    explicit LaunchSettings(settings::SettingsStore& base) : base_(base) {}
    // Values are held as text whatever their type, and the typed getters convert them on each
    // read.
    void put(const std::string& key, const std::string& value) { over_[key] = value; }

    bool hasKey(const std::string& key) const override {
        return over_.count(key) || base_.hasKey(key);
    }
    std::optional<int> getInt(const std::string& key) const override {
        // std::stoi throws on text that does not start with a number, so a key read as an int must
        // have been put as digits. The ports come from std::to_string and meet this.
        if (auto it = over_.find(key); it != over_.end()) return std::stoi(it->second);
        return base_.getInt(key);
    }
    std::optional<float> getFloat(const std::string& key) const override {
        if (auto it = over_.find(key); it != over_.end()) return std::stof(it->second);
        return base_.getFloat(key);
    }
    std::optional<std::string> getString(const std::string& key) const override {
        if (auto it = over_.find(key); it != over_.end()) return it->second;
        return base_.getString(key);
    }
    // The setters write to the overlay too: later reads in this launch see the new value, while
    // the base store does not change.
    void setInt(const std::string& key, int value) override { put(key, std::to_string(value)); }
    // std::to_string writes six decimals, so 0.1 is kept as "0.100000" and a value below about
    // 0.0000005 reads back as 0.
    void setFloat(const std::string& key, float value) override { put(key, std::to_string(value)); }
    void setString(const std::string& key, const std::string& value) override { put(key, value); }
    void save() override {}

private:
    settings::SettingsStore& base_;
    std::map<std::string, std::string> over_;
};

// The link goes to standard output instead of a clipboard.
class KeptLink final : public ui::Clipboard {
public:
    void setText(const std::string& text) override { link = text; }
    std::string link;
};

// Shows the plain mean of the two files' progress, whatever their sizes: 0.8 and 0.4 give 0.6. The
// carriage return redraws the same line, and the spaces at the end cover what is left of a
// slightly longer earlier text. No newline follows, hence the flush.
void drawProgress(const ui::CloudUpload& upload) {
    const double mean = (upload.fileUploadProcess + upload.posFileUploadProcess) * 0.5;
    std::fprintf(stderr, "\rUploading %s   ",
                 ui::uploadTitle(mean, upload.uploadDotsCount).c_str());
    std::fflush(stderr);
}

}  // namespace

// Checks the run, lays the launch's cloud settings over the stored ones, then drives the app's own
// upload frame by frame until it ends or a signal arrives. Standard output gets only the JSON
// result; progress and errors go to standard error, so a script can parse the output.
int uploadCommand(const std::string& dataDir, const CliOptions& options,
                  const std::atomic<bool>& interrupted) {
    if (options.arguments.size() != 1) {
        std::cerr << "tervalo-cli: upload takes one run name\n" << cliUsage();
        return Usage;
    }
    const std::string& run = options.arguments[0];
    // The name is checked before it is joined to the path, so a name that fails the check never
    // reaches the file system.
    if (!isSafeFileName(run) || !std::filesystem::is_regular_file(dataDir + "/record/" + run)) {
        std::cerr << "tervalo-cli: no run " << run << " in " << dataDir << "/record\n";
        return Usage;
    }
    platform::QtSettingsStore stored(QString::fromStdString(dataDir) + "/settings.ini");
    LaunchSettings store(stored);
    // Only options that were given go into the overlay; for the others the stored settings are
    // read.
    if (!options.cloudHost.empty()) store.put("cloudHost", options.cloudHost);
    if (options.cloudPort) store.put("cloudApiPort", std::to_string(*options.cloudPort));
    if (options.viewerPort) store.put("cloudViewerPort", std::to_string(*options.viewerPort));

    // The identifier is the app's, so both name a run alike in the cloud.
    platform::QtDeviceIdentity identity(stored);
    platform::QtHttpClient http;
    KeptLink link;
    // The UI gets plain pointers to the objects above. They are declared before it and so
    // destroyed after it, and they have to be set before uploadButton starts the work.
    ui::UI ui(store, dataDir);
    ui.setLanguage("en");
    ui.http = &http;
    ui.clipboard = &link;
    ui.deviceId = &identity;
    ui::CloudUpload& upload = ui.cloudUpload();

    // Progress is drawn on standard error, so that is the stream tested; a redirected log gets no
    // redrawn lines.
    const bool terminal = isatty(STDERR_FILENO);
    upload.uploadButton(run);
    // Frames as the app runs them: the network works between them in Qt's event loop.
    QEventLoop loop;
    QTimer frames;
    bool stopped = false;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        // The signal handler only sets the flag. It is polled here, so Ctrl-C takes effect at the
        // next tick, about 16 ms later.
        if (interrupted) {
            stopped = true;
            loop.quit();
            return;
        }
        // The upload's state moves on in supervise(), so isUploading is read after it and the loop
        // ends in the same frame as the upload.
        upload.supervise();
        if (terminal && upload.isUploading) drawProgress(upload);
        if (!upload.isUploading) loop.quit();
    });
    frames.start(16);
    // If the button did not start an upload, no frame runs and the result is read at once.
    if (upload.isUploading) loop.exec();
    // Ends the redrawn progress line, so that the messages below start on a line of their own.
    if (terminal) std::fputs("\n", stderr);
    ui.http = nullptr;
    if (stopped) {
        std::cerr << "tervalo-cli: upload interrupted; the service keeps nothing of it\n";
        return UploadFailed;
    }
    const auto end = upload.lastEnd;
    // An upload that recorded no end counts as failed.
    if (!end || *end == ui::CloudUpload::End::Failed) {
        std::cerr << "tervalo-cli: upload failed: " << upload.lastError << "\n";
        return UploadFailed;
    }
    // Failed is ruled out above, so the last text stands for PathFailed; a new End value would
    // also fall there until it gets its own branch.
    const char* outcome = *end == ui::CloudUpload::End::AlreadyThere ? "already there"
                          : *end == ui::CloudUpload::End::Uploaded   ? "uploaded"
                                                                   : "points uploaded, path failed";
    std::cout << "{\"run\":" << jsonString(run) << ",\"outcome\":" << jsonString(outcome)
              << ",\"link\":" << jsonString(link.link) << "}\n";
    // The points are in the cloud by now, so the link has already been printed, and the separate
    // exit code tells a script that only the path is absent.
    if (*end == ui::CloudUpload::End::PathFailed) {
        std::cerr << "tervalo-cli: the path record file was not uploaded: " << upload.lastError
                  << "\n";
        return PathUploadFailed;
    }
    return Done;
}

}  // namespace tervalo::cli
