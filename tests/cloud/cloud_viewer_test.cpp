/*
 * Exercises the cloud viewer over real HTTPS: the tests upload runs through the fixture's upload
 * helper and read them back through a TLS client that verifies the freshly generated certificate.
 * The strided copy that cuts fields out of a mapped file is first checked alone, without a server.
 * For the HTTPS tests, set-up writes the certificate, the key and a small web folder, and each
 * test then calls start with the viewer configuration before it asks for a client or expects a
 * failure.
 */
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cloud_fixture.hpp"
#include "thinned_view.hpp"

namespace tervalo::cloud {
namespace {

constexpr const char* RunName = "ts_abc_MT20240315-142501";

TEST(StridedRecords, EveryStepthRecordCutToItsFieldsAtAnyOffset) {
    support::TempDir temp("tervalo-strided");
    // Ten records of 20 bytes and 4 loose ones make 204, and 204 / 20 leaves 10 whole records, so
    // the tail must not count.
    const std::string bytes = recordBytes(10, 20) + "tail";  // a part record at the end
    const std::string path = (temp / "points").string();
    std::ofstream(path, std::ios::binary) << bytes;
    const auto file = std::make_shared<const MappedFile>(path);
    // Record size 20, step 3, then the field range: 16 bytes from offset 4 of a record. Ten
    // records at step 3 give 4 taken, rounded up.
    const StridedRecords records(file, 20, 3, 4, 16);
    EXPECT_EQ(records.records(), 10u);
    EXPECT_EQ(records.taken(), 4u);  // 0, 3, 6, 9
    std::string expected;
    for (size_t r : {0, 3, 6, 9}) expected += bytes.substr(r * 20 + 4, 16);
    ASSERT_EQ(records.outSize(), expected.size());
    // Pieces that cut records anywhere join up to the whole answer.
    for (size_t piece : {1, 7, 16, 17, 64}) {
        // The whole answer is 4 * 16 = 64 bytes. Pieces of 1 and 7 start inside records, 16
        // matches one record, 17 drifts across the boundaries and 64 takes everything in one copy.
        std::string joined(expected.size(), '\0');
        for (size_t at = 0; at < joined.size(); at += piece) {
            // The last piece is cut to what is left: in pieces of 7, nine make 63 bytes and the
            // tenth is 1 byte.
            const size_t n = std::min(piece, joined.size() - at);
            records.copy(at, n, reinterpret_cast<std::byte*>(joined.data() + at));
        }
        EXPECT_EQ(joined, expected) << "pieces of " << piece;
    }
    const auto empty = (temp / "empty").string();
    // The temporary stream creates the file and closes it at the end of the statement, so the
    // mapping below meets a file of zero bytes.
    std::ofstream{empty};
    EXPECT_EQ(thinnedPoints(std::make_shared<const MappedFile>(empty), 1).taken(), 0u);
}

class ViewerTest : public CloudTest {
protected:
    std::string cert = (temp / "cert/cloud-cert.pem").string();
    std::string web = (temp / "web").string();

