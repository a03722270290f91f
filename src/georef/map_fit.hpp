#pragma once

#include <Eigen/Geometry>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "types/nmea_record.hpp"

namespace tervalo::georef {

// A pose of the scanner's path in its own frame (right-handed, z up, metres).
struct ScannerPose {
    uint32_t label = 0;
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    Eigen::Quaterniond rotation = Eigen::Quaterniond::Identity();
};

struct FitSettings {
    // Fix qualities used: 4 (RTK fixed) with weight 1, 5 (RTK float) with `floatWeight`; with
    // `allowStandalone`, 1 (GPS) and 2 (DGPS) too, with `standaloneWeight` (for tests: such
    // fixes are metres off).
    double floatWeight = 0.1;
    bool allowStandalone = false;
    double standaloneWeight = 0.001;
    // Where the antenna sits in the scanner's frame, metres.
    Eigen::Vector3d antennaOffset = Eigen::Vector3d::Zero();
    // Rotation about the vertical only: the scanner's z axis is trusted to be up.
    bool verticalOnly = false;
    // The target CRS by EPSG code; 0: the WGS-84 UTM zone of the run.
    int epsg = 0;
    // Refusals: fewer fixes than this; fixes spread less than this across the direction the
    // fit needs (metres); a residual RMS above this (metres).
    size_t minFixes = 10;
    double minSpread = 1.0;
    double maxRms = 0.10;
    // A fix is rejected when its residual is above `outlierFloor` and above `outlierFactor`
    // times the median (both scaled by the fix's weight).
    double outlierFloor = 0.10;
    double outlierFactor = 4.0;
    // A fix between path poses more labels apart than this (poses lost) has no position.
    uint32_t maxPathGap = 10;
};

// A fix with the scanner's antenna position at its time of arrival.
struct FixPair {
    int64_t receivedMs = 0;
    int quality = 0;
    double weight = 1;
    double latitude = 0, longitude = 0, height = 0;
    Eigen::Vector3d scanner = Eigen::Vector3d::Zero();    // the antenna, scanner frame
    Eigen::Vector3d projected = Eigen::Vector3d::Zero();  // easting, northing, height
    double residual = 0;
    bool rejected = false;
};

struct FitReport {
    bool georeferenced = false;
    std::string refusal;  // why not, when not
    int epsg = 0;
    std::string crsName, wkt;
    size_t sentences = 0;     // lines of the NMEA record
    size_t ggaFixes = 0;      // GGA sentences with a position
    size_t qualityFixes = 0;  // of a quality the fit uses
    size_t withoutPose = 0;   // of those, at a time the path does not cover
    size_t used = 0, rejected = 0;
    double rmsResidual = 0, maxResidual = 0;  // metres, over the used fixes
    // Scanner frame to the CRS: projected = rotation * scanner + translation.
    Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
    Eigen::Vector3d translation = Eigen::Vector3d::Zero();
    double headingDegrees = 0;  // the scanner's x axis, clockwise from grid north
    std::vector<FixPair> fixes;

    Eigen::Vector3d apply(const Eigen::Vector3d& scanner) const {
        return rotation * scanner + translation;
    }
};

// The fixes of a quality the fit uses, each with the scanner's antenna position at its time of
// arrival: between the two path poses around the fraction of a label that the record's arrival
// times give, the position interpolated and the rotation slerped. Counts go to `report`.
std::vector<FixPair> pairFixes(const std::vector<NmeaRecordLine>& lines,
                               const std::vector<ScannerPose>& path, const FitSettings& settings,
                               FitReport& report);

// Pairs the fixes of a run's NMEA record with its path and solves the rigid transform from the
// scanner's frame to the projected CRS (least squares, with outlier rejection). The report says
// why when the run cannot be georeferenced.
FitReport fitMapFrame(const std::vector<NmeaRecordLine>& lines,
                      const std::vector<ScannerPose>& path, const FitSettings& settings);

// The rigid transform that takes `from` onto `to` with the least weighted squared error:
// Eigen::umeyama when the weights are equal, its weighted form otherwise. With `verticalOnly`
// the rotation is about z alone (in closed form: GCC 12 warns falsely inside Eigen's planar
// umeyama). Points are columns.
Eigen::Matrix4d solveRigid(const Eigen::Matrix3Xd& from, const Eigen::Matrix3Xd& to,
                           const Eigen::VectorXd& weights, bool verticalOnly);

// The report as JSON (the fixes' residuals included when `withFixes`).
std::string reportJson(const FitReport& report, bool withFixes);

}  // namespace tervalo::georef
