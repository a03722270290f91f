#pragma once

#include <QByteArray>
#include <QUrl>
#include <memory>
#include <string>

#include "ui/http_getter.hpp"

namespace tervalo::platform {

// The bytes of a one-file multipart form around the file's content: what goes before it (the
// opening boundary and the part's header) and what comes after it (the closing boundary).
struct FormFrame {
    QByteArray boundary;
    QByteArray head;
    QByteArray tail;
};
FormFrame formFrame(const std::string& partName, const std::string& fileName);

// A quoted form-data parameter: the quote and the backslash escaped, line breaks dropped.
QByteArray quotedParameter(const std::string& text);

// A multipart POST of one file to a plain-http URL, written straight to a Qt TCP socket in
// large pieces as the socket's buffer drains, with its Content-Length announced. Qt's own
// network access hands an upload to its HTTP thread a few kilobytes at a time with one piece
// in flight, which caps a long upload far below the link's speed; this request reads the file
// a megabyte at a time and keeps at most a few of them in memory. It reads the service's answer
// (status line, headers, a body with a length, chunked, or up to the end of the connection),
// fails when nothing moves for `stallMs`, and lives on the thread that polls it. Returns a
// request already ended when the file cannot be read.
std::unique_ptr<ui::HttpRequest> startSocketUpload(const QUrl& url, const std::string& partName,
                                                   const std::string& fileName,
                                                   const std::string& filePath, int stallMs);

}  // namespace tervalo::platform
