// A one-file multipart POST streamed over a Qt TCP socket in large pieces.
#include "platform/net/socket_upload.hpp"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <optional>

namespace tervalo::platform {

namespace {

// The file is read and handed to the socket in pieces of this size, and more is read only
// while the socket holds less than two of them unsent: memory stays flat for any file size.
constexpr qint64 PieceBytes = 1 << 20;
// This is a threshold, not a cap: with one byte less than 2 MiB unsent another piece is still
// added, so just under 3 MiB can be waiting.
constexpr qint64 QueuedBytes = 2 * PieceBytes;
// The service's answer (headers and body) is a short text; more is no answer of it.
constexpr qint64 MaxAnswerBytes = 1 << 20;

ui::HttpResult failure(std::string error, int status = 0) {
    return {false, "", std::move(error), status};
}

class EndedUpload final : public ui::HttpRequest {
public:
    explicit EndedUpload(ui::HttpResult result) : result_(std::move(result)) {}
    std::optional<ui::HttpResult> poll() override { return result_; }
    void abort() override {}

private:
    ui::HttpResult result_;
};

// The body of a chunked answer, or nothing when it is not whole yet.
std::optional<QByteArray> dechunked(const QByteArray& data) {
    // Each call decodes from the start. For "4\r\nWiki\r\n0\r\n\r\n" the size line gives 4, the
    // data starts at 3, the next size line at 9, and the zero size there ends the body as "Wiki".
    QByteArray body;
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        if (lineEnd < 0) return std::nullopt;
        bool ok = false;
        // Sizes are hexadecimal, and an extension after a semicolon is ignored.
        const qint64 size =
            data.mid(at, lineEnd - at).split(';').front().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) return std::nullopt;
        at = lineEnd + 2;
        if (size == 0) return body;
        // The extra 2 is the line break that closes each chunk's data.
        if (data.size() < at + size + 2) return std::nullopt;
        body += data.mid(at, size);
        at += size + 2;
    }
}

// The socket's signals drive the upload: `connected` and `bytesWritten` call `fill()`, `readyRead`
// calls `readAnswer()`, and a disconnect or error calls `closed()`. Each outcome goes through
// `end()`, the only place that sets `result_`; once it is set, the handlers do nothing more that
// matters to the caller.
class SocketUpload final : public ui::HttpRequest {
public:
    SocketUpload(const QUrl& url, const std::string& partName, const std::string& fileName,
                 std::unique_ptr<QFile> file, int stallMs)
        : file_(std::move(file)), stallMs_(stallMs) {
        const FormFrame frame = formFrame(partName, fileName);
        tail_ = frame.tail;
        // The size is fixed here because the announced Content-Length depends on it; `fill()`
        // counts this number down.
        fileLeft_ = file_->size();
        const qint64 length = frame.head.size() + fileLeft_ + frame.tail.size();
        QByteArray target =
            url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty()) target = "/";
        QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
        // QUrl returns an IPv6 address without its brackets, but the Host header needs them to
        // tell the address from the port.
        if (host.contains(':')) host = "[" + host + "]";
        if (url.port() >= 0) host += ":" + QByteArray::number(url.port());
        // `Connection: close` lets the end of the connection mark the end of a body without a
        // length, and `identity` asks for an uncompressed answer, as nothing here decompresses
        // one.
        QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: " + host +
                             "\r\nContent-Type: multipart/form-data; boundary=" + frame.boundary +
                             "\r\nContent-Length: " + QByteArray::number(length) +
                             "\r\nConnection: close\r\nAccept-Encoding: identity\r\n\r\n";
        pending_ = request + frame.head;
        // Progress is measured over all bytes on the socket, so the request's headers are added to
        // the form's length: 300 bytes of headers and a form of 1250 give 1550.
        total_ = request.size() + length;
        piece_.resize(PieceBytes);

