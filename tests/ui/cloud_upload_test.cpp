// The cloud upload and the update checks against requests the test answers: which answers
// count, when an upload ends, the names and links, the progress title, the version answers.
#include <filesystem>
#include <fstream>
#include <set>

#include "ui/album_elements.hpp"
#include "ui/cloud_service.hpp"
#include "ui/element_names.hpp"
#include "ui_test_support.hpp"

namespace tervalo::ui {
namespace {

namespace fs = std::filesystem;
using testing::UiTest;

// Requests that end when the test says so.
class AnsweredHttp final : public HttpGetter {
public:
    // One record has two owners: `sent` keeps it for the test and the Request keeps it for the
    // code under test. A result or progress the test writes is seen at the next poll, and the test
    // can still read the record after the code has dropped its request.
    struct Pending {
        std::string url, part, fileName, file;
        double progress = 0;
        // Empty means still running; a request ends only when the test fills this in.
        std::optional<HttpResult> result;
    };
    class Request final : public HttpRequest {
    public:
        explicit Request(std::shared_ptr<Pending> p) : p_(std::move(p)) {}
        // Hands out a copy and leaves the result in place, so polling again gives the same answer.
        std::optional<HttpResult> poll() override { return p_->result; }
        // An aborted request stays in `sent` and can still be counted and answered.
        void abort() override {}
        double uploadProgress() const override { return p_->progress; }

    private:
        std::shared_ptr<Pending> p_;
    };
    std::unique_ptr<HttpRequest> get(const std::string& url, const std::string&) override {
        return add({url, "", "", "", 0, std::nullopt});
    }
    std::unique_ptr<HttpRequest> postFile(const std::string& url, const std::string& part,
                                          const std::string& name,
                                          const std::string& file) override {
        return add({url, part, name, file, 0, std::nullopt});
    }
    // Searches from the newest request back, so a path asked twice gives the later one. The path
    // matches as a case-sensitive part of the URL, slashes included, which is why "/upload/" does
    // not find a "/posUpload/" request. Gives nullptr when nothing matches, which tests use to
    // show that a request was not sent.
    std::shared_ptr<Pending> last(const std::string& path) {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if ((*it)->url.find(path) != std::string::npos) return *it;
        }
        return nullptr;
    }
    std::vector<std::shared_ptr<Pending>> sent;

private:
    // The record goes into `sent` first, and the Request is then built on that same record, not on
    // a copy; otherwise answers set through last() would never reach poll().
    std::unique_ptr<HttpRequest> add(Pending p) {
        sent.push_back(std::make_shared<Pending>(std::move(p)));
        return std::make_unique<Request>(sent.back());
    }
};

// Holds only the latest text, so a test that runs several cases clears it before each one.
class KeptText final : public Clipboard {
public:
    void setText(const std::string& t) override { text = t; }
    std::string text;
};

class FixedId final : public DeviceIdentity {
public:
    std::string deviceId() const override { return "a1b2"; }
};

constexpr const char* RunName = "MT20270102-101010";

// The steps are the same throughout: a button or check puts a request into `http`, the test fills
// in its result, and a frame() lets the interface poll it and act. Nothing reacts to an answer
// until that frame has run.
class CloudUploadTest : public UiTest {
protected:
    void SetUp() override {
        ui.http = &http;
        ui.clipboard = &clipboard;
        ui.deviceId = &id;
        // The host in every expected URL and in `link` comes from this setting.
        h.store.setString("cloudHost", "127.0.0.9");
        fs::create_directories(h.dir / "record");
        fs::create_directories(h.dir / "pathRecord");
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete on disk before an upload names them. Points and path share the run's name and
        // differ only in folder.
        std::ofstream(h.dir / "record" / RunName) << "points";
        std::ofstream(h.dir / "pathRecord" / RunName) << "path";
    }
    // The check for the run, answered.
    void checked(HttpResult answer) {
        // The button sends only the check; the uploads, if the answer calls for them, start in the
        // frame below. A failed ASSERT leaves this helper but not the test that called it.
        ui.cloudUpload().uploadButton(RunName);
        ASSERT_NE(http.last("/checkfile/"), nullptr);
        http.last("/checkfile/")->result = std::move(answer);
        frame();
    }
    // Looks through everything in `sent`, so uploads left from an earlier case would count too.
    bool uploadsSent() { return http.last("/upload/") || http.last("/posUpload/"); }
    std::string alertText() { return e.at(el::alertmsg).text; }

