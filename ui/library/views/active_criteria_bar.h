#pragma once
// The filter drawer's active criteria as removable chips, a "Tout effacer"
// button, and, when the library shows a folder or an album, the switch
// between that source and the whole library. Rebuilt whenever the drawer's
// criteria change; hidden when no criterion is active. Interface thread.

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace vantorel {

class FilterDrawer;
class ZonePastilles;

class ActiveCriteriaBar : public QWidget {
    Q_OBJECT

public:
    ActiveCriteriaBar(FilterDrawer* drawer, QWidget* parent);
    ~ActiveCriteriaBar() override;

    void rebuild();

private:
    QPointer<FilterDrawer> drawer_;
    ZonePastilles* chips_ = nullptr;
    ZonePastilles* scopeRow_ = nullptr;
    QToolButton* sourceButton_ = nullptr;
    QToolButton* libraryButton_ = nullptr;
    QToolButton* clearAllButton_ = nullptr;
};

}  // namespace vantorel
