#pragma once

namespace tervalo::platform {

// Sends every Qt message (qDebug, qWarning, ..., from any thread) through the app's logger, so
// it reaches the console and the log file like the app's own lines.
void installQtLogBridge();

}  // namespace tervalo::platform
