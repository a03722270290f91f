#include "scanner_simulator.hpp"

#include <arpa/inet.h>

#include <array>
#include <cmath>

#include "cloud_file.hpp"
#include "cloud_player.hpp"
#include "procedural_scene.hpp"
#include "scene_generator.hpp"

namespace tervalo::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view HeartbeatIdle = "3/1/45.5/59.6/12.3/1/PCDOK";
constexpr std::string_view HeartbeatMapping = "3/1/45.5/59.6/12.3/1/PCDNOOK";

bool isLoopback(uint32_t networkOrder) { return (ntohl(networkOrder) >> 24) == 127; }

std::string text(uint32_t networkOrder) { return net::Endpoint{networkOrder, 0}.addressText(); }

std::optional<uint16_t> offsetPort(uint16_t port, uint16_t offset) {
    const unsigned sum = unsigned{port} + offset;
    if (sum > 65535) return std::nullopt;
    return static_cast<uint16_t>(sum);
}

}  // namespace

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
    const std::pair<const char*, uint16_t> ports[] = {
        {"command", o.commandPort}, {"point", o.pointPort}, {"heartbeat", o.heartbeatPort}};
    for (const auto& [name, port] : ports) {
        if (!offsetPort(port, o.portOffset)) {
            return std::string(name) + " port " + std::to_string(port) + " plus the offset " +
                   std::to_string(o.portOffset) + " exceeds 65535";
        }
    }
    if (o.pointPort + o.portOffset == 0 || o.heartbeatPort + o.portOffset == 0) {
        return "the point and heartbeat ports must not be 0";
    }
    if (!std::isfinite(o.rate) || o.rate <= 0 || o.rate > 1e9) {
        return "the rate must be above 0 and at most 1e9 points per second";
    }
    if (o.pointsPerDatagram < 1 || o.pointsPerDatagram > net::MaxPointsPerDatagram) {
        return "points per datagram must be 1 to " + std::to_string(net::MaxPointsPerDatagram);
    }
    if (o.heartbeatInterval.count() <= 0) return "the heartbeat interval must be positive";
    return {};
}

ScannerSimulator::ScannerSimulator(SimulatorOptions options)
    : options_(std::move(options)), log_(options_.quiet) {}

ScannerSimulator::~ScannerSimulator() { stop(); }

std::optional<StartFailure> ScannerSimulator::start() {
    using Kind = StartFailure::Kind;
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

    if (!options_.cloudFile.empty()) {
        CloudFile file = loadCloudFile(options_.cloudFile);
        if (!file.ok()) return StartFailure{Kind::BadCloud, file.error};
        orderAlongWalk(file.points, options_.seed);
        log_("cloud " + options_.cloudFile + ": " + std::to_string(file.points.size()) + " points" +
             (file.skippedNonFinite
                  ? " (" + std::to_string(file.skippedNonFinite) + " non-finite skipped)"
                  : ""));
        cloud_ = std::make_shared<const std::vector<net::ScannerPoint>>(std::move(file.points));
    } else {
        scene_ = std::make_shared<const ProceduralScene>(options_.seed);
    }

    int error = 0;
    const net::Endpoint at{self_, *offsetPort(options_.commandPort, options_.portOffset)};
    if (!listener_.listen(at, &error)) {
        return StartFailure{Kind::Network, "cannot listen on " + at.addressText() + ":" +
                                               std::to_string(at.port) + ": " +
                                               net::errorText(error)};
    }
    if (!udp_.bind(self_, 0, &error)) {
        listener_.close();
        return StartFailure{Kind::Network, "cannot bind UDP on " + options_.address + ": " +
                                               net::errorText(error)};
    }
    running_ = true;
    streamThread_ = std::jthread([this] { streamLoop(); });
    heartbeatThread_ = std::jthread([this] { heartbeatLoop(); });
    acceptThread_ = std::jthread([this] { acceptLoop(); });
    log_("listening on " + options_.address + ":" + std::to_string(listener_.localPort()) +
         "; app ports: points " + std::to_string(pointPort_) + ", heartbeat " +
         std::to_string(heartbeatPort_) + "; " + std::to_string(std::llround(options_.rate)) +
         " points/s, " + std::to_string(options_.pointsPerDatagram) + " per datagram");
    return std::nullopt;
}

void ScannerSimulator::stop() {
    if (!running_.exchange(false)) return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    listener_.shutdown();
    for (std::jthread* t : {&acceptThread_, &heartbeatThread_, &streamThread_}) {
        if (t->joinable()) t->join();
    }
    listener_.close();
    udp_.close();
    log_("stopped after " + std::to_string(pointsSent_.load()) + " points");
}