    AnsweredHttp http;
    KeptText clipboard;
    FixedId id;
    // Built from FixedId's "a1b2" and the run name. Both hold only characters that need no
    // escaping, so the plain text equals the encoded link.
    const std::string link = "https://127.0.0.9/viewer/?load=data/ts_a1b2_" + std::string(RunName);
};

TEST_F(CloudUploadTest, OnlyTheServicesOwnAnswersCount) {
    // Uploads: the file is not there yet, so both requests start. Present: a size came back, so
    // the link is copied without uploading. Fails: the alert alone.
    enum Then { Uploads, Present, Fails };
    struct Case {
        const char* name;
        HttpResult answer;
        Then then;
    } cases[] = {
        {"notexist", {true, "notexist", "", 200}, Uploads},
        {"notexist and a blank", {true, "notexist ", "", 200}, Uploads},
        {"notexist and a line end", {true, "notexist\n", "", 200}, Uploads},
        {"the stored size", {true, "1048576", "", 200}, Present},
        {"other letter case", {true, "NotExist", "", 200}, Fails},
        {"empty", {true, "", "", 200}, Fails},
        {"an error page", {true, "<html>Bad Gateway</html>", "", 200}, Fails},
        {"HTTP 500", {false, "", "Internal Server Error", 500}, Fails},
        {"network error", {false, "", "Connection refused", 0}, Fails},
    };
    // One interface serves all the cases, so the traces of the last one are wiped first and each
    // case must end its upload before the next begins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http.sent.clear();
        clipboard.text.clear();
        e.setText(el::alertmsg, "");
        checked(c.answer);
        EXPECT_EQ(uploadsSent(), c.then == Uploads);
        EXPECT_EQ(clipboard.text, c.then == Present ? link : "");
        const char* alert = c.then == Fails     ? "Upload Fail,Check the NetWork."
                            : c.then == Present ? "Upload Compelete,Link Copy to Clipboard."
                                                : "";
        EXPECT_EQ(alertText(), alert);
        // Both uploads have to be answered here, because a button press during a running upload
        // starts nothing and the next case would get no check.
        if (c.then == Uploads) {
            http.last("/upload/")->result = HttpResult{true, "", "", 200};
            http.last("/posUpload/")->result = HttpResult{true, "", "", 200};
            frame();
        }
        frame();
        EXPECT_FALSE(ui.cloudUpload().isUploading);
    }
}

TEST_F(CloudUploadTest, AnUploadEndsWhenBothRequestsHave) {
    const HttpResult ok{true, "", "", 200}, lost{false, "", "Connection reset", 0};
    struct Case {
        const char* name;
        bool pointsOk, pathOk;
        const char* alert;
        // The link follows the points alone: a lost path changes the alert's text but still leaves
        // a link to copy.
        bool linkCopied;
    } cases[] = {
        {"both succeed", true, true, "Upload Compelete,Link Copy to Clipboard.", true},
        {"points fail", false, true, "Upload Fail,Check the NetWork.", false},
        {"path fails", true, false, "Points Uploaded, Path Upload Fail,Link Copy to Clipboard.",
         true},
        {"both fail", false, false, "Upload Fail,Check the NetWork.", false},
    };
    for (const Case& c : cases) {
        for (const bool pointsFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (pointsFirst ? ", points first" : ", path first"));
            http.sent.clear();
            clipboard.text.clear();
            e.setText(el::alertmsg, "");
            checked({true, "notexist", "", 200});
            // Taken once and held, since both records are needed again after further frames.
            auto points = http.last("/upload/"), path = http.last("/posUpload/");
            ASSERT_TRUE(points && path);
            EXPECT_EQ(points->part, "vidFile");
            EXPECT_EQ(path->part, "posFile");
            // The name sent is the cloud name with the device identifier, while `file` is the
            // local path, which has the bare run name.
            EXPECT_EQ(points->fileName, "ts_a1b2_" + std::string(RunName));
            EXPECT_EQ(points->file, (h.dir / "record" / RunName).string());
            EXPECT_EQ(path->file, (h.dir / "pathRecord" / RunName).string());

            auto& firstDone = pointsFirst ? points : path;
            auto& secondDone = pointsFirst ? path : points;
            // Picks the outcome that belongs to whichever request ends first. For "points fail"
            // with the path first, the path gets `ok` here and the points get `lost` below.
            firstDone->result = (pointsFirst ? c.pointsOk : c.pathOk) ? ok : lost;
            frame();
            // One request still runs: no end, and the button starts nothing new.
            EXPECT_TRUE(ui.cloudUpload().isUploading);
            EXPECT_EQ(alertText(), "");
            const size_t before = http.sent.size();
            click(el::filealbumuploadbtn);
            EXPECT_EQ(http.sent.size(), before);

            secondDone->result = (pointsFirst ? c.pathOk : c.pointsOk) ? ok : lost;
            frame();
            EXPECT_EQ(alertText(), c.alert);
            EXPECT_EQ(clipboard.text, c.linkCopied ? link : "");
            EXPECT_FALSE(shown(el::uploadprocess));
            // The alert is due in the frame that takes the second answer, but isUploading is
            // checked only after one more.
            frame();
            EXPECT_FALSE(ui.cloudUpload().isUploading);
        }
    }
}

