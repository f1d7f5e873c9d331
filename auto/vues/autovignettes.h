#pragma once
// Thumbnails of the automatic mode's views read off the interface thread:
// the cached faithful preview of a photo with given settings, read two at a
// time at most on the thumbnail pool, in the order asked, and handed back on
// the interface thread only to a receiver that still exists. Renders
// nothing. Launched, delivered and dropped reads are counted process-wide.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vantorel::resources {
class CatalogResources;
}

namespace vantorel::autovignettes {

struct CompteursVignettes {
    int32_t lancees = 0;
    int32_t livrees = 0;
    int32_t abandonnees = 0;
};

using Lecteur = std::function<QImage(const QString& chemin, const std::string& reglages, int taille)>;
using Ressources = std::shared_ptr<const resources::CatalogResources>;

// The cached preview; null when nothing is cached. Without resources an
// installed replacement reader answers instead.
QImage lire(const QString& chemin, const std::string& reglages, int taille, const Ressources& ressources,
            long long photoId);
// Replaces the preview cache for reads without resources; empty removes it.
void remplacerLecteur(Lecteur lecteur);
// Runs `travail` on the pool, then `livraison` on the interface thread
// while `receveur` lives. Interface thread; returns at once.
void lancer(const QPointer<QObject>& receveur, std::function<QImage()> travail,
            std::function<void(const QImage&)> livraison);
// lancer over one read. With resources, a read error or resources changed
// meanwhile go to `erreur` (when set) in place of the delivery.
void lancerLecture(const QPointer<QObject>& receveur, const QString& chemin, const std::string& reglages, int taille,
                   std::function<void(const QImage&)> livraison, const Ressources& ressources, long long photoId,
                   std::function<void(const QString&)> erreur);
CompteursVignettes compteurs();
// True when every read ended within `delaiMs` (negative: no limit).
bool attendreFin(int delaiMs);

}  // namespace vantorel::autovignettes
