/*
 * Drives a running service over loopback HTTP and then looks into its data folder, so that an
 * answer and what reached the disk are checked together. Ordinary requests go through the
 * fixture's httplib client; those that must break off or declare bytes they do not send are put
 * together as text and go out on raw sockets. A test calls start() before its first request, as
 * there is no service until then. Where an upload may end without a usable answer,
 * waitUploadsEnded() comes before the look at the folder.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cloud_fixture.hpp"

namespace tervalo::cloud {
namespace {

// One name serves both files of a run: /upload/ stores under record/, /posUpload/ under
// pathRecord/.
constexpr const char* RunName = "ts_4f2a9c0de1b34c5a_MT20240315-142501";

// Sends `bytes` on a new connection to the port and closes it: a phone that lost the network.
void sendAndClose(int port, const std::string& bytes) {
    // A failed ASSERT leaves only this helper, not the test that called it, which goes on to its
    // own waits and checks.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // MSG_NOSIGNAL makes a send to a connection the service has already closed return an error;
    // without it SIGPIPE could end the whole test program.
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Sends `request` on a new connection and reads the answer until the service closes it.
std::string exchange(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // ASSERT needs a void function, so a failure here gives an empty string, which then fails the
    // caller's check of the status line.
    if (fd < 0) return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        // recv() gives 0 once the service closes and -1 on an error; both end the loop. The
        // request should ask for "Connection: close", or this waits as long as the service keeps
        // the connection open.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
    }
    ::close(fd);
    return answer;
}

// A multipart POST of a point file, declared whole but only its first `sendBytes` bytes sent.
std::string cutUpload(const std::string& name, const std::string& file, size_t sendBytes) {
    const std::string boundary = "----tervalo-cut";
    const std::string body = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"vidFile\"; filename=\"" +
                             name + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + file +
                             "\r\n--" + boundary + "--\r\n";
    // Content-Length counts the whole body even when the request is cut, so the service is left
    // expecting bytes that do not come.
    const std::string head =
        "POST /upload/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
        "multipart/form-data; boundary=" +
        boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    // The cut counts from the start of the header, not of the file; std::string::npos keeps the
    // request whole.
    return (head + body).substr(0, sendBytes);
}

TEST_F(CloudTest, UploadsAreStoredByteEqualAndTheCheckAnswersTheirSize) {
    start();
    const std::string points = recordBytes(5000, 20);
    const std::string path = recordBytes(300, 32);

    auto check = api().Get(std::string("/checkfile/?filename=") + RunName);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->status, 200);
    EXPECT_EQ(check->body, "notexist");

    // The path file goes up while no point file exists; in the other order the check could not
    // show that it ignores path files.
    auto pathUpload = upload("/posUpload/", "posFile", RunName, path);
    ASSERT_TRUE(pathUpload);
    EXPECT_EQ(pathUpload->status, 200);
    EXPECT_EQ(api().Get(std::string("/checkfile/?filename=") + RunName)->body, "notexist")
        << "a path file alone is no stored run";

    // From here the check answers the size as decimal text: 5000 records of 20 bytes are 100000.
    auto pointUpload = upload("/upload/", "vidFile", RunName, points);
    ASSERT_TRUE(pointUpload);
    EXPECT_EQ(pointUpload->status, 200);
    EXPECT_EQ(stored("record", RunName), points);
    EXPECT_EQ(stored("pathRecord", RunName), path);
    EXPECT_EQ(api().Get(std::string("/checkfile/?filename=") + RunName)->body, "100000");

    // A second upload of the name replaces the first.
    const std::string again = recordBytes(10, 20);
    // 200 bytes replace 100000. They equal the first 200 of the old file, so only comparing the
    // whole content shows that no old tail is left.
    EXPECT_EQ(upload("/upload/", "vidFile", RunName, again)->status, 200);
    EXPECT_EQ(stored("record", RunName), again);

    // A Chinese run name arrives percent-encoded in the query and raw in the part's file name.
    const std::string chinese = "ts_abc_测区_MT20240315-142501";
    EXPECT_EQ(upload("/upload/", "vidFile", chinese, points)->status, 200);
    EXPECT_EQ(api().Get("/checkfile/?filename=" + percentEncoded(chinese))->body, "100000");

    // The wrong part, or none, stores nothing.
    EXPECT_EQ(upload("/upload/", "posFile", "ts_abc_other", points)->status, 400);
    EXPECT_EQ(upload("/posUpload/", "vidFile", "ts_abc_other", points)->status, 400);
    EXPECT_FALSE(storedExists("record", "ts_abc_other"));
    EXPECT_FALSE(storedExists("pathRecord", "ts_abc_other"));

    service->stop();  // a request's line is written just after its answer is sent
    const std::string log = logText();
    EXPECT_NE(log.find(std::string("api 127.0.0.1 GET /checkfile/?filename=") + RunName + " 200"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("POST /upload/ 200 in="), std::string::npos) << log;
    // Four GETs and six POSTs, the refused ones included. A request added to this test raises the
    // count.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 10) << "one line per request:\n" << log;
}

TEST_F(CloudTest, ACutUploadLeavesNothingUnderTheFinalName) {
    start();
    const std::string earlier = recordBytes(100, 20);
    ASSERT_EQ(upload("/upload/", "vidFile", RunName, earlier)->status, 200);
    const std::string file = recordBytes(20000, 20);
    struct Case {
        const char* what;
        std::string name;
        size_t send;  // bytes of the request sent before the connection drops
    };
    // The cuts below are measured on this request. Half of it falls inside the 400000 file bytes,
    // also with the longer RunName in the header. The closing boundary with its line breaks takes
    // 23 bytes, so leaving off 20 sends the whole file and three bytes more.
    const std::string whole = cutUpload("ts_abc_new", file, std::string::npos);
    const Case cases[] = {
        {"cut inside the file, a new name", "ts_abc_new", whole.size() / 2},
        {"the file sent whole, the closing boundary not", "ts_abc_new", whole.size() - 20},
        {"cut inside the file, over a stored run", RunName, whole.size() / 2},
    };
    // The count runs from the start of the service and can include the upload above, so each wait
    // asks for one more than the last.
    uint64_t ended = service->store().uploadsEnded();
    for (const Case& c : cases) {
        sendAndClose(service->apiPort(), cutUpload(c.name, file, c.send));
        // The client is gone before the service has dealt with the drop; without this wait the
        // folder could be read while the upload is still open.
        ASSERT_TRUE(waitUploadsEnded(service->store(), ++ended)) << c.what;
        EXPECT_FALSE(storedExists("record", "ts_abc_new")) << c.what;
        EXPECT_EQ(stored("record", RunName), earlier) << c.what << ": the stored run stays";
        EXPECT_EQ(allFiles(), std::vector<std::string>{std::string("record/") + RunName})
            << c.what << ": no temporary file stays behind";
    }
    // The same request sent whole is stored.
    sendAndClose(service->apiPort(), whole);
    // No answer was read, so the count is the only sign that the upload has ended.
    ASSERT_TRUE(waitUploadsEnded(service->store(), ++ended));
    EXPECT_EQ(stored("record", "ts_abc_new"), file);
}

// Both upload routes and the check take a name from the request, so each name is tried on all
// three.
TEST_F(CloudTest, NamesThatWouldEscapeAreRefused) {
    start();
    const char* names[] = {
        "ts_abc_../../escaped",
        "ts_abc_..",
        "../ts_abc_run",
        "ts_abc_a/b",
        "ts_abc_a\\b",
        "/tmp/ts_abc_run",
        "ts_../x_run",
        "ts__run",
        "abc_run",
        "ts_abc_",
        "",
    };
    for (const std::string name : names) {
        for (const auto& [path, part] :
             {std::pair{"/upload/", "vidFile"}, {"/posUpload/", "posFile"}}) {
            auto res = upload(path, part, name, recordBytes(10, 32));
            ASSERT_TRUE(res) << name;
            EXPECT_EQ(res->status, 400) << path << " " << name;
        }
        auto check = api().Get("/checkfile/?filename=" + percentEncoded(name));
        ASSERT_TRUE(check);
        EXPECT_EQ(check->status, 400) << name;
    }
    // The list above holds C strings, which stop at the first NUL, so this name is written already
    // encoded.
    EXPECT_EQ(api().Get("/checkfile/?filename=ts_abc_a%00b")->status, 400) << "a NUL";
    EXPECT_EQ(allFiles(), std::vector<std::string>{});
    // allFiles() sees only the data folder, so this looks beside it: from data/record, a run part
    // of "../../escaped" leads to temp/escaped.
    EXPECT_FALSE(std::filesystem::exists(temp / "escaped"));
}

// The status of an answer, or -1 when the service closed the connection before the client had
// sent everything (it stops reading an upload it refuses, so either may reach the client).
int statusOrCut(const httplib::Result& result) { return result ? result->status : -1; }

TEST_F(CloudTest, UploadsOverTheLimitAreRefused) {
    CloudConfig c = config();
    c.maxUploadBytes = 64 * 1024;
    start(c);
    // The limit counts the file's bytes, not the request's: 65536 pass although boundaries and
    // part headers make the body longer.
    EXPECT_EQ(upload("/upload/", "vidFile", RunName, std::string(64 * 1024, 'a'))->status, 200)
        << "the limit itself is allowed";
    const int overByOne =
        statusOrCut(upload("/upload/", "vidFile", "ts_abc_big", std::string(64 * 1024 + 1, 'a')));
    EXPECT_TRUE(overByOne == 413 || overByOne == -1) << overByOne;

    // A declared length far over the limit is answered before any of the body is read.
    const std::string declared =
        "POST /posUpload/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Content-Type: multipart/form-data; "
        "boundary=b\r\nContent-Length: 1048576\r\n\r\n";
    // The header declares 16 times the limit and no body follows, so the answer can rest on the
    // header alone.
    EXPECT_TRUE(exchange(service->apiPort(), declared).starts_with("HTTP/1.1 413"));

    // Sent in chunks without a declared length, the limit stops it as it arrives.
    const std::string boundary = "tervalo-chunks";
    const std::string head = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"vidFile\"; "
                             "filename=\"ts_abc_big\"\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    const std::string body = head + std::string(200 * 1024, 'b') + tail;
    // A content provider without a length makes httplib send chunks. Each call hands over up to
    // 8192 bytes from offset; the 204800 file bytes are about three times the limit, so it is
    // crossed well before the end.
    const int chunked = statusOrCut(api().Post(
        "/upload/",
        [&](size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            return sink.write(body.data() + offset, std::min<size_t>(8192, body.size() - offset));
        },
        "multipart/form-data; boundary=" + boundary));
    EXPECT_TRUE(chunked == 413 || chunked == -1) << chunked;
    // A refusal can reach the client before the service has finished with the upload, so the wait
    // comes before the listing.
    ASSERT_TRUE(waitUploadsEnded(service->store(), 3));
    EXPECT_EQ(allFiles(), std::vector<std::string>{std::string("record/") + RunName});
}

TEST_F(CloudTest, VersionsPerModelAndThePackage) {
    CloudConfig c = config();
    c.appVersion = "0.3.0";
    c.firmwareVersions = {{"orbisk", "2.1.0"}, {"kestra", "3.0.4"}};
    c.packageFile = (temp / "Tervalo.apk").string();
    const std::string package = recordBytes(300 * 1024, 1);
    // The unnamed stream closes at the end of this statement, so the package is complete on disk
    // before the service starts.
    std::ofstream(c.packageFile, std::ios::binary) << package;
    start(c);
    EXPECT_EQ(api().Get("/checkAppVersion/")->body, "0.3.0");
    EXPECT_EQ(api().Get("/checkfirmwareversion/?machineName=orbisk")->body, "2.1.0");
    EXPECT_EQ(api().Get("/checkfirmwareversion/?machineName=kestra")->body, "3.0.4");
    EXPECT_EQ(api().Get("/checkfirmwareversion/?machineName=other")->status, 404);
    EXPECT_EQ(api().Get("/checkfirmwareversion/")->status, 404);
    auto download = api().Get("/download/Tervalo");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_EQ(download->get_header_value("Content-Length"), std::to_string(package.size()));
    // EXPECT_EQ would print both 300 KB strings on a failure.
    EXPECT_TRUE(download->body == package);

    // The service keeps running, so the answer has to follow the file as it is at the request, not
    // as it was at the start.
    std::filesystem::remove(c.packageFile);
    EXPECT_EQ(api().Get("/download/Tervalo")->status, 404) << "no package: an error, no body";
}

// config() sets no version and no package, so this also pins what the defaults of CloudConfig
// publish.
TEST_F(CloudTest, NothingPublishedAnswersErrors) {
    start();
    EXPECT_EQ(api().Get("/checkAppVersion/")->status, 404);
    EXPECT_EQ(api().Get("/checkfirmwareversion/?machineName=orbisk")->status, 404);
    EXPECT_EQ(api().Get("/download/Tervalo")->status, 404);
}

}  // namespace
}  // namespace tervalo::cloud