    void SetUp() override {
        const std::string command =
            std::string(TERVALO_MAKE_CLOUD_CERT) + " " + (temp / "cert").string() + " >/dev/null";
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // certificate.
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The build folder stays empty on purpose of the test: three.module.js is then absent and
        // its address must answer 404.
        std::filesystem::create_directories(web + "/node_modules/three/build");
        std::filesystem::create_directories(web + "/node_modules/three/examples/jsm/controls");
        std::ofstream(web + "/index.html") << "<!doctype html><title>viewer</title>";
        std::ofstream(web + "/node_modules/three/package.json") << "{}";
        std::ofstream(web + "/node_modules/three/examples/jsm/controls/OrbitControls.js")
            << "import {\n\tVector3\n} from 'three';\nexport class OrbitControls {}\n";
    }
    CloudConfig viewerConfig() const {
        CloudConfig c = config();
        c.viewer = true;
        c.certFile = cert;
        c.keyFile = (temp / "cert/cloud-key.pem").string();
        c.webDir = web;
        return c;
    }
    // Needs a started service, because the port is read from it. Each call makes a new client and
    // so a new connection, and the responses outlive it.
    std::unique_ptr<httplib::SSLClient> viewer() const {
        auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", service->viewerPort());
        client->set_ca_cert_path(cert.c_str());  // the self-signed certificate is its own issuer
        client->enable_server_certificate_verification(true);
        client->set_read_timeout(20);
        return client;
    }
};

TEST_F(ViewerTest, LargeRunsAreThinnedWithTheReviewStep) {
    start(viewerConfig());
    // One record over the budget of a million: every second record, as the app's review shows.
    const std::string points = recordBytes(1000001, 20);
    ASSERT_EQ(upload("/upload/", "vidFile", RunName, points)->status, 200);
    // Path records go in with 32 bytes each; the path answer below holds 12 bytes for each of the
    // 5.
    ASSERT_EQ(upload("/posUpload/", "posFile", RunName, recordBytes(5, 32))->status, 200);

    auto info = viewer()->Get(std::string("/viewer/run/info?name=") + RunName);
    ASSERT_TRUE(info) << httplib::to_string(info.error());
    ASSERT_EQ(info->status, 200);
    const auto json = nlohmann::json::parse(info->body);
    EXPECT_EQ(json["name"], RunName);
    EXPECT_EQ(json["records"], 1000001);
    // 1000001 records at step 2 are 500001, rounded up, because both the first and the last record
    // are taken.
    EXPECT_EQ(json["taken"], 500001);
    EXPECT_EQ(json["bytes"], 20000020);
    EXPECT_EQ(json["pathRecords"], 5);

    auto thinned = viewer()->Get(std::string("/viewer/run/points?name=") + RunName);
    ASSERT_TRUE(thinned);
    ASSERT_EQ(thinned->body.size(), 500001u * 16);
    bool same = true;
    for (size_t k = 0; k < 500001 && same; ++k) {
        // Slot k holds record 2k without its first 4 bytes. The last slot, 500000, reads record
        // 1000000, the last one uploaded. Collecting the result in one flag stops at the first
        // difference instead of reporting each slot.
        same = std::memcmp(thinned->body.data() + k * 16, points.data() + k * 2 * 20 + 4, 16) == 0;
    }
    EXPECT_TRUE(same) << "record 2k's coordinates and colour bytes in slot k";

    auto all = viewer()->Get(std::string("/viewer/run/points?budget=2&name=") + RunName);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->body.size(), 1000001u * 16) << "a budget of 2 million takes every record";
    // The budget is in millions; 17 and 0 are both refused with 400 rather than clamped.
    EXPECT_EQ(viewer()->Get(std::string("/viewer/run/points?budget=17&name=") + RunName)->status,
              400);
    EXPECT_EQ(viewer()->Get(std::string("/viewer/run/points?budget=0&name=") + RunName)->status,
              400);

    auto path = viewer()->Get(std::string("/viewer/run/path?name=") + RunName);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->body.size(), 5u * 12);
}

TEST_F(ViewerTest, ServesTheListedFilesAndRefusesEverythingElse) {
    start(viewerConfig());
    auto page = viewer()->Get("/viewer/?load=data/ts_abc_run");
    ASSERT_TRUE(page) << httplib::to_string(page.error());
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<!doctype html><title>viewer</title>");
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'self'"),
              std::string::npos);
    // Without the trailing slash the answer is a redirect, and the query has to survive it or the
    // page would not know which run to load.
    EXPECT_EQ(viewer()->Get("/viewer?load=data/x")->get_header_value("Location"),
              "/viewer/?load=data/x");

    auto controls = viewer()->Get("/viewer/lib/OrbitControls.js");
    ASSERT_TRUE(controls);
    EXPECT_EQ(controls->body,
              "import {\n\tVector3\n} from './three.module.js';\nexport class OrbitControls {}\n")
        << "the bare module name becomes the served file's";
    EXPECT_EQ(controls->get_header_value("Content-Type"), "application/javascript; charset=utf-8");
    EXPECT_EQ(viewer()->Get("/viewer/lib/three.module.js")->status, 404) << "not installed";

    // index.html and package.json do exist in the web folder, so a 404 for them means refusal, not
    // absence.
    for (const char* target :
         {"/viewer/../index.html", "/viewer/node_modules/three/package.json",
          "/viewer/lib/../../index.html", "/viewer/index.html/", "/index.html"}) {
        auto res = viewer()->Get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 404) << target;
    }
    // %2F decodes to a slash, so this name is malformed and gets 400, while a well-formed name
    // without a run gets 404.
    EXPECT_EQ(viewer()->Get("/viewer/run/info?name=ts_abc_..%2F..%2Fx")->status, 400);
    EXPECT_EQ(viewer()->Get("/viewer/run/info?name=ts_abc_absent")->status, 404);
    EXPECT_EQ(viewer()->Get("/viewer/run/path?name=ts_abc_absent")->status, 404);
}

TEST_F(ViewerTest, AKeyThatIsNoKeyStopsTheStart) {
    CloudConfig c = viewerConfig();
    // The file exists and is readable PEM, but it holds a certificate, so the start has to look at
    // the content and not just open the file.
    c.keyFile = cert;
    EXPECT_THROW(start(c), std::runtime_error);
    c.certFile = (temp / "missing.pem").string();
    EXPECT_THROW(start(c), std::runtime_error);
}

}  // namespace
}  // namespace tervalo::cloud
