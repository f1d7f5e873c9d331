/*
 * Fills a ModeEditing with the automatic crop, so that the Auto panel can run it without knowing
 * its types: settings cross as JSON objects and become Reglages again at each entry. The per-photo
 * callables share one reserve of face detectors, held by shared pointer, so it lives as long as
 * some copy of them does. A detector is taken at the start of a photo and given back when the call
 * ends; the lock covers the list and the flag, not the making or the crop. Seeding copies the crop
 * presets into the saved sets under the same mode word the panel uses.
 */
#include "auto/vues/mode_recadrage.h"

#include <QCoreApplication>

#include <cmath>
#include <mutex>
#include <vector>

#include "ai/face_models.h"
#include "auto/recadrage_auto.h"
#include "auto/recadrage_auto_cadrage.h"
#include "auto/recadrage_auto_lot.h"
#include "auto/vues/reglages_recadrage_widget.h"
#include "catalog/catalog.h"

namespace vantorel {

namespace {

QString trMode(const char* texte) { return QCoreApplication::translate("ModeRecadrage", texte); }

// Detectors lent to one photo at a time. Making one runs outside the lock.
class ReserveDetecteurs {
public:
    explicit ReserveDetecteurs(FabriqueDetecteur fabrique) : fabrique_(std::move(fabrique)) {}

    class Emprunt {
    public:
        // `d` may be null: the loan then stands for a photo computed without a detector, and get()
        // returns null.
        Emprunt(ReserveDetecteurs* reserve, std::unique_ptr<ai::DetecteurVisage> d)
            : reserve_(reserve), detecteur_(std::move(d)) {}
        // A null loan gives nothing back, so libres_ holds only real detectors and emprunter() can
        // lend its last one unchecked.
        ~Emprunt() {
            if (detecteur_) reserve_->rendre(std::move(detecteur_));
        }
        // A copy would give the same detector back twice. emprunter() can still return a loan by
        // value, since each return builds it directly in the caller's variable.
        Emprunt(const Emprunt&) = delete;
        Emprunt& operator=(const Emprunt&) = delete;
        ai::DetecteurVisage* get() const { return detecteur_.get(); }

    private:
        ReserveDetecteurs* reserve_;
        std::unique_ptr<ai::DetecteurVisage> detecteur_;
    };

    // With two photos at once and an empty list, both leave the lock and each makes its own
    // detector; both come back, and the next two photos find them in libres_.
    Emprunt emprunter() {
        {
            std::lock_guard<std::mutex> verrou(mutex_);
            if (!libres_.empty()) {
                std::unique_ptr<ai::DetecteurVisage> d = std::move(libres_.back());
                libres_.pop_back();
                return Emprunt(this, std::move(d));
            }
            // Tested after the free list, so detectors already made stay in use even when a later
            // making returned null.
            if (absent_ || !fabrique_) return Emprunt(this, nullptr);
        }
        std::unique_ptr<ai::DetecteurVisage> d = fabrique_();
        if (!d) {
            std::lock_guard<std::mutex> verrou(mutex_);
            // Never reset, so it holds for the reserve's whole life. Threads already past the
            // check above may still each call the maker once.
            absent_ = true;
        }
        return Emprunt(this, std::move(d));
    }

private:
    void rendre(std::unique_ptr<ai::DetecteurVisage> d) {
        std::lock_guard<std::mutex> verrou(mutex_);
        libres_.push_back(std::move(d));
    }

    // Called outside mutex_, so photos computed in parallel may run it on several threads at once.
    FabriqueDetecteur fabrique_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<ai::DetecteurVisage>> libres_;
    bool absent_ = false;
};

}  // namespace

ModeEditing modeEditingRecadrage(const std::string& racineModeles) {
    // The root is captured by copy because the maker runs later, when the reference may no longer
    // be valid. The detector's message is dropped; only null or not counts.
    return modeEditingRecadrage(racineModeles, [racineModeles] {
        QString message;
        return recadrageauto::creerDetecteur(&message, racineModeles);
    });
}

ModeEditing modeEditingRecadrage(const std::string& racineModeles, FabriqueDetecteur fabrique) {
    (void)racineModeles;
    using namespace recadrageauto;
    ModeEditing m;
    m.reglagesParDefaut = versJson(reglagesParDefaut());
    m.titre = trMode("Recadrage automatique");
    m.resume = [](const QJsonObject& objet) {
        const Reglages r = depuisJson(objet);
        QList<std::pair<QString, QString>> lignes;
        lignes.append({trMode("Format"), nomDuFormat(r.format)});
        lignes.append({trMode("Ligne des yeux"), trMode("%1 %").arg(versPourcent(r.hauteurYeux))});
        lignes.append({trMode("Redresser l'horizon"), r.redresser ? trMode("oui") : trMode("non")});
        return lignes;
    };
    m.construirePage = [](QWidget* parent, const QJsonObject& objet,
                          std::function<void(const QJsonObject&)> surChangement) -> QWidget* {
        auto* w = new ReglagesRecadrageWidget(depuisJson(objet), parent);
        // The page itself is the connection's context, so the callback goes away with the page.
        QObject::connect(w, &ReglagesRecadrageWidget::modifie, w,
                         [rappel = std::move(surChangement)](const Reglages& r) {
                             if (rappel) rappel(versJson(r));
                         });
        return w;
    };
    // Shared rather than captured by value: std::function needs a callable that can be copied, and
    // the reserve holds a mutex, which cannot be.
    auto reserve = std::make_shared<ReserveDetecteurs>(std::move(fabrique));
    m.calculerAvecNotes = [reserve](const PhotoRecord& photo, const QJsonObject& objet, engine::DevelopParams* params,
                                    QList<QString>* notes) {
        // Declared first and so destroyed last: the raw pointer given to the crop stays valid
        // until the photo is done, on every return path.
        const ReserveDetecteurs::Emprunt detecteur = reserve->emprunter();
        const Reglages reglages = depuisJson(objet);
        Cadrage cadrage;
        QString message;
        const int resultat = recadrerReglages(QString::fromUtf8(photo.file_path.str()), float(photo.iso), reglages,
                                              detecteur.get(), params, &message, &cadrage);
        if (notes != nullptr) {
            *notes = cadrage.notes;
            // The message joins the crop's own notes in two cases: a crop that is not ok and gives
            // a reason, or a failed result. Otherwise it is dropped, even when `notes` is wanted.
            if ((!cadrage.ok && !cadrage.raison.isEmpty()) || resultat == kEchec) notes->append(message);
        }
        return resultat != kEchec;
    };
    // Copies the callable just above, so it must be set after it. Both copies hold the same
    // reserve and lend the same detectors.
    m.calculer = [avecNotes = m.calculerAvecNotes](const PhotoRecord& photo, const QJsonObject& objet,
                                                   engine::DevelopParams* params) {
        return avecNotes(photo, objet, params, nullptr);
    };
    return m;
}

void semerJeuxRecadrage() {
    const QString mot = PanneauAuto::cleMode(PanneauAuto::Editing);
    const QStringList existants = jeuxDuMode(mot);
    for (const QString& nom : recadrageauto::preferences::noms()) {
        // An existing set keeps its content, even if it was changed under the preset's name. Case
        // counts: a preset "Portrait" is still added beside a set "portrait".
        if (existants.contains(nom, Qt::CaseSensitive)) continue;
        if (const std::optional<recadrageauto::Reglages> r = recadrageauto::preferences::lire(nom))
            ecrireJeu(mot, nom, recadrageauto::versJson(*r));
    }
}

}  // namespace vantorel
