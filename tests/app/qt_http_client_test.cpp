// The Qt Network client against a real HTTP server on loopback: answers and errors, downloads
// that keep their name only when whole, uploads streamed from a file with their progress.
#include "platform/net/qt_http_client.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "refusing_port.hpp"
#include "temp_dir.hpp"

namespace tervalo::platform {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class QtHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Get("/answer", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("notexist\n", "text/plain");
        });
        server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("<html>error</html>", "text/html");
        });
        server.Get("/package", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(package, "application/octet-stream");
        });
        // Announces the whole package, sends half of it, then drops the connection.
        server.Get("/cut", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(package.size(), "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= package.size() / 2) return false;
                                         sink.write(package.data(), package.size() / 2);
                                         return true;
                                     });
        });
        server.Post("/upload/", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.has_file("vidFile")) uploaded = req.get_file_value("vidFile");
            res.set_content("ok", "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serving = std::thread([this] { server.listen_after_bind(); });
        std::mt19937 random(7);
        package.resize(3 << 20);
        for (char& c : package) c = static_cast<char>(random());
    }
    void TearDown() override {
        client.reset();  // its kept-alive connections close, so the server stops at once
        server.stop();
        serving.join();
    }
    std::string url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    // Runs the event loop until the request has ended (the client's own stall time bounds it).
    ui::HttpResult ended(ui::HttpRequest& request, double* lastProgress = nullptr) {
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (lastProgress) *lastProgress = request.uploadProgress();
            if (auto r = request.poll()) return *r;
        }
    }

    int argc = 1;
    char name[8] = "test";
    char* argv[1] = {name};
    QCoreApplication app{argc, argv};
    httplib::Server server;
    std::thread serving;
    int port = 0;
    std::string package;
    httplib::MultipartFormData uploaded;
    support::TempDir dir{"tervalo-http"};
    std::unique_ptr<QtHttpClient> client = std::make_unique<QtHttpClient>(10);
};

TEST_F(QtHttpClientTest, AnswersAndErrors) {
    auto r = ended(*client->get(url("/answer")));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.body, "notexist\n");
    EXPECT_EQ(r.status, 200);

    r = ended(*client->get(url("/broken")));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 500);
    EXPECT_FALSE(r.error.empty());

    // A port nobody listens on: a network error, no HTTP status.
    const support::RefusingPort closed("127.0.0.1");
    r = ended(*client->get("http://127.0.0.1:" + std::to_string(closed.port()) + "/"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
}

TEST_F(QtHttpClientTest, ADownloadTakesItsNameOnlyWhenWhole) {
    const fs::path target = dir / "Tervalo_0.3.0.apk";
    // Cut short, and an error page: the file under the name stays as it was, nothing beside it.
    std::ofstream(target) << "earlier";
    for (const char* path : {"/cut", "/broken"}) {
        SCOPED_TRACE(path);
        auto r = ended(*client->get(url(path), target.string()));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(readAll(target), "earlier");
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"Tervalo_0.3.0.apk"});
    }
    auto r = ended(*client->get(url("/package"), target.string()));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(readAll(target), package);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"Tervalo_0.3.0.apk"});
    // Given up half way: nothing is left of it.
    const fs::path other = dir / "other.apk";
    auto request = client->get(url("/package"), other.string());
    request->abort();
    EXPECT_FALSE(ended(*request).ok);
    request.reset();
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(QtHttpClientTest, AnUploadSendsTheFileAsItsPartWithItsProgress) {
    const fs::path file = dir / "run";
    std::ofstream(file, std::ios::binary) << package;
    double progress = 0;
    auto r = ended(*client->postFile(url("/upload/"), "vidFile", "ts_a1b2_run", file.string()),
                   &progress);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(uploaded.content, package);
    EXPECT_EQ(uploaded.filename, "ts_a1b2_run");
    EXPECT_EQ(uploaded.content_type, "application/octet-stream");
    EXPECT_DOUBLE_EQ(progress, 1.0);

    r = ended(*client->postFile(url("/upload/"), "vidFile", "n", (dir / "missing").string()));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace tervalo::platform