TEST_F(CloudUploadTest, ARunWithoutItsPathUploadsItsPointsAndSaysSo) {
    // Must come before checked(), whose frame already starts the uploads.
    fs::remove(h.dir / "pathRecord" / RunName);
    checked({true, "notexist", "", 200});
    EXPECT_EQ(http.last("/posUpload/"), nullptr);
    http.last("/upload/")->result = HttpResult{true, "", "", 200};
    frame();
    EXPECT_EQ(alertText(), "Points Uploaded, Path Upload Fail,Link Copy to Clipboard.");
    EXPECT_EQ(ui.cloudUpload().lastEnd, CloudUpload::End::PathFailed);
}

TEST_F(CloudUploadTest, TheProgressTitleCountsTheMeanAndCyclesItsDots) {
    checked({true, "notexist", "", 200});
    EXPECT_TRUE(shown(el::uploadprocess));
    // The mean is taken after truncation: (50 + 25) / 2 = 37.5. Untruncated it would be 37.75 and
    // the checks below would fail.
    http.last("/upload/")->progress = 0.505;  // 50 % (truncated)
    http.last("/posUpload/")->progress = 0.25;
    // One dot more each half second of the injected clock, four in a cycle of two seconds.
    std::set<int> seen;
    // Four steps of half a second meet all four dot counts wherever the clock starts, so the set
    // must end with four entries.
    for (int i = 0; i < 4; ++i) {
        frame(500);
        const int dots = uploadDotsCount(h.clock.steadyMs());
        EXPECT_EQ(e.at(el::fileuploadprocessbar).text, "37.5 %" + std::string(dots, '.'));
        seen.insert(dots);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(e.at(el::fileuploadprocessbar).value, 37.5f);
}

TEST(CloudServiceNames, DotsTitleNamesAndLinks) {
    // Dots on the clock: half seconds 0..3 give 0..3 dots, then again.
    for (int64_t ms : {0, 499, 500, 1000, 1500, 1999, 2000, 2600}) {
        // For example, 2600 / 500 is 5, and 5 % 4 gives 1 dot.
        EXPECT_EQ(uploadDotsCount(ms), static_cast<int>((ms / 500) % 4)) << ms;
    }
    EXPECT_EQ(uploadTitle(0, 0), "0.0 %");
    // One decimal is shown and rounded, so 99.96 already reads as 100.0 before the upload is
    // complete.
    EXPECT_EQ(uploadTitle(99.96, 3), "100.0 %...");

    // Two phones, one run name: two cloud names.
    EXPECT_NE(cloudName("phone-a", "run"), cloudName("phone-b", "run"));
    // The cloud name keeps blanks and signs as they are; escaping happens only when the link is
    // built.
    EXPECT_EQ(cloudName("a1b2", "trees 1&2"), "ts_a1b2_trees 1&2");
    // In a query every byte but the unreserved ones is escaped, UTF-8 byte by byte.
    EXPECT_EQ(percentEncode("ts_a1b2_trees 1&2=x/y"), "ts_a1b2_trees%201%262%3Dx%2Fy");
    EXPECT_EQ(percentEncode("林_A-z.~"), "%E6%9E%97_A-z.~");

    CloudService s;
    s.host = "cloud.example";
    // The viewer's scheme and port, changed below, belong to the links; the API address has its
    // own.
    EXPECT_EQ(s.apiBase(), "http://cloud.example:8866");
    EXPECT_EQ(s.viewerLink("ts_a_b c"), "https://cloud.example/viewer/?load=data/ts_a_b%20c");
    s.viewerPort = 8443;
    EXPECT_EQ(s.viewerLink("n"), "https://cloud.example:8443/viewer/?load=data/n");
    // With http, port 80 is the scheme's default and is left out of the link, unlike 8443 above.
    s.viewerScheme = "http";
    s.viewerPort = 80;
    EXPECT_EQ(s.viewerLink("n"), "http://cloud.example/viewer/?load=data/n");
}

TEST_F(CloudUploadTest, AnUploadWithoutAnIdentifierOrWithABadNameFailsAtOnce) {
    DeviceIdentity none;
    ui.deviceId = &none;
    ui.cloudUpload().uploadButton(RunName);
    EXPECT_TRUE(http.sent.empty());
    EXPECT_EQ(alertText(), "Upload Fail,Check the NetWork.");
    EXPECT_EQ(ui.cloudUpload().lastError, "no device identifier");
    // Lets the first failed attempt finish before the button is pressed again.
    frame();
    ui.deviceId = &id;
    // The device identifier is valid again, so the refusal comes from the name, which points
    // outside the record folder. No check is sent for it.
    ui.cloudUpload().uploadButton("../settings.ini");
    EXPECT_TRUE(http.sent.empty());
    EXPECT_EQ(ui.cloudUpload().lastEnd, CloudUpload::End::Failed);
}

TEST_F(CloudUploadTest, VersionAnswers) {
    // The tip needs a strictly newer version: 0.3.0 shows it, the equal 0.2.4 does not, and text
    // that is no version counts as no news.
    ui.updateChecks().applicationVersionNum = Version::parse("0.2.4");
    struct Case {
        const char* body;
        bool tip;
    } cases[] = {{"0.3.0", true},   {"0.3.0\n", true}, {"0.2.4", false}, {"0.2.4 ", false},
                 {"latest", false}, {"", false},       {"<html>", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Hidden again for each case, or a tip from an earlier answer would pass for this one.
        e.setDisplay(el::applicationupdatetip, false);
        ui.updateChecks().ApplicationVersionCheck();
        http.last("/checkAppVersion/")->result = HttpResult{true, c.body, "", 200};
        frame();
        EXPECT_EQ(shown(el::applicationupdatetip), c.tip);
    }
    // Firmware: the bound scanner's own model is asked for; an unparsable answer stores nothing.
    ui.updateChecks().deviceFirmwareVersionCheck();
    EXPECT_EQ(http.last("/checkfirmwareversion/"), nullptr);  // no scanner bound: no model
    h.link->state().deviceObjModel = 2;
    ui.updateChecks().deviceFirmwareVersionCheck();
    ASSERT_NE(http.last("/checkfirmwareversion/"), nullptr);
    EXPECT_EQ(http.last("/checkfirmwareversion/")->url,
              "http://127.0.0.9:8866/checkfirmwareversion/?machineName=kestra");
    // The bound scanner reported an older firmware before the answer came: the tip shows now.
    h.link->state().deviceFirmwareVersionNum = Version::parse("1.4.0");
    // The line end is dropped before the version is stored, and 1.4.2 is compared with the 1.4.0
    // set just above.
    http.last("/checkfirmwareversion/")->result = HttpResult{true, "1.4.2\n", "", 200};
    frame();
    EXPECT_EQ(ui.settings().getString("deviceFirmwareUpdateVersionNum"), "1.4.2");
    EXPECT_TRUE(shown(el::devicefirmwareupdatetip));
}

TEST_F(CloudUploadTest, AfterStartUpTheChecksRunOnceTheHostAnswers) {
    ui.updateChecks().runAfterStartUp();
    frame();
    // Only one request goes out at first; the firmware check waits until the host has answered.
    ASSERT_EQ(http.sent.size(), 1u);
    http.sent[0]->result = HttpResult{false, "", "Connection refused", 0};
    frame();
    frame(30'000);
    EXPECT_EQ(http.sent.size(), 1u);  // the next try waits a minute
    // Bound before the retry, so the firmware check that follows has a model to ask for. The
    // second half minute then completes the wait.
    h.link->state().deviceObjModel = 1;
    frame(30'000);
    ASSERT_EQ(http.sent.size(), 2u);
    EXPECT_EQ(http.sent[1]->url, "http://127.0.0.9:8866/checkAppVersion/");
    http.sent[1]->result = HttpResult{true, "0.0.1", "", 200};
    frame();
    // The host answered: the firmware of the bound model, then nothing more.
    ASSERT_EQ(http.sent.size(), 3u);
    EXPECT_EQ(http.sent[2]->url, "http://127.0.0.9:8866/checkfirmwareversion/?machineName=orbisk");
    http.sent[2]->result = HttpResult{true, "0.0.2", "", 200};
    // Each of these frames is longer than the retry wait, so a check still scheduled would show up
    // as a fourth request.
    frame(120'000);
    frame(120'000);
    EXPECT_EQ(http.sent.size(), 3u);
}

}  // namespace
}  // namespace tervalo::ui
