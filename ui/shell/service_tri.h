#pragma once
// Assisted culling of an import as the window reaches it: the photos handed
// to the analysis and the service that measures them on its own thread and
// proposes photos to keep and to reject. Made by the factory of the window's
// Services record; without one the window offers no assisted sorting.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include "auto/tri/analyse_photo.h"

namespace vantorel {

class ImportTriAssiste : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False when an analysis runs already or the list is empty.
    virtual bool lancer(const QString& catalogue, std::vector<tri::PhotoATrier> photos) = 0;
    // Its worker thread exists.
    virtual bool occupe() const = 0;

signals:
    void progression(int fait, int total);
    void phaseChangee(const QString& phase);
    void premierPassage(const QList<qint64>& rejetes);
    void termine(int retenues, int rejetees, int sansAvis, const QList<qint64>& retenus, const QList<qint64>& rejetes);
};

// The factory gives the window its service, parented to the window.
using FabriqueTriAssiste = std::function<ImportTriAssiste*(QObject* parent)>;

}  // namespace vantorel
