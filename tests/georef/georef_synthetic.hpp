#pragma once

// A synthetic survey for the georeference tests: a scanner walking a figure of eight, its path
// poses at 10 Hz and GGA fixes at 1 Hz of where its antenna was under a known transform.

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "georef/map_fit.hpp"
#include "georef/projection.hpp"
#include "types/nmea_record.hpp"

namespace tervalo::georef::test {

// $GPGGA with minutes to eight decimals (a millimetre), as survey receivers write them.
inline std::string gga(double latitude, double longitude, int quality, double altitude) {
    const auto dm = [](double degrees, int digits) {
        const double a = std::abs(degrees);
        const int whole = static_cast<int>(a);
        char out[32];
        std::snprintf(out, sizeof out, "%0*d%011.8f", digits, whole, (a - whole) * 60);
        return std::string(out);
    };
    char rest[64];
    std::snprintf(rest, sizeof rest, ",%d,16,0.7,%.4f,M,47.0,M,,", quality, altitude);
    const std::string body = "GPGGA,120000.00," + dm(latitude, 2) + (latitude < 0 ? ",S," : ",N,") +
                             dm(longitude, 3) + (longitude < 0 ? ",W" : ",E") + rest;
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

struct Survey {
    Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
    Eigen::Vector3d translation{500000, 5150000, 540};
    int epsg = 32632;
    double noise = 0;           // metres, each axis
    int fixes = 60;             // one a second
    double radius = 20;         // of the walk
    bool straight = false;      // a straight walk instead of the figure of eight
    std::vector<int> outliers;  // fixes moved 8 m

    Eigen::Vector3d at(double label) const {
        const double s = label * 0.01;
        if (straight) return {label * 0.1, 0, 0};
        return {radius * std::cos(s), radius * 0.75 * std::sin(2 * s), 0.5 * std::sin(s)};
    }
    std::vector<ScannerPose> path() const {
        std::vector<ScannerPose> out;
        for (uint32_t k = 0; k <= uint32_t(fixes) * 10 + 10; ++k) {
            out.push_back({k, at(k), Eigen::Quaterniond::Identity()});
        }
        return out;
    }
    // A fix 50 ms after every tenth pose: its label is that pose's, the scanner half-way on.
    std::vector<NmeaRecordLine> lines() const {
        const auto projection = Projection::fromEpsg(epsg, nullptr);
        std::mt19937 random(7);
        std::normal_distribution<double> n(0, noise);
        std::vector<NmeaRecordLine> out;
        for (int i = 0; i < fixes; ++i) {
            Eigen::Vector3d p = rotation * at(i * 10 + 0.5) + translation;
            if (noise > 0) p += Eigen::Vector3d(n(random), n(random), n(random));
            for (int o : outliers) {
                if (o == i) p += Eigen::Vector3d(8, -3, 2);
            }
            const auto ll = projection->inverse(p.x(), p.y());
            const int64_t poseMs = 1'700'000'000'000 + i * 1000;
            out.push_back({poseMs + 50, uint32_t(i * 10), poseMs,
                           gga(ll->latitude, ll->longitude, 4, p.z())});
        }
        return out;
    }
};

}  // namespace tervalo::georef::test
