#include <algorithm>
#include <cmath>

#include "georef/gga_fix.hpp"
#include "georef/map_fit.hpp"

namespace tervalo::georef {

namespace {

// Where between its pose and the next a sentence arrived: the time since its pose came over
// the pose period there, which the arrival times of the poses over a few seconds give (a line
// fitted to (time, label)).
class LabelClock {
public:
    explicit LabelClock(const std::vector<NmeaRecordLine>& lines) {
        for (const NmeaRecordLine& l : lines) {
            if (l.label) samples_.push_back({double(l.labelMs) / 1000, double(*l.label)});
        }
        std::sort(samples_.begin(), samples_.end(),
                  [](const Sample& a, const Sample& b) { return a.t < b.t; });
    }

    // The fraction of a label at `t` (seconds), the pose `label` having come at `labelT`.
    double labelAt(double t, uint32_t label, double labelT) const {
        constexpr double Window = 5;  // seconds each side
        const auto from = std::lower_bound(samples_.begin(), samples_.end(), t - Window,
                                           [](const Sample& s, double v) { return s.t < v; });
        double n = 0, st = 0, sl = 0, stt = 0, stl = 0;
        for (auto it = from; it != samples_.end() && it->t <= t + Window; ++it) {
            const double dt = it->t - t, dl = it->label - label;
            n += 1, st += dt, sl += dl, stt += dt * dt, stl += dt * dl;
        }
        const double denominator = n * stt - st * st;
        if (n < 2 || denominator <= 1e-12) return label;  // no rate known: at the pose
        const double perSecond = (n * stl - st * sl) / denominator;
        return label + std::clamp((t - labelT) * perSecond, 0.0, 1.0);
    }

private:
    struct Sample {
        double t, label;
    };
    std::vector<Sample> samples_;
};

double weightOf(int quality, const FitSettings& s) {
    if (quality == 4) return 1;
    if (quality == 5) return s.floatWeight;
    if (s.allowStandalone && (quality == 1 || quality == 2)) return s.standaloneWeight;
    return 0;
}

}  // namespace

std::vector<FixPair> pairFixes(const std::vector<NmeaRecordLine>& lines,
                               const std::vector<ScannerPose>& path, const FitSettings& settings,
                               FitReport& report) {
    // The path by label (the first pose of a label, should one come twice).
    std::vector<size_t> byLabel(path.size());
    for (size_t i = 0; i < path.size(); ++i) byLabel[i] = i;
    std::stable_sort(byLabel.begin(), byLabel.end(),
                     [&](size_t a, size_t b) { return path[a].label < path[b].label; });
    const LabelClock clock(lines);

    std::vector<FixPair> out;
    report.sentences = lines.size();
    for (const NmeaRecordLine& line : lines) {
        const auto fix = parseGgaFix(line.sentence);
        if (!fix) continue;
        ++report.ggaFixes;
        const double weight = weightOf(fix->quality, settings);
        if (weight <= 0) continue;
        ++report.qualityFixes;
        if (!line.label || path.empty()) {
            ++report.withoutPose;
            continue;
        }
        const double at =
            clock.labelAt(double(line.receivedMs) / 1000, *line.label, double(line.labelMs) / 1000);
        // The poses on either side of `at`.
        const auto upper =
            std::lower_bound(byLabel.begin(), byLabel.end(), at,
                             [&](size_t i, double v) { return double(path[i].label) < v; });
        const bool exact = upper != byLabel.end() && double(path[*upper].label) == at;
        if (upper == byLabel.end() || (upper == byLabel.begin() && !exact)) {
            ++report.withoutPose;
            continue;
        }
        const ScannerPose& b = path[*upper];
        const ScannerPose& a = exact ? b : path[*(upper - 1)];
        if (b.label - a.label > settings.maxPathGap) {
            ++report.withoutPose;
            continue;
        }
        const double f = b.label == a.label ? 0 : (at - a.label) / double(b.label - a.label);
        const Eigen::Vector3d position = a.position + f * (b.position - a.position);
        const Eigen::Quaterniond rotation = a.rotation.slerp(f, b.rotation).normalized();
        FixPair pair;
        pair.receivedMs = line.receivedMs;
        pair.quality = fix->quality;
        pair.weight = weight;
        pair.latitude = fix->latitude;
        pair.longitude = fix->longitude;
        pair.height = fix->altitude;
        pair.scanner = position + rotation * settings.antennaOffset;
        out.push_back(pair);
    }
    return out;
}

}  // namespace tervalo::georef