void ScannerSimulator::acceptLoop() {
    // The session thread reads the stream; this thread only shuts it down (safe from any
    // thread) and closes it once the session has been joined.
    std::unique_ptr<net::TcpStream> stream;
    std::jthread session;
    const auto endSession = [&] {
        if (!stream) return;
        stream->shutdown();
        session.join();
        stream.reset();
    };
    while (true) {
        std::optional<net::TcpStream> accepted = listener_.accept();
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        if (!accepted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // e.g. out of files
            continue;
        }
        if (stream) log_("new connection replaces the current one");
        endSession();
        stream = std::make_unique<net::TcpStream>(std::move(*accepted));
        session = std::jthread([this, s = stream.get()] { serve(*s); });
    }
    endSession();
}

void ScannerSimulator::serve(net::TcpStream& stream) {
    const net::Endpoint peer = stream.peer();
    log_("connection from " + peer.addressText() + ":" + std::to_string(peer.port));
    bool boundHere = false;
    bool unbind = false;
    std::array<std::byte, 4096> buffer;
    while (!unbind) {
        const long n = stream.receive(buffer);
        if (n <= 0) break;  // closed by the app, failed, or shut down by stop()
        const std::string_view read(reinterpret_cast<const char*>(buffer.data()),
                                    static_cast<size_t>(n));
        for (const std::string_view piece : splitCommands(read)) {
            const Command command = parseCommand(piece);
            if (!boundHere && command.kind != Command::Kind::Bind) {
                log_("ignored before the bind: " + printable(piece));
                continue;
            }
            switch (command.kind) {
                case Command::Kind::Bind:
                    if (!bind(stream, peer, command)) unbind = true;
                    boundHere = !unbind;
                    break;
                case Command::Kind::Start:
                    startRun(command.runName);
                    break;
                case Command::Kind::KillProcess:
                    stopRun();
                    break;
                case Command::Kind::Unbind:
                    unbind = true;
                    break;
                case Command::Kind::Unknown:
                    log_("ignored: " + printable(piece));
                    break;
            }
            if (unbind) break;
        }
    }
    if (boundHere) {
        {
            const std::lock_guard lock(mutex_);
            bound_ = false;
        }
        cv_.notify_all();
        log_(unbind ? "unbound by the app" : "app connection closed");
    }
    stream.shutdown();
}

bool ScannerSimulator::bind(net::TcpStream& stream, const net::Endpoint& peer,
                            const Command& command) {
    const uint32_t app = appOverride_.value_or(peer.address);
    if (!options_.allowNonLoopback && !isLoopback(app)) {
        log_("refusing to bind: would send to " + text(app) + ", outside 127.0.0.0/8");
        return false;
    }
    int error = 0;
    if (!stream.send("OK", &error)) {
        log_("cannot answer the bind: " + net::errorText(error));
        return false;
    }
    {
        const std::lock_guard lock(mutex_);
        bound_ = true;
        ++bindCount_;
        appAddress_ = app;
    }
    cv_.notify_all();
    log_("bound: app " + command.appAddress + " version " + command.appVersion + ", sending to " +
         text(app));
    if (options_.autostart && !mapping_) startRun("autostart");
    return true;
}

void ScannerSimulator::startRun(const std::string& name) {
    {
        const std::lock_guard lock(mutex_);
        if (mapping_) {
            log_("START while mapping: ignored");
            return;
        }
        mapping_ = true;
        ++runCount_;
    }
    cv_.notify_all();
    log_("run " + name + " started");
}

void ScannerSimulator::stopRun() {
    {
        const std::lock_guard lock(mutex_);
        if (!mapping_) {
            log_("KILLPROC while idle: ignored");
            return;
        }
        mapping_ = false;
    }
    cv_.notify_all();
    log_("run stopped; " + std::to_string(pointsSent_.load()) + " points sent in total");
}

void ScannerSimulator::heartbeatLoop() {
    uint64_t lastBind = 0;
    Clock::time_point due;
    std::unique_lock lock(mutex_);
    while (true) {
        cv_.wait(lock, [&] { return stopping_ || bound_; });
        if (stopping_) return;
        if (bindCount_ != lastBind) {
            lastBind = bindCount_;
            due = Clock::now();  // the first heartbeat goes right after the bind
        }
        const bool changed = cv_.wait_until(
            lock, due, [&] { return stopping_ || !bound_ || bindCount_ != lastBind; });
        if (changed) continue;
        const net::Endpoint to{appAddress_, heartbeatPort_};
        const std::string_view beat = mapping_ ? HeartbeatMapping : HeartbeatIdle;
        lock.unlock();
        int error = 0;
        if (!udp_.sendTo(std::as_bytes(std::span(beat)), to, &error)) {
            log_("heartbeat not sent: " + net::errorText(error));
        }
        due += options_.heartbeatInterval;
        if (due < Clock::now()) due = Clock::now() + options_.heartbeatInterval;
        lock.lock();
    }
}

std::unique_ptr<PointSource> ScannerSimulator::makeSource() const {
    if (cloud_) return std::make_unique<CloudPlayer>(cloud_);
    return std::make_unique<SceneGenerator>(scene_, options_.seed, options_.rate);
}

}  // namespace tervalo::sim
