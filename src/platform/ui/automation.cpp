/*
 * Plays a script of user interface steps against a window, one call of tick() per frame. load()
 * turns the file into step lines, and tick() hands the current one to step() until it reports
 * done, then moves next_ on. Waiting steps poll the bridge or the probe against a time limit,
 * while input steps send Qt events straight to the window. The first failure sets failed_, after
 * which tick() does nothing but return false.
 */
#include "platform/ui/automation.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextStream>
#include <QWheelEvent>
#include <cstdio>

#include "logging/logger.hpp"

namespace tervalo::platform {

namespace {

// load() refuses a script with a word missing here, so a new branch in step() needs its word added
// too. A word listed here without a branch would pass as done and do nothing.
const QStringList kSteps = {"wait", "wait-bound", "wait-points", "wait-shown", "wait-hidden",
                            "wait-settled", "click", "tap", "key", "expect-text", "expect-icon",
                            "type", "resize", "screenshot", "quit", "wait-enabled", "expect-match",
                            // Map
                            "wheel"};

std::optional<int> keyCode(const QString& name) {
    if (name == "VolumeUp") return Qt::Key_VolumeUp;
    if (name == "VolumeDown") return Qt::Key_VolumeDown;
    if (name == "PageUp") return Qt::Key_PageUp;
    if (name == "PageDown") return Qt::Key_PageDown;
    return std::nullopt;
}

// The time limit of a waiting step: its argument at `index` in seconds, else the default.
int64_t limitMs(const QStringList& words, int index, double defaultSeconds) {
    bool ok = false;
    const double s = words.size() > index ? words[index].toDouble(&ok) : 0;
    // "wait-bound 2.5" gives 2500 ms; a missing, unreadable or negative argument gives the
    // default, here 30000 ms.
    return static_cast<int64_t>((ok && s >= 0 ? s : defaultSeconds) * 1000);
}

}  // namespace

// Returns nullopt on success, else the message. Steps are appended, so those before an unknown
// word stay in `steps`. Only the first word is checked here; arguments are checked when the step
// runs.
std::optional<QString> Automation::load(const QString& path, QStringList& steps) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return "cannot read the automation file " + path + ": " + file.errorString();
    }
    QTextStream in(&file);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Counted before blank and # lines are skipped, so the message gives the line number in
        // the file.
        ++lineNo;
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QString word = line.section(' ', 0, 0);
        if (!kSteps.contains(word)) {
            return QString("%1:%2: unknown step %3").arg(path).arg(lineNo).arg(word);
        }
        steps << line;
    }
    return std::nullopt;
}

Automation::Automation(QQuickWindow& window, ElementModelBridge& bridge, QStringList steps,
                       Probe probe)
    : window_(window), bridge_(bridge), steps_(std::move(steps)), probe_(std::move(probe)) {}

// next_ still points at the failing step and counts from 0, hence the + 1; skipped lines of the
// file are not counted. The result is false so that callers can write return fail(...).
bool Automation::fail(const QString& why) {
    std::fprintf(stderr, "automation: step %d (%s): %s\n", next_ + 1,
                 qPrintable(steps_.value(next_)), qPrintable(why));
    logging::error("[UIErr] automation: " + why.toStdString());
    failed_ = true;
    return false;
}

// True asks for another call at the next frame; false means the script has ended or failed.
bool Automation::tick(int64_t nowMs) {
    if (failed_ || finished_) return false;
    // After a tap in one tick, the next tick only counts down and the following step runs in the
    // one after.
    if (framesToSkip_ > 0) {
        --framesToSkip_;
        return true;
    }
    // Several quick steps may run in one frame; a waiting step ends the frame's share.
    while (next_ < steps_.size()) {
        // -1 marks a step not yet started, so time limits count from the step's own first tick.
        // nowMs must therefore not be negative.
        if (stepStartMs_ < 0) stepStartMs_ = nowMs;
        bool done = false;
        if (!step(steps_[next_].split(' ', Qt::SkipEmptyParts), nowMs, &done)) return false;
        if (!done) return true;
        ++next_;
        stepStartMs_ = -1;
        if (finished_) return false;
        // Input takes effect over a frame, as a user's would: the next step runs at the next
        // frame.
        const QString word = steps_[next_ - 1].section(' ', 0, 0);
        // A tap on the 3D view shows there as a finger that begins in one frame and ends in
        // the next; the next step waits for the end, so that two taps are never taken as two
        // fingers at once.
        if (word == "tap") framesToSkip_ = 1;
        if (word == "click" || word == "tap" || word == "key" || word == "type") return true;
    }
    // Running out of steps leaves quit_ as it is, unlike the quit step.
    finished_ = true;
    return false;
}

