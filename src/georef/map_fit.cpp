/*
 * Finds the rigid transform from the scanner's frame to a projected CRS and reports how well it
 * fits. Fixes paired with poses are projected, checked for enough spread, then solved and thinned
 * of outliers in rounds. Each stage can end the run with a refusal, and the report still carries
 * the counts gathered so far. The residuals decide both which fixes stay and whether the result is
 * accepted.
 */
#include "georef/map_fit.hpp"

#include <Eigen/Eigenvalues>
#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "georef/projection.hpp"

namespace tervalo::georef {

namespace {

std::string metres(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%.3f m", v);
    return out;
}

// Whether the scanner's positions span what the fit needs: a plane (or more) for a full
// rotation, which a line leaves free to turn about itself; any horizontal extent for a turn
// about the vertical. The spread is the standard deviation across the narrowest needed axis.
std::optional<std::string> degenerate(const std::vector<FixPair>& fixes, bool verticalOnly,
                                      double minSpread) {
    // Needs at least one fix, as the mean divides by the count; fitMapFrame has made sure of
    // three.
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (const FixPair& f : fixes) mean += f.scanner;
    mean /= double(fixes.size());
    Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
    for (const FixPair& f : fixes) {
        Eigen::Vector3d d = f.scanner - mean;
        // Without height the smallest eigenvalue is 0 and the largest is the wider horizontal
        // spread.
        if (verticalOnly) d.z() = 0;
        covariance += d * d.transpose();
    }
    covariance /= double(fixes.size());
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(covariance);
    // Rounding can leave a tiny negative eigenvalue, whose root would be NaN.
    const Eigen::Vector3d values = eigen.eigenvalues().cwiseMax(0);  // ascending
    // Points at x = 0, 2, 4 on a line have eigenvalues 0, 0 and 2.67: spread 0 for a full
    // rotation, 1.63 for a turn about the vertical.
    const double spread = std::sqrt(verticalOnly ? values(2) : values(1));
    if (spread >= minSpread) return std::nullopt;
    if (verticalOnly) {
        return "the fixes lie too close together (spread " + metres(spread) + ", at least " +
               metres(minSpread) + " needed)";
    }
    return "the fixes lie along a line (spread " + metres(spread) + " across it, at least " +
           metres(minSpread) + " needed): the rotation about that line is unknown";
}

}  // namespace

Eigen::Matrix4d solveRigid(const Eigen::Matrix3Xd& from, const Eigen::Matrix3Xd& to,
                           const Eigen::VectorXd& weights, bool verticalOnly) {
    // Needs at least one point, and weights with a sum above zero, since the means divide by it.
    const bool equal = (weights.array() == weights(0)).all();
    if (equal && !verticalOnly) return Eigen::umeyama(from, to, false);
    const double total = weights.sum();
    const Eigen::Vector3d fromMean = from * weights / total, toMean = to * weights / total;
    const Eigen::Matrix3Xd a = from.colwise() - fromMean, b = to.colwise() - toMean;
    Eigen::Matrix3d r = Eigen::Matrix3d::Identity();
    if (verticalOnly) {
        double sin = 0, cos = 0;
        for (Eigen::Index i = 0; i < a.cols(); ++i) {
            // Weighted sums of the horizontal cross and dot products; their atan2 is the best
            // angle. (1, 0) onto (0, 1) gives sin 1, cos 0: 90 degrees. Heights affect only the
            // translation.
            sin += weights(i) * (a(0, i) * b(1, i) - a(1, i) * b(0, i));
            cos += weights(i) * (a(0, i) * b(0, i) + a(1, i) * b(1, i));
        }
        r = Eigen::AngleAxisd(std::atan2(sin, cos), Eigen::Vector3d::UnitZ()).toRotationMatrix();
    } else {
        const Eigen::Matrix3d h = b * weights.asDiagonal() * a.transpose();
        const Eigen::JacobiSVD<Eigen::Matrix3d> svd(h, Eigen::ComputeFullU | Eigen::ComputeFullV);
        Eigen::Matrix3d d = Eigen::Matrix3d::Identity();
        // A determinant of -1 would be a mirror image, not a rotation. Flipping the axis of the
        // smallest singular value, which comes last, costs the least fit.
        if ((svd.matrixU() * svd.matrixV().transpose()).determinant() < 0) d(2, 2) = -1;
        r = svd.matrixU() * d * svd.matrixV().transpose();
    }
    Eigen::Matrix4d out = Eigen::Matrix4d::Identity();
    out.topLeftCorner<3, 3>() = r;
    // Takes the weighted mean of `from` exactly onto that of `to`.
    out.topRightCorner<3, 1>() = toMean - r * fromMean;
    return out;
}

FitReport fitMapFrame(const std::vector<NmeaRecordLine>& lines,
                      const std::vector<ScannerPose>& path, const FitSettings& settings) {
    FitReport report;
    std::vector<FixPair> fixes = pairFixes(lines, path, settings, report);
    // Moves `fixes` into the report, so the caller must return straight away. georeferenced stays
    // false.
    const auto refuse = [&](std::string why) {
        report.refusal = std::move(why);
        report.fixes = std::move(fixes);
        return report;
    };
    // Three is the floor whatever minFixes says: fewer points cannot fix a full rotation.
    if (fixes.size() < std::max<size_t>(settings.minFixes, 3)) {
        return refuse("too few RTK fixes: " + std::to_string(fixes.size()) + " with a scanner " +
                      "position, at least " +
                      std::to_string(std::max<size_t>(settings.minFixes, 3)) + " needed");
    }

    // The CRS: the one asked for, or the UTM zone of the fixes' middle.
    int epsg = settings.epsg;
    if (epsg == 0) {
        double lat = 0, lon = 0;
        for (const FixPair& f : fixes) lat += f.latitude, lon += f.longitude;
        epsg = utmZoneEpsg(lat / double(fixes.size()), lon / double(fixes.size()));
    }
    std::string error;
    const auto projection = Projection::fromEpsg(epsg, &error);
    if (!projection) return refuse("no CRS: " + error);
    report.epsg = projection->epsg() ? projection->epsg() : epsg;
    report.crsName = projection->name();
    report.wkt = projection->wkt();
    for (FixPair& f : fixes) {
        const auto xy = projection->forward(f.latitude, f.longitude);
        if (!xy) return refuse("PROJ cannot convert a fix into " + report.crsName);
        // Only the horizontal position is projected; the height is the fix's altitude unchanged.
        f.projected = {xy->easting, xy->northing, f.height};
    }
    if (auto why = degenerate(fixes, settings.verticalOnly, settings.minSpread)) {
        return refuse(*why);
    }

    // Least squares about the first fix (survey magnitudes cost digits in the sums), then
    // rejection of the fixes far beyond the median residual, until the set stays the same.
    const Eigen::Vector3d origin = fixes.front().projected;
    const auto n = static_cast<Eigen::Index>(fixes.size());
    Eigen::Matrix3Xd from(3, n), to(3, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        from.col(i) = fixes[size_t(i)].scanner;
        to.col(i) = fixes[size_t(i)].projected - origin;
    }
    std::vector<bool> used(fixes.size(), true);
    Eigen::Matrix4d t = Eigen::Matrix4d::Identity();
    for (int round = 0; round < 20; ++round) {
        std::vector<Eigen::Index> keep;
        for (Eigen::Index i = 0; i < n; ++i) {
            if (used[size_t(i)]) keep.push_back(i);
        }
        // Checked in each round, since rejection may have shrunk the set below what the first
        // check allowed.
        if (keep.size() < std::max<size_t>(settings.minFixes, 3)) {
            return refuse("too few fixes agree: " + std::to_string(keep.size()) + " of " +
                          std::to_string(fixes.size()) + " after rejecting outliers");
        }
        Eigen::Matrix3Xd a(3, Eigen::Index(keep.size())), b(3, Eigen::Index(keep.size()));
        Eigen::VectorXd w(Eigen::Index(keep.size()));
        for (size_t k = 0; k < keep.size(); ++k) {
            a.col(Eigen::Index(k)) = from.col(keep[k]);
            b.col(Eigen::Index(k)) = to.col(keep[k]);
            w(Eigen::Index(k)) = fixes[size_t(keep[k])].weight;
        }
        t = solveRigid(a, b, w, settings.verticalOnly);
        std::vector<double> scaled;
        // Residuals are taken for the rejected fixes too, so one can come back when a better
        // transform brings it close. The median below comes from the used ones alone.
        for (Eigen::Index i = 0; i < n; ++i) {
            FixPair& f = fixes[size_t(i)];
            f.residual =
                (t.topLeftCorner<3, 3>() * from.col(i) + t.topRightCorner<3, 1>() - to.col(i))
                    .norm();
            if (used[size_t(i)]) scaled.push_back(f.residual * std::sqrt(f.weight));
        }
        // For an even count this takes the upper of the two middle values: the third smallest of
        // four.
        std::nth_element(scaled.begin(), scaled.begin() + long(scaled.size() / 2), scaled.end());
        const double limit = settings.outlierFactor * scaled[scaled.size() / 2];
        std::vector<bool> next(fixes.size());
        for (size_t i = 0; i < fixes.size(); ++i) {
            const FixPair& f = fixes[i];
            // The floor meets the plain residual, the limit the weighted one. With a median of
            // 0.02 and factor 4 the limit is 0.08: at weight 1, 0.09 m stays by the 0.10 floor and
            // 0.2 m goes; at weight 0.1, 0.2 m scales to 0.063 and stays.
            next[i] =
                f.residual <= settings.outlierFloor || f.residual * std::sqrt(f.weight) <= limit;
        }
        // The same set would solve to the same transform, so the rounds have settled.
        if (next == used) break;
        used = next;
    }

    report.rotation = t.topLeftCorner<3, 3>();
    // The solve ran relative to `origin`; adding it back gives full CRS coordinates.
    report.translation = t.topRightCorner<3, 1>() + origin;
    const Eigen::Vector3d x = report.rotation.col(0);
    // atan2(east, north) counts clockwise from north: an x axis pointing east gives 90, one
    // pointing west -90, which becomes 270.
    report.headingDegrees = std::fmod(std::atan2(x.x(), x.y()) * 180 / std::numbers::pi + 360, 360);
    double squares = 0, weights = 0;
    for (size_t i = 0; i < fixes.size(); ++i) {
        FixPair& f = fixes[i];
        f.rejected = !used[i];
        if (f.rejected) {
            ++report.rejected;
            continue;
        }
        ++report.used;
        // Weighted as in the solve, whereas maxResidual below is the plain distance.
        squares += f.weight * f.residual * f.residual;
        weights += f.weight;
        report.maxResidual = std::max(report.maxResidual, f.residual);
    }
    report.rmsResidual = std::sqrt(squares / weights);
    report.fixes = std::move(fixes);
    // This refusal keeps the transform and the residuals, so the report can show how far off the
    // fit was.
    if (report.rmsResidual > settings.maxRms) {
        report.refusal = "the residuals are too large: RMS " + metres(report.rmsResidual) +
                         ", at most " + metres(settings.maxRms) + " allowed";
        return report;
    }
    report.georeferenced = true;
    return report;
}

std::string reportJson(const FitReport& r, bool withFixes) {
    // To a tenth of a millimetre, as the double nearest that decimal (it prints short).
    const auto round = [](double v, double unit) { return std::round(v / unit) / (1 / unit); };
    // The ordered type keeps the keys in the order written here.
    nlohmann::ordered_json j;
    j["georeferenced"] = r.georeferenced;
    if (!r.georeferenced) j["refusal"] = r.refusal;
    j["crs"] = {{"epsg", r.epsg}, {"name", r.crsName}};
    j["sentences"] = r.sentences;
    j["gga_fixes"] = r.ggaFixes;
    j["rtk_fixes"] = r.qualityFixes;
    j["fixes_without_pose"] = r.withoutPose;
    j["fixes_used"] = r.used;
    j["fixes_rejected"] = r.rejected;
    j["rms_residual_m"] = round(r.rmsResidual, 1e-4);
    j["max_residual_m"] = round(r.maxResidual, 1e-4);
    // No fix is counted as used when the run was refused before the fit ended; the identity
    // defaults would then look like a result.
    if (r.used > 0) {
        j["heading_deg"] = round(r.headingDegrees, 1e-4);
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (int i = 0; i < 3; ++i) {
            // Not rounded like the rest: an error of 0.00005 in an entry would move a point 1000 m
            // away by 5 cm.
            rows.push_back({r.rotation(i, 0), r.rotation(i, 1), r.rotation(i, 2)});
        }
        j["rotation"] = rows;
        j["translation"] = {round(r.translation.x(), 1e-4), round(r.translation.y(), 1e-4),
                            round(r.translation.z(), 1e-4)};
    }
    if (withFixes) {
        nlohmann::ordered_json fixes = nlohmann::ordered_json::array();
        // After a refusal ahead of the solve, the rows show the defaults: residual 0 and not
        // rejected.
        for (const FixPair& f : r.fixes) {
            fixes.push_back({{"received_ms", f.receivedMs},
                             {"quality", f.quality},
                             {"residual_m", round(f.residual, 1e-4)},
                             {"rejected", f.rejected}});
        }
        j["fixes"] = fixes;
    }
    return j.dump();
}

}  // namespace tervalo::georef