        stall_.setSingleShot(true);
        QObject::connect(&stall_, &QTimer::timeout, &socket_, [this] {
            end(failure("nothing was sent or received for " + std::to_string(stallMs_ / 1000) +
                        " s"));
        });
        QObject::connect(&socket_, &QTcpSocket::connected, &socket_, [this] {
            moved();
            fill();
        });
        QObject::connect(&socket_, &QTcpSocket::bytesWritten, &socket_, [this](qint64 n) {
            written_ += n;
            moved();
            fill();
        });
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] {
            moved();
            readAnswer();
        });
        QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_, [this] { closed(); });
        // One broken connection can raise both this signal and `disconnected`; the second call of
        // `closed()` finds `result_` set and returns.
        QObject::connect(&socket_, &QTcpSocket::errorOccurred, &socket_,
                         [this](QAbstractSocket::SocketError) { closed(); });
        // Started before connecting, so that a connection attempt that hangs also runs into the
        // stall limit.
        moved();
        socket_.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    }
    ~SocketUpload() override {
        // The handlers go first: `abort()` can emit `disconnected`, which would otherwise call
        // `closed()` during destruction.
        socket_.disconnect();
        stall_.stop();
        socket_.abort();
    }

    std::optional<ui::HttpResult> poll() override { return result_; }
    void abort() override {
        if (!result_) end(failure("Operation canceled"));
    }
    double uploadProgress() const override {
        return total_ > 0 ? static_cast<double>(written_) / total_ : 0;
    }

private:
    // Restarts the stall timer at each sign of life. A `stallMs_` of zero or less sets no limit.
    void moved() {
        if (!result_ && stallMs_ > 0) stall_.start(stallMs_);
    }

    // Hands the socket more of the form while it holds little unsent.
    void fill() {
        if (result_ || socket_.state() != QAbstractSocket::ConnectedState) return;
        // With a 2.5 MiB file, the first call queues the request and two 1 MiB pieces and stops;
        // the last half and the closing boundary follow as `bytesWritten` reports the buffer
        // draining.
        while (socket_.bytesToWrite() < QueuedBytes) {
            // `pending_` holds the request and the form's head at first and the tail at the end,
            // so sending it before reading the file keeps the bytes in order.
            if (!pending_.isEmpty()) {
                socket_.write(pending_);
                pending_.clear();
                continue;
            }
            if (fileDone_) return;
            // Exactly the announced length: a file that grows meanwhile sends what it held
            // when the upload began, one that shrinks fails the upload.
            const qint64 n = file_->read(piece_.data(), std::min(PieceBytes, fileLeft_));
            // Reading 0 bytes is an error only while some are still owed; an empty file passes on
            // to the tail.
            if (n < 0 || (n == 0 && fileLeft_ > 0)) {
                end(failure("cannot read " + file_->fileName().toStdString() + ": " +
                            (n < 0 ? file_->errorString().toStdString()
                                   : std::string("it became shorter while it was sent"))));
                return;
            }
            if (n > 0) socket_.write(piece_.constData(), n);
            fileLeft_ -= n;
            if (fileLeft_ == 0) {
                fileDone_ = true;
                file_->close();
                pending_ = tail_;
            }
        }
    }

    // Runs whenever bytes arrive, even while the file is still being sent, so an early answer ends
    // the upload at once.
    void readAnswer() {
        if (result_) return;
        answer_ += socket_.readAll();
        if (answer_.size() > MaxAnswerBytes) {
            end(failure("the answer is longer than " + std::to_string(MaxAnswerBytes) + " bytes",
                        status_));
            return;
        }
        if (headEnd_ < 0) {
            const qsizetype at = answer_.indexOf("\r\n\r\n");
            if (at < 0) return;
            if (!parseHead(answer_.left(at))) {
                end(failure("the service's answer is no HTTP answer"));
                return;
            }
            headEnd_ = at + 4;
        }
        // A body neither chunked nor with a length is not finished here; `closed()` takes it when
        // the connection ends.
        const QByteArray body = answer_.mid(headEnd_);
        if (chunked_) {
            if (auto whole = dechunked(body)) answered(*whole);
        } else if (length_ >= 0 && body.size() >= length_) {
            answered(body.left(length_));
        }
    }

    bool parseHead(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> status = lines.front().trimmed().split(' ');
        if (status.size() < 2 || !status[0].startsWith("HTTP/1.")) return false;
        bool ok = false;
        status_ = status[1].toInt(&ok);
        if (!ok) return false;
        // For "HTTP/1.1 404 Not Found" the skip is 8 + 3 + 2 = 13 characters, which leaves "Not
        // Found".
        reason_ = lines.front().trimmed().mid(status[0].size() + status[1].size() + 2);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) continue;
            // Header names are case-insensitive, hence the lower case; trimming the line has
            // already removed its carriage return.
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") length_ = value.toLongLong();
            if (name == "transfer-encoding" && value.toLower().contains("chunked")) chunked_ = true;
        }
        return true;
    }

    // The connection ended: an answer read to its end, or a failure.
    void closed() {
        if (result_) return;
        // The last bytes may still be unread when the connection ends, and they can complete the
        // answer.
        readAnswer();
        if (result_) return;
        if (headEnd_ >= 0 && !chunked_ && length_ < 0) {
            answered(answer_.mid(headEnd_));
            return;
        }
        // UnknownSocketError is also the socket's value when no error has occurred, so its text
        // would explain nothing.
        const std::string why = socket_.error() == QAbstractSocket::UnknownSocketError
                                    ? std::string("the connection closed")
                                    : socket_.errorString().toStdString();
        end(failure(headEnd_ < 0 ? why : "the answer ended early: " + why, status_));
    }

    // Only a 2xx status is a success. For any other, the body is dropped and the error carries the
    // code and reason, such as "the service answered 404 Not Found".
    void answered(const QByteArray& body) {
        if (status_ >= 200 && status_ < 300) {
            end(ui::HttpResult{true, body.toStdString(), "", status_});
            return;
        }
        end(failure("the service answered " + std::to_string(status_) + " " + reason_.toStdString(),
                    status_));
    }

    void end(ui::HttpResult result) {
        // Must be set before the socket is aborted: `abort()` can emit `disconnected` and re-enter
        // `closed()`, which returns only because a result exists.
        result_ = std::move(result);
        stall_.stop();
        if (file_->isOpen()) file_->close();
        socket_.abort();
    }

    std::unique_ptr<QFile> file_;
    int stallMs_;
    QTcpSocket socket_;
    QTimer stall_;
    QByteArray pending_;
    QByteArray tail_;
    QByteArray piece_;
    qint64 fileLeft_ = 0;
    bool fileDone_ = false;
    qint64 total_ = 0;
    // Counts what the socket reports as written, not what is merely queued in it.
    qint64 written_ = 0;
    QByteArray answer_;
    // Offset of the body in `answer_`, or -1 until the blank line after the headers has arrived.
    qsizetype headEnd_ = -1;
    int status_ = 0;
    QByteArray reason_;
    // The announced body length, or -1 when there is none, which differs from an announced empty
    // body.
    qint64 length_ = -1;
    bool chunked_ = false;
    std::optional<ui::HttpResult> result_;
};

}  // namespace

