#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include "ui/element_model.hpp"

namespace tervalo::platform {

// One element of the element model as QML sees it: its state as properties, and the user's
// actions as invokable methods that raise the element's events in the model. The bridge keeps it
// up to date through the model's observer; QML only reads it and forwards what the user does.
class ElementObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("elements come from Elements.element(name)")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool display READ display NOTIFY changed)
    Q_PROPERTY(qreal opacity READ opacity NOTIFY changed)
    Q_PROPERTY(qreal left READ left NOTIFY changed)
    Q_PROPERTY(qreal top READ top NOTIFY changed)
    Q_PROPERTY(qreal right READ right NOTIFY changed)
    Q_PROPERTY(qreal bottom READ bottom NOTIFY changed)
    Q_PROPERTY(qreal transitionDelay READ transitionDelay NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY changed)
    Q_PROPERTY(bool checked READ checked NOTIFY changed)
    Q_PROPERTY(qreal value READ value NOTIFY changed)
    Q_PROPERTY(qreal low READ low NOTIFY changed)
    Q_PROPERTY(qreal high READ high NOTIFY changed)
    Q_PROPERTY(QString backgroundImage READ backgroundImage NOTIFY changed)
    Q_PROPERTY(QUrl icon READ icon NOTIFY changed)
    Q_PROPERTY(QUrl imageFile READ imageFile NOTIFY changed)
    Q_PROPERTY(QStringList classes READ classes NOTIFY changed)
    Q_PROPERTY(QStringList items READ items NOTIFY changed)
    Q_PROPERTY(QColor colour READ colour NOTIFY changed)
    Q_PROPERTY(bool hasColour READ hasColour NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY changed)
    Q_PROPERTY(bool itemSelectors READ itemSelectors NOTIFY changed)
    Q_PROPERTY(QVariantList itemChecked READ itemChecked NOTIFY changed)
    Q_PROPERTY(bool reorderable READ reorderable NOTIFY changed)

public:
    ElementObject(ui::ElementModel& model, const std::string& name, QObject* parent);

    // The model's element changed (or appeared): take its state and tell QML.
    void refresh(const ui::Element& e);

    QString name() const { return name_; }
    bool exists() const { return exists_; }
    QString kind() const;
    QString text() const { return text_; }
    bool display() const { return state_.display; }
    qreal opacity() const { return state_.opacity; }
    qreal left() const { return state_.left; }
    qreal top() const { return state_.top; }
    qreal right() const { return state_.right; }
    qreal bottom() const { return state_.bottom; }
    qreal transitionDelay() const { return state_.transitionDelay; }
    bool enabled() const { return state_.enabled; }
    bool readOnly() const { return state_.readOnly; }
    bool checked() const { return state_.checked; }
    qreal value() const { return state_.value; }
    qreal low() const { return state_.low; }
    qreal high() const { return state_.high; }
    QString backgroundImage() const { return QString::fromStdString(state_.backgroundImage); }
    QUrl icon() const;
    // A background image that is a picture file (an absolute path, as a run's thumbnail is)
    // rather than an icon key; empty otherwise.
    QUrl imageFile() const;
    static bool isImageFile(const std::string& image);
    QStringList classes() const;
    QStringList items() const;
    QColor colour() const;
    // White (the model's default) means the layout's own colour.
    bool hasColour() const { return state_.colour != 0xffffffff; }
    // A background tint set by the controller (0 means the layout's own).
    QColor background() const { return rgba(state_.backgroundColour); }
    bool hasBackground() const { return state_.backgroundColour != 0; }
    // List views with selectable rows: whether the rows show their selection boxes, and each
    // row's tick.
    bool itemSelectors() const { return state_.itemSelectors; }
    QVariantList itemChecked() const;
    // Rows may be dragged to a new place.
    bool reorderable() const { return state_.reorderable; }

    // The user's actions, raised as the element's events.
    Q_INVOKABLE void click();
    Q_INVOKABLE void userText(const QString& text);
    Q_INVOKABLE void userValue(qreal value);
    Q_INVOKABLE void userChecked(bool checked);
    Q_INVOKABLE void pointerDown();
    Q_INVOKABLE void pointerUp();
    Q_INVOKABLE void pointerEnter();
    Q_INVOKABLE void pointerLeave();
    // The user tapped row `index` of a list view.
    Q_INVOKABLE void userItem(int index);
    // The user pressed row `index`'s own button, or dragged row `from` to place `to`.
    Q_INVOKABLE void userItemAction(int index);
    Q_INVOKABLE void userItemMoved(int from, int to);

    // The layout answers a location request with the element's centre in window coordinates,
    // its size and whether it can be seen there (automation and tests click it like a user
    // would).
    void requestLocation() { emit locationRequested(); }
    Q_INVOKABLE void reportLocation(QPointF centre, QSizeF size, bool visible);
    // The layout tells the model where it draws the element (`rect` in the coordinates of a
    // window of size `window`): the controller closes a pop-up on a press outside it.
    Q_INVOKABLE void reportScreenRect(QRectF rect, QSizeF window);
    QPointF locatedCentre() const { return centre_; }
    QSizeF locatedSize() const { return size_; }
    bool locatedVisible() const { return located_ && visibleThere_; }
    bool located() const { return located_; }
    void forgetLocation() { located_ = false; }

    // The name the layout uses for a kind ("button", "textfield", ...).
    static QString kindName(ui::ElementKind kind);

    // The resource address of an icon key ("icon/startMapping").
    static QUrl iconUrl(const std::string& key);
    static QColor rgba(uint32_t c);

signals:
    void changed();
    void locationRequested();

private:
    ui::ElementModel& model_;
    std::string key_;
    QString name_;
    QString text_;
    bool exists_ = false;
    ui::Element state_;
    QPointF centre_;
    QSizeF size_;
    bool located_ = false;
    bool visibleThere_ = false;
    int imageRevision_ = 0;
};

}  // namespace tervalo::platform
