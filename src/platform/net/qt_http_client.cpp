// The cloud service's HTTP requests on Qt Network, polled once per frame.
#include "platform/net/qt_http_client.hpp"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

namespace tervalo::platform {

namespace {

// The body of a plain request (a check's or a version's answer) is held in memory; more than
// this is no answer of the service, and the request fails rather than grow without bound.
constexpr qint64 MaxAnswerBytes = 1 << 20;

ui::HttpResult failure(std::string error, int status = 0) {
    return {false, "", std::move(error), status};
}

// A request that ended before it was sent (a file that cannot be read or written).
class EndedRequest final : public ui::HttpRequest {
public:
    explicit EndedRequest(ui::HttpResult result) : result_(std::move(result)) {}
    std::optional<ui::HttpResult> poll() override { return result_; }
    void abort() override {}

private:
    ui::HttpResult result_;
};

// One reply in flight. Its signals fill in the state on the manager's thread, which is the
// thread that polls it, so no lock is needed.
class QtRequest final : public ui::HttpRequest {
public:
    QtRequest(QNetworkReply* reply, std::unique_ptr<QSaveFile> file)
        : reply_(reply), file_(std::move(file)) {
        QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] { readArrived(); });
        QObject::connect(reply_, &QNetworkReply::uploadProgress, reply_,
                         [this](qint64 sent, qint64 total) {
                             if (total > 0) progress_ = static_cast<double>(sent) / total;
                         });
        QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] { finished(); });
    }
    ~QtRequest() override {
        // The manager may have gone first, taking its replies with it.
        if (!reply_) return;
        // Given up before it ended: no handler may run on this object any more.
        reply_->disconnect();
        if (reply_->isRunning()) reply_->abort();
        reply_->deleteLater();
    }

    std::optional<ui::HttpResult> poll() override {
        if (!result_ && !reply_) result_ = failure("the HTTP client was closed");
        return result_;
    }
    void abort() override {
        if (!result_ && reply_) reply_->abort();
    }
    double uploadProgress() const override { return progress_; }

private:
    void readArrived() {
        if (result_) return;
        if (file_) {
            const QByteArray chunk = reply_->readAll();
            if (file_->write(chunk) != chunk.size()) {
                overflow_ = "cannot write " + file_->fileName().toStdString() + ": " +
                            file_->errorString().toStdString();
                reply_->abort();
                return;
            }
            received_ += chunk.size();
            return;
        }
        if (body_.size() + reply_->bytesAvailable() > MaxAnswerBytes) {
            overflow_ = "the answer is longer than " + std::to_string(MaxAnswerBytes) + " bytes";
            reply_->abort();
            return;
        }
        body_ += reply_->readAll();
    }

    void finished() {
        if (result_) return;
        readArrived();
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!overflow_.empty()) {
            result_ = failure(overflow_, status);
        } else if (reply_->error() != QNetworkReply::NoError) {
            result_ = failure(reply_->errorString().toStdString(), status);
        } else if (file_) {
            result_ = commitDownload(status);
        } else {
            result_ = ui::HttpResult{true, body_.toStdString(), "", status};
        }
        // A download not committed leaves no file: QSaveFile drops its temporary one.
        file_.reset();
    }

    // The whole announced body, or nothing under the file's name.
    ui::HttpResult commitDownload(int status) {
        const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() != received_) {
            return failure("the download ended after " + std::to_string(received_) + " of " +
                               std::to_string(announced.toLongLong()) + " bytes",
                           status);
        }
        if (!file_->commit()) {
            return failure("cannot write " + file_->fileName().toStdString() + ": " +
                               file_->errorString().toStdString(),
                           status);
        }
        return ui::HttpResult{true, "", "", status};
    }

    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QSaveFile> file_;
    QByteArray body_;
    qint64 received_ = 0;
    double progress_ = 0;
    std::string overflow_;
    std::optional<ui::HttpResult> result_;
};

// A run's file as the form's part reads it: unbuffered reads straight into the form's buffer,
// and the size taken once when it opens, so that each chunk of a long upload costs one read
// and no stat of the file.
class StreamedFile final : public QIODevice {
public:
    StreamedFile(const QString& path, QObject* parent) : QIODevice(parent), file_(path) {}

    bool openForReading() {
        if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
        size_ = file_.size();
        return open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    QString problem() const { return file_.errorString(); }
    qint64 size() const override { return size_; }
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && file_.seek(pos); }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return file_.read(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile file_;
    qint64 size_ = 0;
};

QNetworkRequest requestFor(const std::string& url, int stallMs) {
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setTransferTimeout(stallMs);
    return request;
}

// A quoted form-data parameter: the quote and the backslash escaped, nothing else changed.
QByteArray quoted(const std::string& text) {
    QByteArray out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\r' || c == '\n') continue;
        out += c;
    }
    return out + "\"";
}

}  // namespace

QtHttpClient::QtHttpClient(int stallSeconds) : stallMs_(stallSeconds * 1000) {}

QtHttpClient::~QtHttpClient() = default;

std::unique_ptr<ui::HttpRequest> QtHttpClient::get(const std::string& url,
                                                   const std::string& downloadPath) {
    QNetworkRequest request = requestFor(url, stallMs_);
    std::unique_ptr<QSaveFile> file;
    if (!downloadPath.empty()) {
        file = std::make_unique<QSaveFile>(QString::fromStdString(downloadPath));
        if (!file->open(QIODevice::WriteOnly)) {
            return std::make_unique<EndedRequest>(
                failure("cannot write " + downloadPath + ": " + file->errorString().toStdString()));
        }
        // The body as sent, so that its length is the one announced.
        request.setRawHeader("Accept-Encoding", "identity");
    }
    return std::make_unique<QtRequest>(manager_.get(request), std::move(file));
}

std::unique_ptr<ui::HttpRequest> QtHttpClient::postFile(const std::string& url,
                                                        const std::string& partName,
                                                        const std::string& fileName,
                                                        const std::string& filePath) {
    auto multi = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    // The file belongs to the form, the form to the reply: both go with it.
    auto* file = new StreamedFile(QString::fromStdString(filePath), multi.get());
    if (!file->openForReading()) {
        return std::make_unique<EndedRequest>(
            failure("cannot read " + filePath + ": " + file->problem().toStdString()));
    }
    QHttpPart part;
    part.setRawHeader("Content-Type", "application/octet-stream");
    part.setRawHeader("Content-Disposition",
                      "form-data; name=" + quoted(partName) + "; filename=" + quoted(fileName));
    part.setBodyDevice(file);
    multi->append(part);
    QNetworkReply* reply = manager_.post(requestFor(url, stallMs_), multi.get());
    multi.release()->setParent(reply);
    return std::make_unique<QtRequest>(reply, nullptr);
}

QtDeviceIdentity::QtDeviceIdentity(settings::SettingsStore& store) {
    QByteArray machine = QSysInfo::machineUniqueId();
    if (!machine.isEmpty()) {
        id_ = machine.toStdString();
        return;
    }
    const auto stored = store.getString("deviceIdentifier");
    if (stored && !stored->empty()) {
        id_ = *stored;
        return;
    }
    id_ = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    store.setString("deviceIdentifier", id_);
    store.save();
}

}  // namespace tervalo::platform
