/*
 * Produces thumbnails in the background and delivers them on the application's thread.
 * lancerLecture wraps a read and its delivery, lancer passes them to the single Voie, which limits
 * how many run at once, and the finished image is queued to the application object, where the
 * receiver is checked before the delivery is called. Reads tied to catalogue resources also carry
 * an error text and a generation, so that an outdated image is refused on delivery. A replacement
 * reader, shared under verrouLecteur, can stand in for reads without resources.
 */
#include "auto/vues/autovignettes.h"

#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "catalog/resources/catalog_resources.h"
#include "engine/preview/faithful_preview.h"
#include "ui/library/views/survey_view.h"
#include "ui/tasks/taches.h"

namespace vantorel::autovignettes {

namespace {

// A request counts as launched at once, and as delivered or abandoned only when its queued
// delivery runs; the difference is what is still under way.
std::atomic<int32_t> gLancees{0};
std::atomic<int32_t> gLivrees{0};
std::atomic<int32_t> gAbandonnees{0};

std::mutex verrouLecteur;
// Returns a bare reference, so callers must hold verrouLecteur while they use it.
Lecteur& lecteurRemplacant() {
    static Lecteur lecteur;
    return lecteur;
}

// At most two reads at once on the thumbnail pool, the others started in
// the order they came.
class Voie {
public:
    static constexpr int kLargeur = 2;

    void soumettre(std::function<void()> travail) {
        {
            std::lock_guard<std::mutex> v(verrou_);
            // With both places taken the work waits in file_. For three requests, two start and
            // enCours_ stays at 2 while the third is queued.
            if (enCours_ >= kLargeur) {
                file_.push_back(std::move(travail));
                return;
            }
            ++enCours_;
        }
        demarrer(std::move(travail));
    }

    bool attendre(int delaiMs) {
        std::unique_lock<std::mutex> v(verrou_);
        // Covers queued and running work, but not deliveries still waiting in the application's
        // event queue.
        const auto vide = [this] { return enCours_ == 0 && file_.empty(); };
        if (delaiMs < 0) {
            fin_.wait(v, vide);
            return true;
        }
        return fin_.wait_for(v, std::chrono::milliseconds(delaiMs), vide);
    }

private:
    void demarrer(std::function<void()> travail) {
        taches::lancer(taches::Pool::Vignettes, [this, travail = std::move(travail)] {
            travail();
            terminer();
        });
    }

    void terminer() {
        std::function<void()> suivant;
        {
            std::lock_guard<std::mutex> v(verrou_);
            // When work is waiting, the ending task hands its place over without lowering
            // enCours_. No newcomer can thus slip in before the queue, and the count reaches 0
            // only with an empty queue.
            if (file_.empty()) {
                if (--enCours_ == 0) fin_.notify_all();
                return;
            }
            suivant = std::move(file_.front());
            file_.pop_front();
        }
        // Started after the mutex is released, as soumettre does too, so other threads are not
        // held up by the pool.
        demarrer(std::move(suivant));
    }

    std::mutex verrou_;
    std::condition_variable fin_;
    std::deque<std::function<void()>> file_;
    int enCours_ = 0;
};

// Never destroyed: reads may still end while the program exits.
Voie& voie() {
    static Voie* v = new Voie;
    return *v;
}

// The state the read and its delivery share.
struct EtatLecture {
    QImage image;
    QString erreur;
    Ressources ressources;
    uint64_t generation = 0;
};

}  // namespace

QImage lire(const QString& chemin, const std::string& reglages, int taille, const Ressources& ressources,
            long long photoId) {
    Lecteur lecteur;
    {
        // The reader is copied under the lock and called outside it, so reads can run side by side
        // and a slow one does not block remplacerLecteur.
        std::lock_guard<std::mutex> v(verrouLecteur);
        lecteur = lecteurRemplacant();
    }
    if (lecteur && !ressources) return lecteur(chemin, reglages, taille);
    return imageRgbVersQImage(apercuFideleEnCache(chemin.toStdString(), reglages, taille, std::string(), nullptr,
                                                  ressources, photoId, nullptr));
}

void remplacerLecteur(Lecteur lecteur) {
    // Declared outside the locked scope so that the old reader, with whatever it captured, is
    // destroyed after the mutex is released.
    Lecteur ancien;
    {
        std::lock_guard<std::mutex> v(verrouLecteur);
        ancien = std::exchange(lecteurRemplacant(), std::move(lecteur));
    }
}

void lancer(const QPointer<QObject>& receveur, std::function<QImage()> travail,
            std::function<void(const QImage&)> livraison) {
    ++gLancees;
    QObject* application = QCoreApplication::instance();
    voie().soumettre(
        [receveur, travail = std::move(travail), livraison = std::move(livraison), application]() mutable {
            QImage image = travail ? travail() : QImage();
            // The application object is the context, so the delivery runs on its thread even if
            // the receiver is gone. The receiver is tested there, just before use, rather than on
            // the pool thread.
            QMetaObject::invokeMethod(
                application,
                [receveur, livraison = std::move(livraison), image = std::move(image)] {
                    if (receveur.isNull()) {
                        ++gAbandonnees;
                        return;
                    }
                    // Counts a receiver that was still alive, even if the delivery then reports an
                    // error instead of handing over an image.
                    ++gLivrees;
                    if (livraison) livraison(image);
                },
                Qt::QueuedConnection);
        });
}

void lancerLecture(const QPointer<QObject>& receveur, const QString& chemin, const std::string& reglages, int taille,
                   std::function<void(const QImage&)> livraison, const Ressources& ressources, long long photoId,
                   std::function<void(const QString&)> erreur) {
    // Only this branch goes through lire and can reach the replacement reader; reads with
    // resources call the preview directly to obtain its error text and generation.
    if (!ressources) {
        lancer(receveur, [chemin, reglages, taille] { return lire(chemin, reglages, taille, nullptr, -1); },
               std::move(livraison));
        return;
    }
    // Shared by the two closures without a lock: the work fills it before the delivery is queued,
    // and the delivery reads it afterwards. It also keeps the resources alive until then.
    auto etat = std::make_shared<EtatLecture>();
    etat->ressources = ressources;
    auto travail = [etat, chemin, reglages, taille, photoId] {
        std::string texte;
        unsigned long long generation = 0;
        etat->image = imageRgbVersQImage(apercuFideleEnCache(chemin.toStdString(), reglages, taille, std::string(),
                                                             &texte, etat->ressources, photoId, &generation));
        etat->erreur = QString::fromStdString(texte);
        etat->generation = generation;
        return etat->image;
    };
    auto remise = [etat, livraison = std::move(livraison), erreur = std::move(erreur)](const QImage& image) {
        // Checked before the error text and the image, because resources that changed after the
        // read make both outdated.
        if (etat->ressources && etat->ressources->generation() != etat->generation) {
            if (erreur)
                erreur(QCoreApplication::translate("AutoLecteurVignettes",
                                                   "Ressource restaurée modifiée, nouvelle préparation requise"));
            return;
        }
        if (!etat->erreur.isEmpty()) {
            if (erreur) erreur(etat->erreur);
            return;
        }
        if (livraison) livraison(image);
    };
    lancer(receveur, std::move(travail), std::move(remise));
}

// Three separate loads, so the numbers may not belong to the same instant while reads are running.
CompteursVignettes compteurs() { return {gLancees.load(), gLivrees.load(), gAbandonnees.load()}; }

bool attendreFin(int delaiMs) { return voie().attendre(delaiMs); }

}  // namespace vantorel::autovignettes
