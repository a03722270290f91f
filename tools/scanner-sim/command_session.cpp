// One command connection of ScannerSimulator: cuts what the app sends into commands, acts on
// each and answers the way the scanner does. Replies are paced (SimulatorOptions::replyGap)
// because the app takes each read of the socket as one reply.

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <ctime>

#include "gnss_sentence.hpp"
#include "scanner_simulator.hpp"

namespace tervalo::sim {

namespace {

using Kind = Command::Kind;

constexpr std::string_view Serial = "TS-SIM-0001";
constexpr size_t AlbumWrite = 1000;  // bytes per write of a long album list
constexpr size_t RtkFields = 7;

bool isLoopback(uint32_t networkOrder) { return (ntohl(networkOrder) >> 24) == 127; }

std::string text(uint32_t networkOrder) { return net::Endpoint{networkOrder, 0}.addressText(); }

// The name the app gives a run: "MT" and the local start time.
std::string runNameNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The result has 17 characters and a terminator, so it fits with room to spare.
    char name[32];
    std::strftime(name, sizeof name, "MT%Y%m%d-%H%M%S", &local);
    return name;
}

// A command's index field; -1, which names no point, when it is too long for an int.
int indexOf(const std::string& field) {
    int value = -1;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() ? value : -1;
}

// Always writes RtkFields slots, so the reply has the same shape for any input. Two fields "a" and
// "b" give "CFGRTK/a/b/////"; fields after the seventh are dropped.
std::string rtkReply(const std::vector<std::string>& fields) {
    std::string reply = "CFGRTK";
    for (size_t i = 0; i < RtkFields; ++i) reply += "/" + (i < fields.size() ? fields[i] : "");
    return reply;
}

}  // namespace

class ScannerSimulator::Session {
public:
    Session(ScannerSimulator& sim, net::TcpStream& stream)
        : sim_(sim), stream_(stream), peer_(stream.peer()) {}

