#pragma once
// The history page's list of stored develop steps: one row per step (time and
// label on a vertical time line, a dot coloured by the kind of edit), a date
// header where a new working session starts. Hovering a row asks for a
// preview of that step, clicking it for a restore; the widget never touches
// settings or the catalogue. Interface thread only.

#include <QList>
#include <QString>
#include <QWidget>

class QListWidget;

namespace vantorel {

class HistoryTimeline : public QWidget {
    Q_OBJECT

public:
    // One stored step, filled by the caller.
    struct Step {
        qint64 id = 0;       // catalogue history entry
        QString createdAt;   // ISO 8601 in UTC without zone, or "yyyy-MM-dd HH:mm:ss"
        QString label;       // history label given at commit
        QString paramsJson;  // develop settings of that state
    };

    // Item data roles set by rebuild().
    enum Role {
        RoleId = Qt::UserRole + 1,       // qlonglong
        RoleTemps,                       // "HH:mm" local, or the raw characters 11..15
        RoleLibelle,                     // label
        RoleCouleur,                     // category colour
        RoleDebutSession,                // bool
        RoleEnTeteSession,               // "dd/MM  HH:mm" or empty
    };

    explicit HistoryTimeline(QWidget* parent = nullptr);
    ~HistoryTimeline() override;

    // Steps newest first; resets the hovered row without emitting hoverLeft.
    void setSteps(const QList<Step>& steps);
    void clearSteps();
    const QList<Step>& steps() const { return steps_; }

    // Row 0 always; another row when both its time and the newer one above
    // parse and the newer is more than 1799 s later.
    bool startsSession(int row) const;
    // Clears the list and adds one item per step with its roles.
    void rebuild();

    QListWidget* liste() const { return liste_; }
    int hoveredRow() const { return survol_; }

public slots:
    void activateRow(int row);
    void hoverRow(int row);
    void hoverEnd();

signals:
    void stepClicked(qint64 id);
    void stepHovered(const QString& paramsJson);
    void hoverLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* liste_ = nullptr;
    QList<Step> steps_;
    int survol_ = -1;
};

} // namespace vantorel
