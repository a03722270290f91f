// The map frame fitted to RTK fixes: the fit against synthetic surveys, the pairing of fixes
// with the path, the CRS choice and its WKT through PROJ, the NMEA record's lines.
#include <gtest/gtest.h>
#include <proj.h>

#include <numbers>

#include "files/run_georef.hpp"
#include "georef/gga_fix.hpp"
#include "georef_synthetic.hpp"

namespace tervalo::georef {
namespace {

using test::Survey;

// The right-hand factor acts first: the tilt about x, then the yaw about the vertical. Angles are
// in degrees.
Eigen::Matrix3d yawTilt(double yawDegrees, double tiltDegrees) {
    const double d = std::numbers::pi / 180;
    return (Eigen::AngleAxisd(yawDegrees * d, Eigen::Vector3d::UnitZ()) *
            Eigen::AngleAxisd(tiltDegrees * d, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// One survey with the outcome expected of its fit. The last two fields count only when the fit is
// accepted, so refused cases leave them at 0.
struct FitCase {
    const char* name;
    Survey survey;
    FitSettings settings;
    bool georeferenced;
    const char* refusal;  // a part of the reason
    size_t rejected;
    double maxTranslationError;  // metres
};

class FitTable : public ::testing::TestWithParam<FitCase> {};

// Fits the frame from the survey's fixes and path alone, then compares the result with the
// rotation and translation that made those fixes.
TEST_P(FitTable, RecoversTheTransformOrSaysWhyNot) {
    const FitCase& c = GetParam();
    const FitReport r = fitMapFrame(c.survey.lines(), c.survey.path(), c.settings);
    EXPECT_EQ(r.georeferenced, c.georeferenced) << r.refusal;
    // An empty text is found in any string, so accepted cases pass here whatever the reason holds.
    EXPECT_NE(r.refusal.find(c.refusal), std::string::npos) << r.refusal;
    // A refused fit has no transform to check.
    if (!c.georeferenced) return;
    EXPECT_EQ(r.epsg, 32632);
    EXPECT_EQ(r.rejected, c.rejected);
    // No fix may go missing for want of a pose: the path runs on past the last fix, so each fix
    // lies between two poses. With 60 fixes the last is at label 590.5 and the path ends at 610.
    EXPECT_EQ(r.used + r.rejected, size_t(c.survey.fixes));
    // The transform, checked where the points are: the walk's extremes.
    for (double label : {0.0, 157.0, 314.0, 471.0}) {
        // On the figure of eight a label is a hundredth of a radian, so 157, 314 and 471 are about
        // the quarter, half and three-quarter turn. On the straight walk they are 15.7, 31.4 and
        // 47.1 m along it.
        const Eigen::Vector3d truth = c.survey.rotation * c.survey.at(label) + c.survey.translation;
        EXPECT_LT((r.apply(c.survey.at(label)) - truth).norm(), c.maxTranslationError) << label;
    }
    // The reported RMS is that of the noise (three axes of it), give or take.
    EXPECT_LE(r.rmsResidual, std::max(0.002, c.survey.noise * std::sqrt(3.0) * 1.3));
}

// The one degree of tilt means that a full fit must recover more than a turn about the vertical.
Survey noisy(double noise, std::vector<int> outliers = {}, int fixes = 60) {
    Survey s;
    s.rotation = yawTilt(30, 1);
    s.noise = noise;
    s.outliers = std::move(outliers);
    s.fixes = fixes;
    return s;
}

FitSettings verticalOnly() {
    FitSettings s;
    s.verticalOnly = true;
    return s;
}

// A line of points leaves the rotation about that line open, so a full fit has to refuse this
// walk. There is no tilt, so a turn about the vertical alone describes it exactly.
Survey straightYaw() {
    Survey s;
    s.straight = true;
    s.rotation = yawTilt(-75, 0);
    return s;
}

// An outlier is moved by (8, -3, 2), about 8.8 m, far beyond the 2 cm of noise around it. Noise of
// 0.3 m on each axis makes residuals of about 0.52 m in space, which the default settings must
// refuse. GoogleTest builds test names from the case names, so these may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Surveys, FitTable,
    ::testing::Values(
        FitCase{"exact", noisy(0), {}, true, "", 0, 0.002},
        FitCase{"noise2cm", noisy(0.02, {}, 200), {}, true, "", 0, 0.02},
        FitCase{"oneOutlierIn200", noisy(0.02, {77}, 200), {}, true, "", 1, 0.02},
        FitCase{"tooFew", noisy(0, {}, 5), {}, false, "too few RTK fixes: 5", 0, 0},
        FitCase{"collinear", straightYaw(), {}, false, "along a line", 0, 0},
        FitCase{"collinearTurnsAboutTheVertical", straightYaw(), verticalOnly(), true, "", 0,
                0.002},
        FitCase{"verticalOnlyOfATurn",
                [] {
                    Survey s = noisy(0.01);
                    // Replaces the tilted rotation of noisy(), which a turn about the vertical
                    // could not reproduce.
                    s.rotation = yawTilt(123, 0);
                    return s;
                }(),
                verticalOnly(), true, "", 0, 0.02},
        FitCase{"residualsTooLarge", noisy(0.3), {}, false, "residuals are too large", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixPairing, InterpolatesBetweenPosesAndSkipsFixesInAPathGap) {
    Survey s;
    std::vector<ScannerPose> path;
    for (const ScannerPose& p : s.path()) {
        // A small gap (labels 51, 52 lost) and a long one (labels 101 to 139).
        if ((p.label > 50 && p.label < 53) || (p.label > 100 && p.label < 140)) continue;
        // Fix 5, at label 50.5, is left between poses 50 and 53 and is still paired. Fixes 10 to
        // 13 lie between 100 and 140, too far apart to bridge, while fix 14 at 140.5 has both
        // neighbours again.
        path.push_back(p);
    }
    const auto lines = s.lines();
    FitReport counts;
    const auto pairs = pairFixes(lines, path, {}, counts);
    // Fixes 10, 11, 12 and 13 (labels 100 .. 130) fall in the long gap.
    EXPECT_EQ(counts.withoutPose, 4u);
    ASSERT_EQ(pairs.size(), lines.size() - 4);
    for (const FixPair& p : pairs) {
        // Fix i is received at the base time + i x 1000 + 50 ms; the whole-number division drops
        // the 50 and gives i back.
        const int fix = int((p.receivedMs - 1'700'000'000'000) / 1000);
        // The fix comes 50 ms after its pose, half of the 100 ms to the next label. Across the
        // three-label gap the chord leaves the arc by about 3 mm, which is why fix 5 gets the
        // wider tolerance.
        const Eigen::Vector3d expected = s.at(fix * 10 + 0.5);
        // Straight-line interpolation over a short arc of the walk.
        EXPECT_LT((p.scanner - expected).norm(), fix == 5 ? 0.01 : 0.001) << fix;
    }
}

TEST(FixPairing, AntennaOffsetTurnsWithTheScanner) {
    std::vector<ScannerPose> path;
    const Eigen::Quaterniond turned(
        Eigen::AngleAxisd(std::numbers::pi / 2, Eigen::Vector3d::UnitZ()));
    // The scanner moves 1 m along x per label and faces the same way throughout, so any offset
    // across x comes from the antenna alone.
    for (uint32_t k = 0; k < 20; ++k) path.push_back({k, {double(k), 0, 0}, turned});
    std::vector<NmeaRecordLine> lines;
    for (int i = 0; i < 10; ++i) {
        lines.push_back({i * 100 + 50, uint32_t(i), i * 100, test::gga(46.5, 7.5, 5, 500)});
    }
    FitSettings settings;
    settings.antennaOffset = {0.1, 0, 0.3};  // ahead and above
    FitReport counts;
    const auto pairs = pairFixes(lines, path, settings, counts);
    ASSERT_EQ(pairs.size(), 10u);
    // Fix 3 is half-way between x = 3 and x = 4. The offset (0.1, 0, 0.3) turned by 90 degrees is
    // (0, 0.1, 0.3), so it adds nothing to x.
    EXPECT_NEAR(pairs[3].scanner.x(), 3.5, 1e-9);
    EXPECT_NEAR(pairs[3].scanner.y(), 0.1, 1e-9);  // ahead is +y once turned
    EXPECT_NEAR(pairs[3].scanner.z(), 0.3, 1e-9);
    // Quality 5 in a GGA sentence is a float RTK solution, weighted apart from a fixed one.
    EXPECT_EQ(pairs[3].weight, settings.floatWeight);
}

TEST(UtmZone, EdgesAndHemispheres) {
    // EPSG codes are 32600 + zone in the north and 32700 + zone in the south. Zones are 6 degrees
    // wide from -180: 7.5 gives 187.5 / 6 = 31.25, hence zone 32. Longitude 180 would come out as
    // 61 and belongs to zone 60; at 60 N, 5 E the plain rule gives 31, but the widened zone 32
    // applies.
    struct {
        double lat, lon;
        int epsg;
    } cases[] = {
        {46.5, 7.5, 32632},       {46.5, 6.0, 32632},  // a western edge belongs to its zone
        {46.5, 5.9999999, 32631}, {0.0, 7.5, 32632},   // the equator is north
        {-0.000001, 7.5, 32732},  {-33.9, 18.4, 32734}, {-45.0, -180.0, 32701},
        {10.0, 180.0, 32660},     {60.0, 5.0, 32632},  // southern Norway's wide zone
        {78.0, 15.0, 32633},      {-78.0, 15.0, 32733},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utmZoneEpsg(c.lat, c.lon), c.epsg) << c.lat << " " << c.lon;
}

TEST(Projection, WktReadsBackThroughProjAsTheSameCrs) {
    // Two UTM zones and the Swiss grid. The same point serves all three, though it lies far
    // outside zone 34, whose central meridian is 21 degrees east.
    for (int epsg : {32632, 32734, 2056}) {
        std::string error;
        const auto p = Projection::fromEpsg(epsg, &error);
        ASSERT_TRUE(p) << error;
        const auto again = Projection::fromDefinition(p->wkt(), &error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->name(), p->name());
        const auto a = p->forward(46.9, 7.4), b = again->forward(46.9, 7.4);
        // Both results are optional, so they are checked before they are read.
        ASSERT_TRUE(a && b);
        EXPECT_NEAR(a->easting, b->easting, 1e-6);
        EXPECT_NEAR(a->northing, b->northing, 1e-6);
        // There and back within a centimetre (1e-7 degrees): the Swiss projection's inverse
        // is a series that PROJ cuts off at about a millimetre.
        const auto back = p->inverse(a->easting, a->northing);
        EXPECT_NEAR(back->latitude, 46.9, 1e-7);
        EXPECT_NEAR(back->longitude, 7.4, 1e-7);
    }
    // The local frame is tied to no place on Earth, so its WKT must give an engineering CRS. PROJ
    // is asked directly for the type, and the object is destroyed before the context it was
    // created in.
    PJ_CONTEXT* context = proj_context_create();
    PJ* local = proj_create(context, localFrameWkt().c_str());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(proj_get_type(local), PJ_TYPE_ENGINEERING_CRS);
    proj_destroy(local);
    proj_context_destroy(context);
    std::string error;
    // 4326 is a known CRS, but its coordinates are degrees, not metres on a plane; 999999 is no
    // known code.
    EXPECT_FALSE(Projection::fromEpsg(4326, &error));
    EXPECT_NE(error.find("not a projected CRS"), std::string::npos) << error;
    EXPECT_FALSE(Projection::fromEpsg(999999, &error));
}

TEST(GgaFix, ReadsPositionsAndRefusesBrokenSentences) {
    // A position in the south and west, so the signs must come from the letters S and W, as the
    // digits carry none.
    const auto fix = parseGgaFix(test::gga(-33.5, -70.25, 4, 512.25));
    ASSERT_TRUE(fix);
    EXPECT_NEAR(fix->latitude, -33.5, 1e-9);
    EXPECT_NEAR(fix->longitude, -70.25, 1e-9);
    EXPECT_EQ(fix->quality, 4);
    EXPECT_DOUBLE_EQ(fix->altitude, 512.25);
    std::string bad = test::gga(46.5, 7.5, 4, 500);
    // Character 20 is the last digit of the latitude's whole minutes: 4630 becomes 4631. The
    // sentence stays well formed, and only its checksum no longer matches.
    bad[20] = bad[20] == '1' ? '2' : '1';
    for (const std::string& s :
         {bad, std::string("$GPGGA,1200"), std::string("$GPRMC,120000,A,4630.0,N,00730.0,E"),
          std::string("$GPGGA,120000.00,,N,,E,0,00,99.9,,M,,M,,")}) {
        EXPECT_FALSE(parseGgaFix(s)) << s;
    }
}

TEST(NmeaRecord, LinesKeepOneSentenceEachAndACutTailIsNotRead) {
    // Both sentences of one read get the same time and pose in front, the empty line gives no
    // record, and the byte that is not ASCII is written as a question mark.
    const std::string lines = nmeaRecordLines(1700000000123, PoseStamp{42, 1700000000100},
                                              "$GPGGA,1*00\r\n$GPRMC,2\xff*00\r\n\r\n");
    EXPECT_EQ(lines,
              "1700000000123,42,1700000000100,$GPGGA,1*00\n"
              "1700000000123,42,1700000000100,$GPRMC,2?*00\n");
    // Without a pose the two fields stay empty but their commas remain, so the sentence is still
    // the fourth field.
    EXPECT_EQ(nmeaRecordLines(5, std::nullopt, "$X"), "5,,,$X\n");
    size_t unreadable = 0;
    // The last line has no line break, as when writing stopped half-way; it is neither returned
    // nor counted as unreadable. The three records are the two from above and the one without a
    // pose.
    const auto parsed = parseNmeaRecord(
        lines + "garbage\n5,,,$X\n5,7,,$Y\n1700000000999,43,1700000000900,$GPG", &unreadable);
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(unreadable, 2u);  // no prefix; a label without its time
    EXPECT_EQ(parsed[0].label, 42u);
    EXPECT_EQ(parsed[0].labelMs, 1700000000100);
    EXPECT_EQ(parsed[1].sentence, "$GPRMC,2?*00");
    EXPECT_FALSE(parsed[2].label);
}

}  // namespace
}  // namespace tervalo::georef