    void run() {
        sim_.log_("connection from " + peer_.addressText() + ":" + std::to_string(peer_.port));
        stream_.setNoDelay();  // a reply goes out when it is written, not with the next one
        CommandSplitter splitter;
        std::vector<std::byte> buffer(64 * 1024);
        while (!done_) {
            // Set only by a bind, so until then the loop goes straight to receive. Afterwards each
            // wait has to be bounded, or a silent app would delay the closing.
            if (closeAt_) {
                const auto left = *closeAt_ - Clock::now();
                if (left <= Clock::duration::zero()) {
                    // Recorded in the simulator so that a later connection does not schedule the
                    // closing again.
                    sim_.closeFired_ = true;
                    sim_.count(&SimulatorCounters::commandClosures);
                    sim_.log_("closing the command connection (--close-command-after)");
                    break;
                }
                // Rounding up keeps the last fraction from turning into a zero wait: 300 ns gives
                // 1, not 0. The cap of 100000 keeps the value within int and makes the loop look
                // at the deadline again.
                const auto micros = std::chrono::ceil<std::chrono::microseconds>(left).count();
                if (!stream_.pollReadable(static_cast<int>(std::min<int64_t>(micros, 100000)))) {
                    continue;
                }
            }
            const long n = stream_.receive(buffer);
            if (n <= 0) break;  // closed by the app, failed, or shut down by stop()
            const std::string_view read(reinterpret_cast<const char*>(buffer.data()),
                                        static_cast<size_t>(n));
            // TCP keeps no message boundaries, so a read may hold several commands or part of one.
            // The splitter outlives the reads and holds the unfinished rest.
            for (const std::string& piece : splitter.feed(read)) {
                handle(parseCommand(piece), piece);
                // Commands that arrived in the same read after an unbind are dropped.
                if (done_) break;
            }
        }
        if (!splitter.pending().empty()) {
            sim_.log_("connection ended inside a command: " + printable(splitter.pending()));
        }
        // A connection that never bound must leave the simulator's bind state alone.
        if (bound_) {
            {
                const std::lock_guard lock(sim_.mutex_);
                sim_.bound_ = false;
            }
            // Notified after the lock is released, so a woken thread does not run straight into a
            // held mutex.
            sim_.cv_.notify_all();
            sim_.log_(unbound_ ? "unbound by the app" : "app connection closed");
            if (sim_.mapping()) sim_.log_("the run goes on without the app");
        }
        stream_.shutdown();
    }

private:
    void handle(const Command& c, std::string_view piece) {
        if (!bound_ && c.kind != Kind::Bind) {
            sim_.log_("ignored before the bind: " + printable(piece));
            return;
        }
        {
            const std::lock_guard lock(sim_.countersMutex_);
            sim_.commands_.push_back(c);
            ++sim_.counters_.commands;
        }
        sim_.countersCv_.notify_all();
        if (c.kind != Kind::Unknown) sim_.log_("app: " + describe(c, piece));

        switch (c.kind) {
            case Kind::Bind:
                bind(c);
                break;
            case Kind::Start:
                sim_.startRun(c.args[0], c.args[1] == "1");
                break;
            case Kind::KillProc:
                sim_.stopRun();
                break;
            case Kind::Unbind:
                unbound_ = done_ = true;
                break;
            case Kind::FileList:
                for (const std::string& write : albumReplyWrites(albumNow(), AlbumWrite)) {
                    reply(write);
                }
                break;
            case Kind::Rename:
                changeAlbum([&](Album& a) {
                    if (!a.rename(c.args[0], c.args[1])) sim_.log_("no run " + c.args[0]);
                });
                break;
            case Kind::DeletePackage:
                changeAlbum([&](Album& a) {
                    const size_t removed = a.remove(c.args);
                    if (removed < c.args.size()) {
                        sim_.log_(std::to_string(c.args.size() - removed) + " of " +
                                  std::to_string(c.args.size()) + " runs to delete not found");
                    }
                });
                break;
            case Kind::DeleteAllPackage:
                changeAlbum([](Album& a) { a.clear(); });
                break;
            case Kind::ScanMode: {
                {
                    const std::lock_guard lock(sim_.mutex_);
                    sim_.scanMode_ = std::stoi(c.args[0].substr(0, 6));
                }
                sim_.cv_.notify_all();
                break;
            }
            case Kind::SubCamRecStart:
                reply("sCamInRec");
                break;
            case Kind::SubCamRecEnd:
                reply("sCamEndRec");
                break;
            case Kind::SubCamShot:
                reply(sim_.options_.photoFails ? "InsERR" : "InsOK");
                break;
            case Kind::CameraOption:
                if (sim_.options_.sonyShot) reply("sonyShot");
                break;
            case Kind::RtkSettings: {
                {
                    const std::lock_guard lock(sim_.mutex_);
                    sim_.rtk_ = c.args;
                }
                reply(rtkReply(c.args));
                // The receiver says whether corrections come in: RTK float or fixed.
                const int quality =
                    sim_.options_.gnss
                        ? fixQualityAt(Clock::now() - sim_.startedAt_, sim_.options_.gnssFixPeriod)
                        : 0;
                reply(quality == 4 || quality == 5 ? "RTKY" : "RTKN");
                break;
            }
            case Kind::RtkCheck: {
                std::vector<std::string> fields;
                {
                    const std::lock_guard lock(sim_.mutex_);
                    fields = sim_.rtk_;
                }
                reply(rtkReply(fields));
                break;
            }
            case Kind::ForestMarks: {
                // Forest tags: the whole payload, UTF-8 names kept, so that a look at the log
                // shows exactly what the scanner was given. The scanner answers nothing.
                std::string payload;
                for (const char ch : c.args[0])
                    payload += static_cast<unsigned char>(ch) < 0x20 ? '.' : ch;
                sim_.log_("forest marks, " + std::to_string(c.args[0].size()) +
                          " bytes: " + payload);
                break;
            }
            case Kind::AddControlPoint:
            case Kind::DeleteControlPoint:
            case Kind::MoveControlPoint:
                controlPoint(c);  // field survey
                break;
            case Kind::MeshMode:
            case Kind::ExitMeshMode:
                break;  // the scanner acts on these without a word
            case Kind::Unknown:
                sim_.log_("ignored: " + printable(piece));
                break;
        }
    }

