/*
 * Takes a QR code from a camera picture or a gallery image through to the START command that a
 * fake scanner receives. The camera and gallery are test doubles, but pictures are made and
 * decoded by the real QR code. SetUp connects the link and brings the interface to the point where
 * a run waits for its file name. Tests then raise clicks and call frame() to let time pass. A
 * decoded text goes into the name field and is checked there, and only confirming a legal name
 * starts the run.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "link_harness.hpp"
#include "platform/qr/zxing_qr_decoder.hpp"
#include "ui/ui.hpp"

namespace tervalo::link {
namespace {
using testing::readSome;

// Pictures as a camera would give them: the test sets the newest one.
class TestFrames final : public peripherals::FrameSource {
public:
    // A missing camera is reported through the return value and the reason text, and is not
    // counted as a start.
    bool start(std::string* why) override {
        if (!present) {
            if (why) *why = "no camera";
            return false;
        }
        ++starts;
        on = true;
        return true;
    }
    void stop() override { on = false; }
    bool running() const override { return on; }
    std::optional<peripherals::Frame> latest() const override { return frame; }
    // Tells only whether there is a picture: replacing one picture with another leaves the count
    // at 1.
    uint64_t frameCount() const override { return frame ? 1 : 0; }

    bool present = true;
    bool on = false;
    int starts = 0;
    std::optional<peripherals::Frame> frame;
};

// A decoder that counts its attempts, around the real one.
class CountingDecoder final : public peripherals::QrDecoder {
public:
    std::optional<std::string> decode(const peripherals::Frame& frame) const override {
        ++attempts;
        return real.decode(frame);
    }
    platform::ZxingQrDecoder real;
    // decode() is const in the interface, so the counter must be mutable.
    mutable int attempts = 0;
};

// The gallery: it answers at once with the path set, and "loads" the pictures by path.
class TestGallery final : public peripherals::ImagePicker {
public:
    // The callback runs inside pick(), so a test can check the outcome right after the click,
    // without a frame in between.
    void pick(std::function<void(const std::string&)> chosen) override { chosen(answer); }
    std::optional<peripherals::Frame> load(const std::string& path, int) const override {
        if (path == "code.png") return platform::qrCodePicture(text, 300);
        // 8 x 8 pixels of 4 bytes are 256 bytes, all white: a valid picture without a code.
        if (path == "blank.png") return peripherals::Frame{8, 8, std::vector<uint8_t>(256, 255)};
        return std::nullopt;
    }
    std::string answer;
    std::string text;
};

class QRCodeScanTest : public testing::BasicFakeScannerTest<testing::BasicLinkHarness<ui::UI>> {
protected:
    ui::UI& ui = h.host;
    ui::QRCodeScan& scan = h.host.qrCodeScan();
    TestFrames camera;
    CountingDecoder decoder;
    TestGallery gallery;

    void SetUp() override {
        BasicFakeScannerTest::SetUp();
        // A fixed local time makes the time stamp in the run's name predictable.
        h.clock.setLocalTime({2024, 3, 15, 14, 25, 1});
        // The doubles are put in place before the link is bound and before a test opens the
        // scanner.
        scan.camera = &camera;
        scan.decoder = &decoder;
        scan.picker = &gallery;
        bind();
        heartbeat("5/1/45/64/10/1/PCDOK");
        frame();
        // With a custom file name chosen, the play button does not start the run; it starts when
        // the name is confirmed.
        ui.elements.userChecked("viewersidebarsettingscustomfilename", true);
        ui.elements.raise("playBag", ui::ElementEvent::Click);
    }
    // One turn of the main loop: time moves, queued work is delivered, then the link and the
    // interface are updated. The default of 16 ms is about one frame at 60 Hz.
    void frame(int64_t ms = 16) {
        h.clock.advanceMs(ms);
        h.queue.drain();
        h.link->Update();
        ui.Update();
    }
    void openScanner() { ui.elements.raise("savefileinfotabscanbtn", ui::ElementEvent::Click); }
    const std::string& name() { return ui.elements.at("savefilenameinput").text; }
    bool panelShown() { return ui.elements.at("qrcodescanvisualelement").display; }
};

TEST_F(QRCodeScanTest, ACodeFromTheCameraNamesTheNextRun) {
    openScanner();
    EXPECT_TRUE(panelShown());
    EXPECT_TRUE(camera.on);
    frame();
    EXPECT_EQ(decoder.attempts, 0) << "no picture yet";
    // A plain grey picture holds no code, so it uses up an attempt and starts the 3 s wait without
    // closing the scanner.
    camera.frame = peripherals::Frame{64, 64, std::vector<uint8_t>(64 * 64 * 4, 128)};
    frame();
    EXPECT_EQ(decoder.attempts, 1) << "the first picture is decoded at once";
    camera.frame = platform::qrCodePicture("Plot_12", 300);
    // 2900 ms after the first attempt the new picture is still waiting; the 100 ms below complete
    // the 3000 and it is decoded.
    frame(2900);
    EXPECT_EQ(decoder.attempts, 1) << "decoded at most every 3 s";
    EXPECT_TRUE(name().empty());
    frame(100);
    EXPECT_EQ(decoder.attempts, 2);
    EXPECT_EQ(name(), "Plot_12");
    EXPECT_TRUE(ui.runControl().saveFileNameInputIsLegal);
    EXPECT_FALSE(camera.on) << "the camera stops";
    EXPECT_FALSE(panelShown());
    EXPECT_TRUE(h.log->has("[QRCode]qrCode Scan：Plot_12"));

    ui.elements.raise("savefilenameinfotabconfirm", ui::ElementEvent::Click);
    EXPECT_TRUE(ui.run.isPlaying);
    // The name is the code's text, "_MT" and the local time set in SetUp. About 3 s of clock time
    // have passed by now, yet the stamp still reads 14:25:01, because advancing the clock does not
    // move the set local time.
    EXPECT_EQ(readSome(*channel), "START/Plot_12_MT20240315-142501/0/10/0");
}

TEST_F(QRCodeScanTest, ACodeTextPassesTheTypedNameCheck) {
    struct Case {
        const char* name;
        std::string text;
        const char* alert;
    };
    // An empty alert means that the wording is not compared, only that some message is shown. The
    // long name consists of allowed letters, so its length alone makes it illegal.
    const Case cases[] = {
        {"a blank", "Plot 12", "only letters numbers score and underscore are allowed"},
        {"Chinese", "样地_12", "only letters numbers score and underscore are allowed"},
        {"longer than a file name", std::string(300, 'A'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openScanner();
        camera.frame = platform::qrCodePicture(c.text, 600);
        // A full 3 s makes an attempt due even though the case before has just used one.
        frame(3000);
        // A rejected text still appears in the field; the legality flag is what stops the run.
        EXPECT_EQ(name(), c.text);
        EXPECT_FALSE(ui.runControl().saveFileNameInputIsLegal);
        EXPECT_TRUE(ui.elements.at("savefilenameinfoalert").display);
        const std::string alert = ui.elements.at("savefilenameinfoalertlabel").text;
        if (*c.alert) {
            EXPECT_EQ(alert, c.alert);
        }
        EXPECT_FALSE(alert.empty());
        // Confirming must have no effect while the name is illegal.
        ui.elements.raise("savefilenameinfotabconfirm", ui::ElementEvent::Click);
        EXPECT_FALSE(ui.run.isPlaying);
    }
}

TEST_F(QRCodeScanTest, WithoutACameraTheGalleryStillNamesTheRun) {
    camera.present = false;
    openScanner();
    EXPECT_EQ(ui.elements.at("qrcodescanstatuslabel").text,
              "No camera: pick a picture with a QR code from the gallery");
    ui.setLanguage("zh");
    // The scanner is opened again after the language change, and the label is then read in the new
    // language.
    openScanner();
    EXPECT_EQ(ui.elements.at("qrcodescanstatuslabel").text, "没有相机：请从相册选择含二维码的图片");
    ui.setLanguage("en");

    // Cancelled, a picture that cannot be read, one without a code: nothing changes.
    for (const char* path : {"", "missing.png", "blank.png"}) {
        gallery.answer = path;
        ui.elements.raise("qrcodescanselectfilebtn", ui::ElementEvent::Click);
        EXPECT_TRUE(panelShown()) << path;
        EXPECT_TRUE(name().empty()) << path;
    }
    // Left by the last path, blank.png, which loads but has no code in it.
    EXPECT_EQ(ui.elements.at("qrcodescanstatuslabel").text, "No QR code in this picture");

    gallery.answer = "code.png";
    gallery.text = "Plot_7";
    ui.elements.raise("qrcodescanselectfilebtn", ui::ElementEvent::Click);
    EXPECT_EQ(name(), "Plot_7");
    EXPECT_FALSE(panelShown());
    ui.elements.raise("savefilenameinfotabconfirm", ui::ElementEvent::Click);
    // No frame has run since SetUp, and the camera was never available: the gallery alone is
    // enough to name the run.
    EXPECT_EQ(readSome(*channel), "START/Plot_7_MT20240315-142501/0/10/0");
}

TEST_F(QRCodeScanTest, QuittingStopsTheCameraAndReopeningStartsItAgain) {
    openScanner();
    ui.elements.raise("qrcodescanquitbtn", ui::ElementEvent::Click);
    EXPECT_FALSE(camera.on);
    EXPECT_FALSE(panelShown());
    openScanner();
    EXPECT_TRUE(camera.on);
    // One start for each opening, so the second opening did not rely on the first one's camera
    // session.
    EXPECT_EQ(camera.starts, 2);
}

}  // namespace
}  // namespace tervalo::link
