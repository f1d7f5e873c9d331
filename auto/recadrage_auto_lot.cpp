/*
 * Turns a computed frame into the crop fields of develop settings, on three levels that build on
 * one another: settings in memory, one catalogue photo, a batch. The batch takes its ids in order;
 * for each, the record is read under the mutex, the analysis runs without it, and the mutex is
 * taken again to write. The text first read travels to the write as the expected value, so a photo
 * edited during the analysis keeps its edit. The texts before and after each stored crop go into
 * the batch's record, from which the undo works later.
 */
#include "auto/recadrage_auto_lot.h"

#include "auto/auto_edit_worker.h"

#include <QMutexLocker>

#include "ai/face_models.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"

namespace vantorel::recadrageauto {

namespace {

// The same settings however written ("" and "{}" being the defaults).
bool memesReglages(const std::string& a, const std::string& b) {
    return AutoEditWorker::normaliserReglages(QString::fromStdString(a)) ==
           AutoEditWorker::normaliserReglages(QString::fromStdString(b));
}

// Holds the mutex for a scope, or nothing when the pointer is null, so that each early return
// releases it without a test.
class Verrou {
public:
    explicit Verrou(QMutex* m) : m_(m) {
        if (m_ != nullptr) m_->lock();
    }
    ~Verrou() {
        if (m_ != nullptr) m_->unlock();
    }
    Verrou(const Verrou&) = delete;
    Verrou& operator=(const Verrou&) = delete;

private:
    QMutex* m_;
};

// Edges are fractions, the whole image being 0, 0, 1, 1. The margin absorbs rounding: a right edge
// of 0.9999995 counts as uncropped, 0.99 as cropped. The angle is not looked at, so a photo that
// was only straightened still gets a crop.
bool dejaRecadree(const engine::DevelopParams::Geometry& g) {
    return g.cropLeft > 1e-6 || g.cropTop > 1e-6 || g.cropRight < 0.999999 || g.cropBottom < 0.999999;
}

}  // namespace

// params changes only once a frame is found; refusals and failures before that leave it untouched.
// cadrage is also filled when the frame is refused, but not when the photo is skipped as already
// cropped or its analysis fails.
int recadrerReglages(const QString& chemin, float iso, const Reglages& reglages, ai::DetecteurVisage* detecteur,
                     engine::DevelopParams* params, QString* message, Cadrage* cadrage) {
    const auto dire = [message](const QString& t) {
        if (message != nullptr) *message = t;
    };
    if (reglages.garderRecadrages && dejaRecadree(params->geometry)) {
        dire(QObject::tr("déjà recadrée"));
        return kLaissee;
    }
    Analyse analyse;
    engine::DevelopParams::Geometry geometrie;
    QString erreur;
    if (!analyserPourRecadrage(chemin, *params, iso, reglages, detecteur, &analyse, &geometrie, &erreur, nullptr)) {
        dire(erreur);
        return kEchec;
    }
    const Cadrage c = calculerCadrage(analyse, reglages);
    if (cadrage != nullptr) *cadrage = c;
    if (!c.ok) {
        dire(c.raison);
        return kLaissee;
    }
    const std::string avant = engine::toJson(*params);
    geometrie.angleDeg = c.angle;
    geometrie.cropLeft = c.cadre.x();
    geometrie.cropTop = c.cadre.y();
    // The frame holds a position and a size, the settings hold edges: x 0.1 with width 0.8 gives a
    // right edge of 0.9.
    geometrie.cropRight = c.cadre.x() + c.cadre.width();
    geometrie.cropBottom = c.cadre.y() + c.cadre.height();
    params->geometry = geometrie;
    if (engine::toJson(*params) == avant) {
        dire(QObject::tr("déjà à ce cadrage"));
        return kLaissee;
    }
    return kRecadree;
}

ResultatPhoto recadrerUnePhoto(Catalog& catalogue, qint64 id, const Reglages& reglages,
                               ai::DetecteurVisage* detecteur, bool ecrire, QMutex* verrou) {
    ResultatPhoto r;
    std::optional<PhotoRecord> photo;
    {
        // Released before the analysis, so that another thread waits for one catalogue access at
        // most, not for a render.
        Verrou v(verrou);
        photo = catalogue.photoById(id);
    }
    if (!photo) {
        r.message = QObject::tr("photo introuvable");
        return r;
    }
    engine::DevelopParams params;
    const std::string& stocke = photo->develop_params.str();
    // An empty text and "{}" leave params at its defaults. Any other text that does not parse ends
    // here, with the status still at its initial kEchec.
    if (!stocke.empty() && stocke != "{}" && !engine::fromJson(stocke, &params, nullptr)) {
        r.message = QObject::tr("réglages illisibles");
        return r;
    }
    engine::lierRessourcesCatalogue(&params, photo->resources, photo->id, photo->file_path.str());
    r.avant = stocke;
    r.statut = recadrerReglages(QString::fromStdString(photo->file_path.str()), photo->iso, reglages, detecteur,
                                &params, &r.message, &r.cadrage);
    if (r.statut != kRecadree) return r;
    r.apres = engine::toJson(params);
    // Compared with the stored text itself this time, whatever its writing, so that an equivalent
    // text gains no history step.
    if (memesReglages(r.apres, r.avant)) {
        r.statut = kLaissee;
        r.message = QObject::tr("déjà à ce cadrage");
        return r;
    }
    if (!ecrire) return r;
    Verrou v(verrou);
    const std::string libelle = QObject::tr("Recadrage automatique").toStdString();
    if (catalogue.setDevelopParamsWithHistory(id, r.apres, libelle, r.avant)) return r;
    // A refused write does not say why. Still under the same lock, the text is read again: a
    // different one means somebody edited the photo, while the same text or a vanished photo is a
    // failure.
    const std::optional<PhotoRecord> relue = catalogue.photoById(id);
    if (relue && relue->develop_params.str() != r.avant) {
        r.statut = kLaissee;
        r.message = QObject::tr("modifiée entre-temps");
    } else {
        r.statut = kEchec;
        r.message = QObject::tr("écriture impossible");
    }
    return r;
}

RecadrageAutoLot::RecadrageAutoLot(std::shared_ptr<Catalog> catalogue, std::vector<qint64> ids, Reglages reglages,
                                   QObject* parent)
    : QObject(parent), catalogue_(std::move(catalogue)), ids_(std::move(ids)), reglages_(reglages) {}

void RecadrageAutoLot::lacherCatalogue() {
    // Set before waiting for the mutex, so the loop already sees the stop while a write finishes.
    // Nothing resets it: a later executer ends at once as cancelled.
    arreter_.store(true);
    QMutexLocker l(&verrou_);
    catalogue_.reset();
}

void RecadrageAutoLot::executer() {
    bilan_ = Bilan{};
    std::unique_ptr<ai::DetecteurVisage> possede;
    ai::DetecteurVisage* detecteur = nullptr;
    // The optional tells "none given" from "null given": after poserDetecteur(nullptr) the batch
    // runs without faces and does not create a detector.
    if (detecteur_) {
        detecteur = *detecteur_;
    } else {
        possede = creerDetecteur(&bilan_.messageVisages, {});
        detecteur = possede.get();
    }
    bilan_.avecVisages = detecteur != nullptr;
    const int n = int(ids_.size());
    emit progression(0, n);
    for (int i = 1; i <= n; ++i) {
        if (arreter_.load()) {
            bilan_.annule = true;
            break;
        }
        // This copy keeps the catalogue alive until the photo is done, even if lacherCatalogue
        // drops the member meanwhile.
        std::shared_ptr<Catalog> catalogue;
        {
            QMutexLocker l(&verrou_);
            catalogue = catalogue_;
        }
        if (!catalogue) {
            bilan_.annule = true;
            break;
        }
        const qint64 id = ids_[std::size_t(i - 1)];
        const ResultatPhoto r = recadrerUnePhoto(*catalogue, id, reglages_, detecteur, true, &verrou_);
        // The three lists grow together: revenir pairs them by index.
        if (r.statut == kRecadree) {
            ++bilan_.recadrees;
            bilan_.ids.append(id);
            bilan_.avant.append(QString::fromStdString(r.avant));
            bilan_.apres.append(QString::fromStdString(r.apres));
        } else if (r.statut == kLaissee) {
            ++bilan_.laissees;
            bilan_.raisons.append(r.message);
        } else {
            ++bilan_.echecs;
        }
        emit progression(i, n);
    }
    // Emitted after a stop too.
    emit termine();
}

int RecadrageAutoLot::revenir(Catalog& catalogue, const Bilan& bilan, int* conflits) {
    int restaurees = 0, enConflit = 0;
    const std::string libelle = QObject::tr("Recadrage automatique annulé").toStdString();
    for (int i = 0; i < bilan.ids.size(); ++i) {
        const std::optional<PhotoRecord> photo = catalogue.photoById(bilan.ids[i]);
        // A photo no longer in the catalogue counts neither as restored nor as a conflict.
        if (!photo) continue;
        const std::string courant = photo->develop_params.str();
        const std::string apres = i < bilan.apres.size() ? bilan.apres[i].toStdString() : std::string();
        const std::string avant = i < bilan.avant.size() ? bilan.avant[i].toStdString() : std::string();
        if (!memesReglages(courant, apres)) {
            ++enConflit;
            continue;
        }
        // The text just read is the expected value, not the batch's own, since the two may be
        // written differently; an edit made since that read refuses the write.
        if (catalogue.setDevelopParamsWithHistory(bilan.ids[i], avant, libelle, courant)) ++restaurees;
    }
    if (conflits != nullptr) *conflits = enConflit;
    return restaurees;
}

}  // namespace vantorel::recadrageauto