    void bind(const Command& c) {
        const uint32_t app = sim_.appOverride_.value_or(peer_.address);
        if (!sim_.options_.allowNonLoopback && !isLoopback(app)) {
            sim_.log_("refusing to bind: would send to " + text(app) + ", outside 127.0.0.0/8");
            done_ = true;
            return;
        }
        if (!reply("OK")) return;
        std::array<uint16_t, 4> ports{};
        {
            const std::lock_guard lock(sim_.mutex_);
            ports = {sim_.heartbeatPort_, sim_.pointPort_, sim_.posePort_, sim_.gnssPort_};
        }
        if (!sim_.options_.appPortsFile.empty()) {
            if (auto error = readAppPorts(sim_.options_.appPortsFile, ports)) sim_.log_(*error);
        }
        Clock::time_point firstBind;
        {
            const std::lock_guard lock(sim_.mutex_);
            sim_.heartbeatPort_ = ports[0];
            sim_.pointPort_ = ports[1];
            sim_.posePort_ = ports[2];
            sim_.gnssPort_ = ports[3];
            sim_.bound_ = true;
            ++sim_.bindCount_;
            sim_.appAddress_ = app;
            if (!sim_.firstBindAt_) sim_.firstBindAt_ = Clock::now();
            firstBind = *sim_.firstBindAt_;
        }
        sim_.cv_.notify_all();
        sim_.count(&SimulatorCounters::binds);
        bound_ = true;
        if (sim_.options_.closeCommandAfter.count() > 0 && !sim_.closeFired_) {
            closeAt_ = firstBind + sim_.options_.closeCommandAfter;
        }
        sim_.log_("bound: app " + c.args[0] + " version " + c.args[1] + ", sending to " +
                  text(app) + (sim_.mapping() ? "; a run is in progress" : ""));
        reply(deviceInformation(sim_.options_.model, sim_.options_.firmware, Serial));
        if (sim_.options_.autostart && sim_.phase_ == Phase::Idle)
            sim_.startRun(runNameNow(), true);
    }

    // The scanner acts on these without a word; its list is logged after each change.
    void controlPoint(const Command& c) {
        std::string list;
        bool known = true;
        {
            const std::lock_guard lock(sim_.mutex_);
            ControlPoints& points = sim_.controlPoints_;
            if (c.kind == Kind::AddControlPoint) points.add();
            if (c.kind == Kind::DeleteControlPoint) known = points.remove(indexOf(c.args[0]));
            if (c.kind == Kind::MoveControlPoint) {
                known = points.move(indexOf(c.args[0]), indexOf(c.args[1]));
            }
            list = points.text();
        }
        if (!known) sim_.log_("no control point at that index");
        sim_.log_("control points: " + list);
    }

    std::vector<std::string> albumNow() {
        const std::lock_guard lock(sim_.mutex_);
        // Both album paths settle the simulator to the current time under the same lock before
        // they touch album_.
        sim_.settle(Clock::now());
        return sim_.album_.names();
    }

    // The change runs with sim_.mutex_ held, so it must not lock that mutex itself. The reply
    // waits until the lock is gone, since pacing can sleep.
    template <typename Change>
    void changeAlbum(Change change) {
        {
            const std::lock_guard lock(sim_.mutex_);
            sim_.settle(Clock::now());
            change(sim_.album_);
        }
        reply("RNOK");
    }

    // One write, at least replyGap after the one before. False when the connection failed.
    bool reply(std::string_view text) {
        // With a gap of 30 ms and the last reply at 100 ms, a reply ready at 110 ms waits until
        // 130 ms; one ready at 200 ms goes at once.
        if (lastReply_) std::this_thread::sleep_until(*lastReply_ + sim_.options_.replyGap);
        int error = 0;
        lastReply_ = Clock::now();
        if (stream_.send(text, &error)) return true;
        sim_.log_("reply " + printable(text) + " not sent: " + net::errorText(error));
        // Ends the loop in run, so callers need not check the result unless they have more to do.
        done_ = true;
        return false;
    }

    ScannerSimulator& sim_;
    net::TcpStream& stream_;
    const net::Endpoint peer_;
    bool bound_ = false;
    bool unbound_ = false;
    bool done_ = false;
    std::optional<Clock::time_point> closeAt_;
    std::optional<Clock::time_point> lastReply_;
};

// Returns only when the connection is over, so the references held by the session stay valid
// throughout.
void ScannerSimulator::serve(net::TcpStream& stream) { Session(*this, stream).run(); }

}  // namespace tervalo::sim