// The text a"b becomes "a\"b" with its outer quotes. A line break kept in the name would end the
// header line early.
QByteArray quotedParameter(const std::string& text) {
    QByteArray out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\r' || c == '\n') continue;
        out += c;
    }
    return out + "\"";
}

FormFrame formFrame(const std::string& partName, const std::string& fileName) {
    FormFrame f;
    // The file is not searched for the boundary; 32 random hex digits make a match in its content
    // practically impossible.
    f.boundary = "tervalo-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    f.head = "--" + f.boundary +
             "\r\nContent-Type: application/octet-stream\r\nContent-Disposition: form-data; "
             "name=" +
             quotedParameter(partName) + "; filename=" + quotedParameter(fileName) + "\r\n\r\n";
    // The leading line break belongs to the boundary, not to the file's content.
    f.tail = "\r\n--" + f.boundary + "--\r\n";
    return f;
}

std::unique_ptr<ui::HttpRequest> startSocketUpload(const QUrl& url, const std::string& partName,
                                                   const std::string& fileName,
                                                   const std::string& filePath, int stallMs) {
    // Opened before the request is built, because the constructor needs the file's size. Reads are
    // unbuffered since they already come in large pieces.
    auto file = std::make_unique<QFile>(QString::fromStdString(filePath));
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return std::make_unique<EndedUpload>(
            failure("cannot read " + filePath + ": " + file->errorString().toStdString()));
    }
    return std::make_unique<SocketUpload>(url, partName, fileName, std::move(file), stallMs);
}

}  // namespace tervalo::platform
