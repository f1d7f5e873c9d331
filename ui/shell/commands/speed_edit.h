#pragma once
// Speed edit: hold a speed-edit key (E, C, S, T by default) and move the mouse
// horizontally; the develop setting follows the mouse, an overlay near the
// bottom of the watched window shows the change, and releasing the key
// commits it. Installed as an event filter on the application; a predicate
// says when it may act, an adjuster receives (paramId, total change since the
// start of the drag, final). A drag whose key release can no longer come (the
// application or the window loses activation) ends without its commit and
// releases the mouse. Under X a held key repeats as a release and a press of
// the same server time, which Qt does not always mark as repeats: the
// release of the held key ends the drag only when no press of its instant
// follows within a few milliseconds. Interface thread only.

#include <QKeySequence>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

namespace vantorel {

class CommandRegistry;

class SpeedEdit : public QObject {
    Q_OBJECT
public:
    // `registry` may be null (then nothing starts); the overlay is a child of
    // `watched`, which grabs and releases the mouse.
    SpeedEdit(CommandRegistry* registry, QWidget* watched, QObject* parent = nullptr);

    void setActiveContextPredicate(std::function<bool()> predicate);
    void setAdjuster(std::function<void(const QString&, double, bool)> adjuster);
    // The predicate's answer; false without one.
    bool contextActive() const;

    // True when the press belongs to speed edit: it starts a drag, or is a
    // repeat of the held key during one.
    bool keyPressed(const QKeySequence& key, bool autoRepeat, int x);
    // True when the release of the held key ended (and committed) the drag.
    bool keyReleased(const QKeySequence& key);
    void beginDrag(const QString& commandId, int x);
    // A drag without key press, from the palette; true when it runs.
    bool armCommand(const QString& commandId, int x);
    void mouseMovedTo(int x);
    void endDrag(bool commit);
    // Text "<label>   Δ <+0.00>", placed centred at 80 % of the window height.
    void updateOverlay();

    bool dragging() const { return dragging_; }
    QString commandId() const { return commandId_; }
    double accumulated() const { return accumulated_; }
    QLabel* overlay() const { return overlay_; }

    bool eventFilter(QObject* objet, QEvent* evenement) override;

    // Time a release of the held key waits for the press of its repeat.
    static constexpr int kAttenteRepetitionMs = 50;

signals:
    void adjusted(const QString& paramId, double accumulated, bool commit);

private:
    void finir(bool commit);
    void relacherMaintenant();
    bool toucheSimple(const QEvent* evenement) const;

    CommandRegistry* registry_;
    QPointer<QWidget> watched_;
    QPointer<QLabel> overlay_;
    std::function<bool()> activeContext_;
    std::function<void(const QString&, double, bool)> adjuster_;
    bool dragging_ = false;
    QKeySequence heldKey_;
    QString commandId_;
    QString paramId_;
    QString label_;
    double step_ = 0.0;
    int startX_ = 0;
    double accumulated_ = 0.0;
    // A release of the held key waiting to be told from a repeat.
    QTimer* relachement_ = nullptr;
    quint64 instantRelachement_ = 0;
};

} // namespace vantorel
