#pragma once
// What the Auto panel reads of the main window and tells it: functions that
// capture the window, each empty when the window gives none (then no
// catalogue, no photos). Interface thread only.

#include <QList>
#include <QString>

#include <functional>

namespace vantorel {

class Catalog;

// What the Auto panel reads of the window and tells it; the last two are
// left empty by the window.
struct ContextePanneauAuto {
    std::function<Catalog*()> catalogue;
    std::function<QList<qint64>()> selection;
    std::function<QList<qint64>()> photosListees;
    std::function<void(const QList<qint64>&)> photosModifiees;
    std::function<void(const QString&)> message;
    std::function<void(const QList<qint64>&)> rejetsActualises;
    std::function<QList<qint64>()> dernierImport;
    std::function<void(const QList<qint64>&)> montrerPhotos;
    std::function<void()> ouvrirReglages;
    std::function<void()> ouvrirAide;
};

}  // namespace vantorel
