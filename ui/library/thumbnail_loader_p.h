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
#include <optional>
#include <vector>

#include "engine/decode/image_file.h"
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

// The reads of JPEG photo files at their master's scale, each made once for
// a photo's two users, its quick preview and its master's decode: the user
// that reads first keeps its read for the other while the other is
// announced (within kOctetsGardes), and a user that comes while a read is
// being made waits for it. Any thread.
class LecturesPartagees {
public:
    enum Usage { Apercu = 0, Maitre = 1 };

    // A user of a path's read, announced from its making until finir() or
    // its destruction (a task dropped unrun ends its announcement too).
    class Annonce {
    public:
        Annonce(std::shared_ptr<LecturesPartagees> table, QString chemin, Usage usage);
        ~Annonce();
        Annonce(const Annonce&) = delete;
        Annonce& operator=(const Annonce&) = delete;
        void finir();

    private:
        std::shared_ptr<LecturesPartagees> table_;
        QString chemin_;
        Usage usage_;
        std::atomic<bool> fini_{false};
    };

    // Whether a JPEG's reads go through the table (its name ends in .jpg or .jpeg).
    static bool partageable(const QString& chemin);
    // Whether the path's master is announced or a read of it is kept or being made.
    bool concerne(const QString& chemin);
    // Whether the quick preview should read at the master's scale: a read of
    // (chemin, cote) is made or being made, or the master is announced and
    // a read could be kept.
    bool utilePourApercu(const QString& chemin, int cote);
    // The read of (chemin, cote): the other user's, waited for while it is
    // being made; else made by `lire` and kept for the other user when it
    // is announced. Null when the read fails.
    std::shared_ptr<const ImageLue> lire(const QString& chemin, int cote, Usage usage,
                                         const std::function<std::optional<ImageLue>()>& lire);

    static constexpr int64_t kOctetsGardes = 32LL * 1024 * 1024;

private:
    struct Lecture {
        std::mutex verrou;
        std::condition_variable fin;
        bool prete = false;
        std::shared_ptr<const ImageLue> image;
    };
    struct Entree {
        int cote = 0;
        Usage faitePar = Apercu;
        std::shared_ptr<Lecture> lecture;
        int64_t octets = 0;  // counted in octets_ once kept
    };
    void retirer(const QString& chemin, const std::function<bool(const Entree&)>& quoi);
    void publier(const QString& chemin, const std::shared_ptr<Lecture>& lecture, Usage usage);

    std::mutex verrou_;
    QHash<QString, int> annonces_[2];
    QHash<QString, std::vector<Entree>> entrees_;
    int64_t octets_ = 0;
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
    // Held also by the announcements the queued tasks carry.
    std::shared_ptr<LecturesPartagees> lectures = std::make_shared<LecturesPartagees>();

    // Interface thread only.
    QFileSystemWatcher* surveillant = nullptr;
    QHash<QString, QSet<qint64>> dependancesLook;

    Horloge horloge;
    Generateur generateur;
};

}  // namespace vantorel
