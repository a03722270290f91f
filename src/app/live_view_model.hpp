#pragma once

#include <QObject>
#include <QString>

namespace tervalo::app {

// What the layout shows of the live view: the point counter and the link state.
class LiveViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pointCount READ pointCount NOTIFY changed)
    Q_PROPERTY(bool bound READ bound NOTIFY changed)
    Q_PROPERTY(QString linkText READ linkText NOTIFY changed)

public:
    int pointCount() const { return pointCount_; }
    bool bound() const { return bound_; }
    QString linkText() const { return linkText_; }

    void refresh(int pointCount, bool bound, const QString& linkText) {
        if (pointCount == pointCount_ && bound == bound_ && linkText == linkText_) return;
        pointCount_ = pointCount, bound_ = bound, linkText_ = linkText;
        emit changed();
    }

signals:
    void changed();

private:
    int pointCount_ = 0;
    bool bound_ = false;
    QString linkText_;
};

}  // namespace tervalo::app
