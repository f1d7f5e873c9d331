#pragma once
// What the develop view keeps for the annotations panel and the layered PSD
// task: their widgets and the task's watcher. A child object of the view;
// UI thread.

#include <QFutureWatcher>
#include <QList>
#include <QObject>

#include "ui/develop/develop_view.h"
#include "ui/develop/export_psd_annote.h"

class QPushButton;
class QToolButton;

namespace vantorel {

class DevelopView::EtatAnnotationsProfil : public QObject {
public:
    using QObject::QObject;

    QList<QPushButton*> boutonsCouleur;
    QList<QPushButton*> boutonsEpaisseur;
    QPushButton* gomme = nullptr;
    QPushButton* effacer = nullptr;
    QToolButton* visibles = nullptr;
    bool psdEnCours = false;
    QFutureWatcher<ResultatPsd> tachePsd;
};

}  // namespace vantorel
