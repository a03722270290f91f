/*
 * Runs the simulator's life cycle: it checks the options, opens the sockets, starts the worker
 * threads, takes command connections and moves a run through idle, mapping and saving. start()
 * does everything that can fail before it creates a thread, and stop() undoes it in the reverse
 * sense: wake, join, then close. Run state is changed under mutex_ and announced on cv_, while
 * counters and the command list have their own lock and condition, which waitFor() uses. Where
 * both locks are needed, mutex_ is taken first.
 */
#include "scanner_simulator.hpp"

#include <arpa/inet.h>

#include <cmath>

#include "cloud_file.hpp"
#include "cloud_player.hpp"
#include "net/ports_file.hpp"
#include "procedural_scene.hpp"
#include "scene_generator.hpp"

namespace tervalo::sim {

namespace {

bool isLoopback(uint32_t networkOrder) { return (ntohl(networkOrder) >> 24) == 127; }

// Adds in unsigned, because a 16-bit sum would wrap to a wrong but valid port: 65000 + 1000 gives
// 66000 and so nullopt, not 464.
std::optional<uint16_t> offsetPort(uint16_t port, uint16_t offset) {
    const unsigned sum = unsigned{port} + offset;
    if (sum > 65535) return std::nullopt;
    return static_cast<uint16_t>(sum);
}

// Both bounds are inclusive; NaN and the infinities fail whatever the bounds.
bool within(double value, double lo, double hi) {
    return std::isfinite(value) && value >= lo && value <= hi;
}

}  // namespace

// Returns the first problem found. start() relies on a pass here: it dereferences the parsed
// addresses and offset ports without testing them again, so a check removed here needs a
// replacement there.
std::string validateOptions(const SimulatorOptions& o) {
    const auto checkAddress = [&](const std::string& value, const char* name) -> std::string {
        const auto endpoint = net::Endpoint::parse(value, 0);
        if (!endpoint) return std::string(name) + " '" + value + "' is not an IPv4 address";
        if (!o.allowNonLoopback && !isLoopback(endpoint->address)) {
            return std::string(name) + " " + value +
                   " is outside 127.0.0.0/8 (pass --allow-non-loopback to use it)";
        }
        return {};
    };
    if (auto e = checkAddress(o.address, "address"); !e.empty()) return e;
    if (!o.appAddress.empty()) {
        if (auto e = checkAddress(o.appAddress, "app address"); !e.empty()) return e;
    }
    if (!o.foreignSender.empty()) {
        if (auto e = checkAddress(o.foreignSender, "foreign sender"); !e.empty()) return e;
        // Both strings have passed checkAddress by now, so neither parse can come back empty.
        if (net::Endpoint::parse(o.foreignSender, 0)->address ==
            net::Endpoint::parse(o.address, 0)->address) {
            return "the foreign sender must not be the scanner's address";
        }
    }
    const std::pair<const char*, uint16_t> ports[] = {{"command", o.commandPort},
                                                      {"point", o.pointPort},
                                                      {"heartbeat", o.heartbeatPort},
                                                      {"pose", o.posePort},
                                                      {"GNSS", o.gnssPort}};
    for (const auto& [name, port] : ports) {
        const auto sum = offsetPort(port, o.portOffset);
        if (!sum) {
            return std::string(name) + " port " + std::to_string(port) + " plus the offset " +
                   std::to_string(o.portOffset) + " exceeds 65535";
        }
        // The sum is 0 only when port and offset both are. For the command port that asks the
        // system for a free one; the other four are destinations, where 0 names nothing.
        if (*sum == 0 && std::string_view(name) != "command") {
            return std::string(name) + " port must not be 0";
        }
    }
    // within() includes its bounds, so the tiny lower limit is what keeps a rate of 0 out.
    if (!within(o.rate, 1e-9, 1e9)) {
        return "the rate must be above 0 and at most 1e9 points per second";
    }
    if (o.pointsPerDatagram < 1 || o.pointsPerDatagram > net::MaxPointsPerDatagram) {
        return "points per datagram must be 1 to " + std::to_string(net::MaxPointsPerDatagram);
    }
    if (!within(o.poseRate, 1e-9, 1000)) return "the pose rate must be above 0 and at most 1000";
    if (o.heartbeatInterval.count() <= 0 || o.gnssInterval.count() <= 0 ||
        o.gnssFixPeriod.count() <= 0) {
        return "the heartbeat and GNSS intervals and the fix period must be positive";
    }
    // The bind reply is model@firmware&serial, so a separator inside either name would shift where
    // its reader splits it.
    const auto plainText = [](const std::string& s) {
        return !s.empty() && s.find_first_of("@&/") == std::string::npos;
    };
    if (!plainText(o.model)) return "the model must be a name without '@', '&' or '/'";
    if (!plainText(o.firmware)) return "the firmware must be a version without '@', '&' or '/'";
    if (o.sensor < 0 || o.sensor > 99 || o.sdStatus < 0 || o.sdStatus > 99) {
        return "the sensor and SD status codes must be 0 to 99";
    }
    if (!within(o.cpuTemperature, -100, 200)) return "the CPU temperature must be -100 to 200";
    // The size is tested first, so it is known to be finite and not negative when it serves as the
    // upper bound for the used space.
    if (!within(o.diskSizeG, 0, 1e6) || !within(o.diskUsedG, 0, o.diskSizeG)) {
        return "the disk size must be 0 to 1e6 and the used space 0 to the disk size";
    }
    if (!within(o.diskFillRateG, 0, 1e6)) return "the disk fill rate must be 0 to 1e6";
    if (o.album > 100000) return "the album holds at most 100000 fake runs";
    if (o.savingTime.count() < 0 || o.replyGap.count() < 0 || o.replyGap.count() > 10000 ||
        o.closeCommandAfter.count() < 0 || o.stallHeartbeatAfter.count() < 0) {
        return "times must not be negative, and the reply gap at most 10 s";
    }
    if (!within(o.dropFraction, 0, 1)) return "the drop fraction must be 0 to 1";
    // Field survey: the settings text is the reply's seven fields.
    if (!o.rtkSettings.empty() &&
        std::count(o.rtkSettings.begin(), o.rtkSettings.end(), '/') != 6) {
        // Only the separators are counted, so empty fields are accepted: six slashes alone make
        // seven empty fields.
        return "--rtk-settings needs seven fields joined by \"/\"";
    }
    return {};
}

// The array is both input and output: the caller fills it with fallback ports and entries the file
// names are overwritten. A returned string is an error, and the array is then untouched.
std::optional<std::string> readAppPorts(const std::string& file,
                                        std::array<uint16_t, 4>& heartbeatPointPoseGnss) {
    const auto named = net::readPortsFile(file);
    if (!named) return "cannot read the app's ports file " + file;
    const char* const names[] = {"heartbeat", "point", "pose", "gnss"};
    for (size_t i = 0; i < heartbeatPointPoseGnss.size(); ++i) {
        // A name that is absent or given as 0 keeps the caller's port. The names must stay in the
        // array's order, since the index links the two.
        const auto it = named->find(names[i]);
        if (it != named->end() && it->second != 0) heartbeatPointPoseGnss[i] = it->second;
    }
    return std::nullopt;
}

std::optional<std::string> writeCommandPort(const SimulatorOptions& options, uint16_t port) {
    if (options.portsFile.empty()) return std::nullopt;
    return net::writePortsFile(options.portsFile, {{"command", port}});
}

// log_ and streamClock_ read options_, not the moved-from parameter; this works because options_
// is declared before them in the class and is therefore initialized first.
ScannerSimulator::ScannerSimulator(SimulatorOptions options)
    : options_(std::move(options)),
      log_(options_.quiet),
      streamClock_(options_.streamClock ? options_.streamClock
                                        : std::make_shared<SteadyStreamClock>()) {
    // Field survey: the RTK settings the scanner starts with.
    if (!options_.rtkSettings.empty()) {
        // Splits at each slash and keeps empty pieces: "a//b" gives "a", "" and "b". For the last
        // piece end is npos, and substr clips the oversized length to the end of the text. This
        // runs before validateOptions(), so the count of seven is only assured once start() has
        // accepted the options.
        size_t start = 0;
        while (true) {
            const size_t end = options_.rtkSettings.find('/', start);
            rtk_.push_back(options_.rtkSettings.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
}

ScannerSimulator::~ScannerSimulator() { stop(); }

// Returns nullopt on success. Threads are created last, so the setup before them writes the shared
// state without taking mutex_.
std::optional<StartFailure> ScannerSimulator::start() {
    using Kind = StartFailure::Kind;
    // The flag is never reset, so a failed start() also uses up the object; another attempt needs
    // a new one.
    if (started_.exchange(true)) return StartFailure{Kind::BadOption, "already started"};
    if (std::string error = validateOptions(options_); !error.empty()) {
        return StartFailure{Kind::BadOption, error};
    }
    self_ = net::Endpoint::parse(options_.address, 0)->address;
    if (!options_.appAddress.empty()) {
        appOverride_ = net::Endpoint::parse(options_.appAddress, 0)->address;
    }
    pointPort_ = *offsetPort(options_.pointPort, options_.portOffset);
    heartbeatPort_ = *offsetPort(options_.heartbeatPort, options_.portOffset);
    posePort_ = *offsetPort(options_.posePort, options_.portOffset);
    gnssPort_ = *offsetPort(options_.gnssPort, options_.portOffset);
    scanMode_ = ScannerStatus{}.scanMode;
    for (std::string& name : fakeRuns(options_.album)) album_.add(std::move(name));

    if (!options_.cloudFile.empty()) {
        CloudFile file = loadCloudFile(options_.cloudFile);
        if (!file.ok()) return StartFailure{Kind::BadCloud, file.error};
        orderAlongWalk(file.points, options_.seed);
        log_("cloud " + options_.cloudFile + ": " + std::to_string(file.points.size()) + " points" +
             (file.skippedNonFinite
                  ? " (" + std::to_string(file.skippedNonFinite) + " non-finite skipped)"
                  : ""));
        // Ordering and counting come before this move, which turns the points into a shared
        // constant vector. cloud_ being set is also what makeSource() tests to choose playback.
        cloud_ = std::make_shared<const std::vector<net::ScannerPoint>>(std::move(file.points));
    } else {
        scene_ = std::make_shared<const ProceduralScene>(options_.seed);
        // A temporary generator that has emitted no points gives the pose at the start of the
        // path. It is kept so that startRun() can put walk_ back there.
        walkStart_ = SceneGenerator(scene_, options_.seed, options_.rate).pose();
        walk_ = walkStart_;
    }

    int error = 0;
    const net::Endpoint at{self_, *offsetPort(options_.commandPort, options_.portOffset)};
    if (!listener_.listen(at, &error)) {
        return StartFailure{Kind::Network, "cannot listen on " + at.addressText() + ":" +
                                               std::to_string(at.port) + ": " +
                                               net::errorText(error)};
    }
    if (!udp_.bind(self_, 0, &error)) {
        // running_ is still false, so stop() would return at once and close nothing. Each failure
        // from here on must itself close what was opened before it.
        listener_.close();
        return StartFailure{
            Kind::Network, "cannot bind UDP on " + options_.address + ": " + net::errorText(error)};
    }
    if (!options_.foreignSender.empty() &&
        !foreign_.bind(net::Endpoint::parse(options_.foreignSender, 0)->address, 0, &error)) {
        listener_.close();
        udp_.close();
        return StartFailure{Kind::Network, "cannot bind UDP on the foreign sender " +
                                               options_.foreignSender + ": " +
                                               net::errorText(error)};
    }
    // Written only after listen() has succeeded, because with command port 0 the real number is
    // not known earlier.
    if (auto failure = writeCommandPort(options_, listener_.localPort())) {
        listener_.close();
        udp_.close();
        foreign_.close();
        return StartFailure{Kind::BadOption, *failure};
    }
    // Set before the threads are created, so that they start with both values in place.
    startedAt_ = Clock::now();
    running_ = true;
    streamThread_ = std::jthread([this] { streamLoop(); });
    telemetryThread_ = std::jthread([this] { telemetryLoop(); });
    acceptThread_ = std::jthread([this] { acceptLoop(); });
    log_("listening on " + options_.address + ":" + std::to_string(listener_.localPort()) +
         "; app ports: points " + std::to_string(pointPort_) + ", heartbeat " +
         std::to_string(heartbeatPort_) + ", pose " + std::to_string(posePort_) + ", GNSS " +
         std::to_string(gnssPort_) + "; " + std::to_string(std::llround(options_.rate)) +
         " points/s, " + std::to_string(options_.pointsPerDatagram) + " per datagram; " +
         options_.model + " " + options_.firmware);
    return std::nullopt;
}

// The exchange lets one caller through; a call before a successful start(), or a second one, does
// nothing.
void ScannerSimulator::stop() {
    if (!running_.exchange(false)) return;
    {
        // stopping_ is atomic, yet it is set under the lock: otherwise a thread that had just
        // tested it and was about to wait on cv_ could miss the notification and sleep on.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    // Makes a blocked accept() return, after stopping_ is set so that acceptLoop() sees it. The
    // sockets are closed only after the joins, so no thread is left using them. Joining the accept
    // thread also covers the session thread, which acceptLoop() ends on its way out.
    listener_.shutdown();
    for (std::jthread* t : {&acceptThread_, &telemetryThread_, &streamThread_}) {
        if (t->joinable()) t->join();
    }
    listener_.close();
    udp_.close();
    foreign_.close();
    log_("stopped after " + std::to_string(pointsSent()) + " points");
}

SimulatorCounters ScannerSimulator::counters() const {
    const std::lock_guard lock(countersMutex_);
    return counters_;
}

// An already satisfied condition returns true without waiting; otherwise each count() triggers a
// new test. done runs with countersMutex_ held, so it must work from its argument alone: calling
// counters() or pointsSent() would lock the same mutex twice, and album() would take the two locks
// in the wrong order.
bool ScannerSimulator::waitFor(const std::function<bool(const SimulatorCounters&)>& done,
                               std::chrono::milliseconds timeout) const {
    std::unique_lock lock(countersMutex_);
    return countersCv_.wait_for(lock, timeout, [&] { return done(counters_); });
}

std::vector<Command> ScannerSimulator::commandsReceived() const {
    const std::lock_guard lock(countersMutex_);
    return commands_;
}

std::vector<std::string> ScannerSimulator::album() const {
    const std::lock_guard lock(mutex_);
    return album_.names();
}

std::vector<int> ScannerSimulator::controlPoints() const {
    const std::lock_guard lock(mutex_);
    return controlPoints_.points();
}

// settle() calls this with mutex_ held, which fixes the lock order: code holding countersMutex_
// must not go on to take mutex_. The notification follows the unlock, so a woken waiter need not
// block on it again.
void ScannerSimulator::count(uint64_t SimulatorCounters::*counter, uint64_t n) {
    {
        const std::lock_guard lock(countersMutex_);
        counters_.*counter += n;
    }
    countersCv_.notify_all();
}

void ScannerSimulator::acceptLoop() {
    // The session thread reads the stream; this thread only shuts it down (safe from any
    // thread) and closes it once the session has been joined.
    std::unique_ptr<net::TcpStream> stream;
    // Declared after stream so that it is destroyed first: a jthread joins in its destructor, and
    // the session uses the stream until then.
    std::jthread session;
    // The order matters: shutdown() unblocks a session waiting in a read, join() waits for it to
    // leave serve(), and only then may the stream it refers to be destroyed.
    const auto endSession = [&] {
        if (!stream) return;
        stream->shutdown();
        session.join();
        stream.reset();
    };
    while (true) {
        std::optional<net::TcpStream> accepted = listener_.accept();
        {
            // Tested before the result is used, since stop() makes accept() return too. A
            // connection that arrives at that moment is dropped here unserved.
            const std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        if (!accepted) {
            // Without the pause a lasting failure would spin this loop; with it there are at most
            // about 20 tries a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // e.g. out of files
            continue;
        }
        if (stream) log_("new connection replaces the current one");
        // The old session is joined before the new one starts, so two serve() calls never overlap.
        endSession();
        count(&SimulatorCounters::connections);
        stream = std::make_unique<net::TcpStream>(std::move(*accepted));
        // The stream lives on the heap, so the pointer stays valid until endSession() has joined
        // this thread.
        session = std::jthread([this, s = stream.get()] { serve(*s); });
    }
    endSession();
}

void ScannerSimulator::startRun(const std::string& name, bool keep) {
    {
        const std::lock_guard lock(mutex_);
        // A run starts only from Idle; otherwise the call leaves the current run's name, start
        // time and control points alone.
        if (phase_ != Phase::Idle) {
            log_(phase_ == Phase::Mapping ? "START while mapping: ignored"
                                          : "START while the last run is saved: ignored");
            return;
        }
        phase_ = Phase::Mapping;
        ++runCount_;
        controlPoints_.clear();  // field survey: each run keeps its own control points
        runName_ = name;
        keepRun_ = keep;
        runStartedAt_ = Clock::now();
        if (scene_) walk_ = walkStart_;  // a run walks the path from its start
    }
    cv_.notify_all();
    // Counted after the phase has changed, so a waitFor() caller that sees the new count knows the
    // run has begun.
    count(&SimulatorCounters::runsStarted);
    log_("run " + name + " started" + (keep ? "" : " (not kept on the card)"));
}

void ScannerSimulator::stopRun() {
    {
        const std::lock_guard lock(mutex_);
        if (phase_ != Phase::Mapping) {
            log_(phase_ == Phase::Idle ? "KILLPROC while idle: ignored"
                                       : "KILLPROC while saving: ignored");
            return;
        }
        const Clock::time_point now = Clock::now();
        // Added in the same locked step that leaves Mapping, so status() counts this run's time
        // once: as running time before, as part of the total after.
        mappedBefore_ += now - runStartedAt_;
        phase_ = Phase::Saving;
        savingUntil_ = now + options_.savingTime;
        // With a saving time of 0 the run is finished right here. Otherwise this does nothing yet,
        // and a later settle() must end the phase.
        settle(now);
    }
    cv_.notify_all();
    log_("run stopped; " + std::to_string(pointsSent()) + " points sent in total");
}

// Does nothing until the deadline, so it can be called at any time with mutex_ held. With 1500 ms
// of saving, a call at 1499 ms returns and one at 1500 ms finishes the run.
void ScannerSimulator::settle(Clock::time_point now) {
    if (phase_ != Phase::Saving || now < savingUntil_) return;
    phase_ = Phase::Idle;
    if (keepRun_) album_.add(runName_);
    // Runs that are not kept count too. The album and phase are updated first, so they are in
    // place for whoever waits on this counter.
    count(&SimulatorCounters::runsSaved);
    cv_.notify_all();
    log_("run " + runName_ + (keepRun_ ? " saved" : " ended"));
}

ScannerStatus ScannerSimulator::status(Clock::time_point now) const {
    const Clock::duration mapped =
        mappedBefore_ + (phase_ == Phase::Mapping ? now - runStartedAt_ : Clock::duration{});
    // The 60-second period with a double keeps fractions: 90 s is 1.5 minutes, which at 0.5 GB a
    // minute raises 12.3 to 13.05.
    const double minutes = std::chrono::duration<double, std::ratio<60>>(mapped).count();
    // The values are matched to ScannerStatus by position, so they must follow its field order;
    // swapping two doubles would still compile. Used space stops at the disk size: by default
    // after 47.3 / 0.5 = 94.6 minutes of mapping.
    return {options_.sensor,
            scanMode_,
            options_.cpuTemperature,
            options_.diskSizeG,
            std::min(options_.diskSizeG, options_.diskUsedG + options_.diskFillRateG * minutes),
            options_.sdStatus,
            phase_ != Phase::Idle};
}

// Each call builds a fresh source. start() sets either cloud_ or scene_, so it must have succeeded
// before this is called.
std::unique_ptr<PointSource> ScannerSimulator::makeSource() const {
    if (cloud_) return std::make_unique<CloudPlayer>(cloud_);
    return std::make_unique<SceneGenerator>(scene_, options_.seed, options_.rate);
}

}  // namespace tervalo::sim
