#pragma once
// The state of a ThumbnailLoader, shared by its two source files.

#include <QCache>
#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/model/image_buffer.h"
#include "ui/tasks/passage_fils.h"
#include "ui/tasks/taches.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/thumbnail_loader.h"

class QFileSystemWatcher;

namespace vantorel {

// The failure record of one photo.
struct FicheEchec {
    int etat = 3;                 // failure class, 1 to 4
    qint64 prochainEssaiMs = 0;   // steady clock; 0 for a class never retried
    int echecs = 0;               // failures recorded so far
};

// Decode slots of one loader: a counting semaphore that lets foreground
// threads pass before preload threads. Any thread.
class PlacesDeDecodage {
public:
    explicit PlacesDeDecodage(int places) : libres_(places) {}
    // Takes one slot. A preload thread never takes a slot while a foreground
    // thread waits for one and tries again every 20 ms. False, without a
    // slot, once `abandon` answers true (asked at least every 20 ms by
    // preload threads; by foreground threads whenever a slot is released and
    // at least every 50 ms).
    bool lock(const std::function<bool()>& abandon);
    void unlock();
    // Foreground threads waiting for a slot now.
    int attentePremierPlan() {
        std::lock_guard<std::mutex> verrou(verrou_);
        return attentePremierPlan_;
    }

    // Marks the calling thread as a preload thread while the object lives.
    class FilPrechargement {
    public:
        FilPrechargement();
        ~FilPrechargement();
        FilPrechargement(const FilPrechargement&) = delete;
        FilPrechargement& operator=(const FilPrechargement&) = delete;
    };
    static bool surFilPrechargement();

private:
    std::mutex verrou_;
    std::condition_variable reveil_;
    int libres_;
    int attentePremierPlan_ = 0;
};

// A decoded linear master of a photo file, with whether it is the whole
// picture (a larger one cannot be had from the file).
struct MaitreLineaire {
    std::shared_ptr<const ImageBuffer> image;
    bool complet = false;
    // Serves a thumbnail of long side `taille`.
    bool suffit(int taille) const;
};

// Waits after the n-th recorded failure of a retried class, in ms.
inline qint64 attenteApresEchec(int n) {
    if (n <= 1) return 1000;
    if (n >= 6) return 30000;
    return qint64(1000) << (n - 1);
}

struct ThumbnailLoader::Prive {
    Prive(int places, const QString& dossier);

    // State mutex: in-flight photos, their tokens, failure records and
    // dependency generations, and the tokens' annule, demarre and livrer.
    mutable std::mutex etatMutex;
    QSet<qint64> enCours;
    QHash<qint64, std::shared_ptr<JetonRequete>> jetons;
    QHash<qint64, FicheEchec> echecs;
    QHash<qint64, quint64> generationsDependance;

    // Caches mutex, taken before the state mutex when both are held.
    mutable std::mutex cachesMutex;
    QCache<QString, QImage> rendus;                                   // cost in KB
    QCache<QString, MaitreLineaire> maitres;                          // cost in KB

    std::atomic<quint64> generationCatalogue{0};
    std::atomic<bool> arret{false};
    int nbPlaces;
    PlacesDeDecodage places;
    // Decodes and preloads (all cores but two), and fast previews (two), on
    // the thumbnails pool; made with the loader, its receiver.
    std::unique_ptr<taches::GroupeTaches> decodage;
    std::unique_ptr<taches::GroupeTaches> apercus;
    PreviewPyramid pyramide;
    std::atomic<int64_t> octetsEcritsDepuisBudget{0};
    std::atomic<int> decodagesEnCours{0};

    // Interface thread only.
    QFileSystemWatcher* surveillant = nullptr;
    QHash<QString, QSet<qint64>> dependancesLook;

    Horloge horloge;
    Generateur generateur;
};

}  // namespace vantorel
