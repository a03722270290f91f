#include "platform/map/map_tiles.hpp"

#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "temp_dir.hpp"

using namespace tervalo;
using State = ui::MapScreen::TileState;

namespace {

// A tile server on loopback: PNG tiles, or 404 for every tile when `missing`.
class TileServer {
public:
    explicit TileServer(bool missing) {
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(Qt::darkGreen);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        tile.save(&buffer, "PNG");
        png_ = buffer.data().toStdString();
        server_.Get(R"(/(\d+)/(\d+)/(\d+)\.png)",
                    [this, missing](const httplib::Request&, httplib::Response& res) {
                        ++requests;
                        if (missing) {
                            res.status = 404;
                            return;
                        }
                        res.set_content(png_, "image/png");
                    });
        port = server_.bind_to_any_port("127.0.0.1");
        // Bound and listening already: connections wait until the thread accepts them.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~TileServer() {
        server_.stop();
        thread_.join();
    }
    QString url() const { return QString("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(port); }

    std::atomic<int> requests{0};
    int port = 0;

private:
    httplib::Server server_;
    std::string png_;
    std::thread thread_;
};

struct Reports {
    std::vector<State> states;
    platform::MapTiles::Report sink() {
        return [this](State s, const std::string&) { states.push_back(s); };
    }
    int count(State s) const {
        return static_cast<int>(std::count(states.begin(), states.end(), s));
    }
};

}  // namespace

class MapTilesTest : public QObject {
    Q_OBJECT

private slots:
    // A tile is fetched once, kept on disk, and given from there afterwards, even to another
    // run of the app with no server.
    void fetchesOnceAndCaches() {
        support::TempDir dir;
        const QString cache = QString::fromStdString(dir.path().string());
        TileServer server(false);
        Reports reports;
        {
            platform::MapTiles tiles(cache, reports.sink());
            tiles.setTemplate(server.url());
            QCOMPARE(tiles.source(15, 17066, 11591), QString());
            QSignalSpy arrived(&tiles, &platform::MapTiles::arrived);
            QVERIFY(arrived.wait(10000));
            const QString source = tiles.source(15, 17066, 11591);
            QVERIFY(source.startsWith("file://"));
            QVERIFY(QImage(QUrl(source).toLocalFile()).width() == 256);
        }
        QCOMPARE(server.requests.load(), 1);
        QCOMPARE(reports.count(State::Loaded), 1);
        platform::MapTiles again(cache, reports.sink());
        again.setTemplate(server.url());
        QVERIFY(again.source(15, 17066, 11591).startsWith("file://"));
        QCOMPARE(server.requests.load(), 1);
    }

    // A server without the tiles is reported once, not per tile, and a failed tile is not
    // asked for again at once.
    void aServerWithoutTilesIsReportedOnce() {
        support::TempDir dir;
        TileServer server(true);
        Reports reports;
        platform::MapTiles tiles(QString::fromStdString(dir.path().string()), reports.sink());
        tiles.setTemplate(server.url());
        for (int x = 0; x < 6; ++x) tiles.source(15, x, 0);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.load(), 6, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(reports.count(State::Unavailable), 1, 10000);
        for (int x = 0; x < 6; ++x) QCOMPARE(tiles.source(15, x, 0), QString());
        QTest::qWait(200);
        QCOMPARE(server.requests.load(), 6);
        QCOMPARE(reports.count(State::Unavailable), 1);
    }

    // Only http(s) XYZ templates are used, each reported once; an empty one means no server.
    void refusesOtherTemplates() {
        support::TempDir dir;
        Reports reports;
        platform::MapTiles tiles(QString::fromStdString(dir.path().string()), reports.sink());
        for (const char* url : {"file:///etc/{z}/{x}/{y}", "http://127.0.0.1/tiles.png"}) {
            tiles.setTemplate(url);
            QCOMPARE(tiles.source(1, 0, 0), QString());
        }
        QCOMPARE(reports.count(State::Unavailable), 2);
        // The map hands the setting over again and again: said once.
        tiles.setTemplate("http://127.0.0.1/tiles.png");
        QCOMPARE(reports.count(State::Unavailable), 2);
        tiles.setTemplate("");
        QCOMPARE(reports.states.back(), State::NoServer);
    }
};

QTEST_GUILESS_MAIN(MapTilesTest)
#include "map_tiles_test.moc"