bool Automation::elementSeen(const QString& name) {
    QPointF centre;
    bool visible = false;
    if (!bridge_.locate(name.toStdString(), &centre, &visible)) return false;
    const QRectF inside(0, 0, window_.width(), window_.height());
    // The centre decides: an element half outside the window with its centre inside counts as
    // seen. One that cannot be located counts as unseen, so wait-hidden is also met by a name the
    // layout does not show.
    return visible && inside.contains(centre);
}

bool Automation::clickElement(const QString& name) {
    QPointF centre;
    bool visible = false;
    // Located again rather than through elementSeen(), to tell a missing element from one out of
    // view in the message.
    if (!bridge_.locate(name.toStdString(), &centre, &visible)) {
        return fail("no item of the layout shows " + name);
    }
    const QRectF inside(0, 0, window_.width(), window_.height());
    if (!visible || !inside.contains(centre)) return fail(name + " cannot be seen");
    clickAt(centre);
    return true;
}

void Automation::clickAt(QPointF point) {
    const QPointF global = window_.mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, point, global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the press has been handled before the release is built.
    QCoreApplication::sendEvent(&window_, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, point, global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window_, &release);
}

// *done starts as true, so steps that act once leave it alone and waiting steps overwrite it. True
// with *done false means try again next tick; false comes only through fail(). `words` must hold
// at least the step's name, which load() ensures by dropping blank lines.
bool Automation::step(const QStringList& words, int64_t nowMs, bool* done) {
    const QString& what = words[0];
    const int64_t elapsed = nowMs - stepStartMs_;
    *done = true;
    if (what == "wait") {
        *done = elapsed >= limitMs(words, 1, 0);
    } else if (what == "wait-bound") {
        *done = probe_.bound && probe_.bound();
        if (!*done && elapsed > limitMs(words, 1, 30)) return fail("not bound in time");
    } else if (what == "wait-points") {
        // "wait-points 5000 60" wants 5000 points within 60 seconds. An unreadable count becomes
        // 0.
        const int want = words.value(1).toInt();
        *done = probe_.pointCount && probe_.pointCount() >= want;
        if (!*done && elapsed > limitMs(words, 2, 30)) {
            return fail(QString("%1 points, %2 wanted").arg(probe_.pointCount()).arg(want));
        }
    } else if (what == "wait-shown" || what == "wait-hidden") {
        if (words.size() < 2) return fail("which element?");
        *done = elementSeen(words[1]) == (what == "wait-shown");
        if (!*done && elapsed > limitMs(words, 2, 10)) return fail("not so in time");
    } else if (what == "wait-enabled") {
        if (words.size() < 2) return fail("which element?");
        *done = bridge_.element(words[1])->enabled();
        if (!*done && elapsed > limitMs(words, 2, 30)) return fail("not enabled in time");
    } else if (what == "wait-settled") {
        if (words.size() < 2) return fail("which element?");
        QPointF centre;
        bool visible = false;
        if (!bridge_.locate(words[1].toStdString(), &centre, &visible)) {
            return fail("no item of the layout shows " + words[1]);
        }
        // elapsed is 0 on the step's first tick, which clears the count of an earlier
        // wait-settled. That tick then counts as 1, so an element that never moves is settled on
        // the tenth; any move starts again.
        if (elapsed == 0 || centre != lastCentre_) framesStill_ = 0;
        lastCentre_ = centre;
        *done = ++framesStill_ >= 10;
        if (!*done && elapsed > limitMs(words, 2, 10)) return fail("still moving");
    } else if (what == "click") {
        if (words.size() < 2) return fail("which element?");
        // Waits a moment for the element to come into view (a screen fading out over it).
        if (!elementSeen(words[1]) && elapsed < 5000) {
            *done = false;
            return true;
        }
        // Once five seconds are over this runs even for an unseen element, so that clickElement()
        // gives the reason for the failure.
        return clickElement(words[1]);
    } else if (what == "tap") {
        bool okX = false, okY = false;
        const double x = words.value(1).toDouble(&okX), y = words.value(2).toDouble(&okY);
        if (!okX || !okY || x < 0 || x > 1 || y < 0 || y > 1) return fail("tap X Y in 0..1");
        // Fractions keep a script independent of the window's size: 0.25 across a window 800 wide
        // is 200.
        clickAt(QPointF(x * window_.width(), y * window_.height()));
    } else if (what == "wheel") {
        // Map: the wheel turned by NOTCHES (up: positive) over a point of the window.
        bool okX = false, okY = false, okN = false;
        const double x = words.value(1).toDouble(&okX), y = words.value(2).toDouble(&okY);
        const int notches = words.value(3).toInt(&okN);
        if (!okX || !okY || !okN || x < 0 || x > 1 || y < 0 || y > 1) {
            return fail("wheel X Y NOTCHES, X and Y in 0..1");
        }
        const QPointF point(x * window_.width(), y * window_.height());
        // Qt counts wheel angles in eighths of a degree and a usual notch is 15 degrees, so 2
        // notches give 240.
        QWheelEvent wheel(point, window_.mapToGlobal(point), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window_, &wheel);
    } else if (what == "key") {
        const auto key = keyCode(words.value(1));
        if (!key) return fail("unknown key " + words.value(1));
        QKeyEvent press(QEvent::KeyPress, *key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window_, &press);
        QKeyEvent release(QEvent::KeyRelease, *key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window_, &release);
    } else if (what == "type") {
        // The line was split on spaces with empty parts dropped, so a run of spaces is typed as
        // one.
        const QString text = QStringList(words.mid(1)).join(' ');
        for (const QChar c : text) {
            // Key code 0 means no particular key; the character travels only as the event's text.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&window_, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&window_, &release);
        }
    } else if (what == "expect-text" || what == "expect-icon") {
        if (words.size() < 2) return fail("which element?");
        ElementObject* e = bridge_.element(words[1]);
        // With no words after the name the wanted text is empty, so the step waits for an empty
        // element.
        const QString want = QStringList(words.mid(2)).join(' ');
        const QString have = what == "expect-text" ? e->text().trimmed() : e->backgroundImage();
        *done = have == want;
        // The limit is fixed because all words after the name belong to the wanted text.
        if (!*done && elapsed > 10000) {
            return fail(words[1] + " shows \"" + have + "\", not \"" + want + "\"");
        }
    } else if (what == "expect-match") {
        if (words.size() < 3) return fail("expect-match NAME PATTERN");
        const QRegularExpression pattern(QStringList(words.mid(2)).join(' '));
        if (!pattern.isValid()) return fail("bad pattern: " + pattern.errorString());
        const QString have = bridge_.element(words[1])->text().trimmed();
        *done = pattern.match(have).hasMatch();
        if (!*done && elapsed > 10000) {
            return fail(words[1] + " shows \"" + have + "\", not matching " + pattern.pattern());
        }
    } else if (what == "resize") {
        window_.resize(words.value(1).toInt(), words.value(2).toInt());
    } else if (what == "screenshot") {
        const QString path = QFileInfo(words.value(1)).absoluteFilePath();
        if (!window_.grabWindow().save(path)) return fail("cannot write " + path);
        std::printf("Screenshot written: %s\n", qPrintable(path));
        // Lets a program reading the output through a pipe see the line at once.
        std::fflush(stdout);
    } else if (what == "quit") {
        // tick() checks finished_ right after this step, so steps after quit do not run.
        finished_ = true;
        quit_ = true;
    }
    return true;
}

}  // namespace tervalo::platform
