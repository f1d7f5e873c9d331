#pragma once
// The neighbour prefetch of the open photo: the photos around it, the store
// of decoded half-size masters the prefetch and the base loads share, and
// the opening token whose change ends the loads of a previous opening.
// Owned by the render scheduler; the lists on the UI thread only, the store
// and the token from any thread.

#include <QList>
#include <QString>

#include <atomic>
#include <memory>

#include "catalog/photo_record.h"
#include "ui/develop/develop_view_rendu_outils.h"

namespace vantorel {

struct PrefetchVoisins {
    // The photo generation of the opening the loads were started for; 0
    // once the view goes. Base, master and prefetch jobs copy it and stop
    // when it changed.
    std::shared_ptr<std::atomic<qint64>> jeton = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<rendu::MagasinMaitres> magasin = std::make_shared<rendu::MagasinMaitres>();
    // The neighbours as given, and their file paths.
    QList<PhotoRecord> voisins;
    QList<QString> chemins;
    // The opening's prefetch waits for its first render: the neighbours'
    // decodes would share the processors with it.
    bool apresPremierRendu = false;
};

}  // namespace vantorel
