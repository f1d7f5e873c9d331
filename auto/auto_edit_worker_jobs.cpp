// The automatic editing worker's jobs: learning from edited photos and from
// references, applying the Auto to a batch, undoing it, and the preview of
// the first photos of a batch.
#include "auto/auto_edit_worker.h"

#include <QFileInfo>
#include <QMetaType>
#include <QMutexLocker>

#include <cmath>
#include <cstdio>
#include <deque>
#include <unordered_map>
#include <optional>
#include <string>

#include "auto/image_stats.h"
#include "auto/reference_auto.h"
#include "auto/style_learning.h"
#include "catalog/catalog.h"
#include "engine/compute/row_pool.h"
#include "engine/model/develop_json.h"

namespace vantorel {

namespace {

const QChar kInsecable(0x00A0);
// More records are kept than the preview shows, so that photos which cannot be read are replaced
// by the next ones until kPhotosApercu have succeeded.
constexpr int kPhotosApercuGardees = 12;
constexpr int kPhotosApercu = 3;
constexpr int kRetoursParTransaction = 64;
// Serves runApply twice: as the thread ceiling and as the row count of the parallel call, so each
// row is one participant rather than one photo.
constexpr int kPhotosEnVol = 2;
// Counts only the photos still waiting for their calculation; ids unknown to the catalogue and
// photos left alone pass through the queue without using a place.
constexpr int kPhotosParPassage = 6;

// The new settings of one photo of a batch.
struct Calcul {
    // While false, the settings beside it must not be written; runApply then counts the photo as
    // unreadable.
    bool ok = false;
    engine::DevelopParams reglages;
    autoedit::Suggestion suggestion;
};

// Queued signals can carry only types known to Qt's meta-type system, and ecrituresFaites and
// applyFinished both carry this list. The constructor mentions the constant so that it counts as
// used.
const int kTypeListeIds = qRegisterMetaType<QList<qlonglong>>("QList<qlonglong>");

QString texte(const SharedText& t) { return QString::fromStdString(t.str()); }

// Pairs what was measured on a photo with the settings chosen for it, which is the form both
// learning jobs feed to the learner. The stats must be valid: callers test that first.
autoedit::TrainingExample exemple(const autoedit::ImageStats& stats, double iso, double focale,
                                  const engine::DevelopParams& reglages) {
    autoedit::TrainingExample e;
    e.stats = stats;
    e.adjustments = autoedit::globalAdjustments(reglages);
    e.iso = iso;
    e.focalLength = focale;
    e.grainAmount = reglages.grain.amount;
    e.grainSize = reglages.grain.size;
    e.grainFrequency = reglages.grain.frequency;
    e.filmSimClut = reglages.filmSim.clut;
    e.filmSimStrength = reglages.filmSim.strength;
    e.renderVersion = reglages.renderVersion;
    return e;
}

// "+" above 0, then the value rounded half away from zero ("+0" for 0.2).
QString signeEtArrondi(double v) {
    const long long n = std::llround(v);
    return (v > 0 ? QStringLiteral("+") : QString()) + QString::number(n);
}

// One decimal with the French comma; never "-0,0".
QString uneDecimale(double v) {
    // Rounding a small negative value leaves a negative zero: -0.04 becomes -0.4, then -0.0. That
    // compares equal to 0, so the next line replaces it with a plain 0 and no minus sign is
    // printed.
    double r = std::round(v * 10.0) / 10.0;
    if (r == 0) r = 0;
    return QString::number(r, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

std::atomic<int> AutoEditWorker::compteurInstances{0};

// Turns a stored record into usable settings. An empty text or "{}" means default settings and
// skips the parser, while the catalogue's resources are attached in every case. Learning, applying
// and the preview all read photos through here, so they agree on what a record holds.
engine::DevelopParams reglagesDuRecord(const PhotoRecord& photo) {
    engine::DevelopParams p;
    const std::string json = photo.develop_params.str();
    if (!json.empty() && json != "{}") {
        std::string erreur;
        (void)engine::fromJson(json, &p, &erreur);
    }
    engine::lierRessourcesCatalogue(&p, photo.resources, photo.id, photo.file_path.str());
    return p;
}

// The count raised here is lowered by the destructor, so instancesVivantes gives the number of
// workers alive at that moment, whatever thread asks.
AutoEditWorker::AutoEditWorker(std::shared_ptr<Catalog> c, QObject* parent) : QObject(parent), catalogue(std::move(c)) {
    (void)kTypeListeIds;
    compteurInstances.fetch_add(1);
}

AutoEditWorker::~AutoEditWorker() { compteurInstances.fetch_sub(1); }

int AutoEditWorker::instancesVivantes() { return compteurInstances.load(); }

// Cancels first, so that a running job stops at its next check, then empties the shared handle
// under the mutex. This is why the jobs test the catalogue again each time they take the lock
// instead of relying on an earlier test.
void AutoEditWorker::lacherCatalogue() {
    annule.store(true);
    std::shared_ptr<Catalog> lache;
    {
        QMutexLocker verrou(&mutexCatalogue);
        lache = std::move(catalogue);
        catalogue.reset();
    }
    // The handle goes outside the lock: closing the catalogue may take time.
}

// Parses and writes the settings again, so that two texts differing only in form compare equal.
// Empty text and "{}" both become the full default text. A text that does not parse comes back
// unchanged and is therefore compared byte for byte.
std::string AutoEditWorker::normaliserReglages(const QString& texteReglages) {
    const std::string utf8 = texteReglages.toStdString();
    if (utf8.empty() || utf8 == "{}") return engine::toJson(engine::DevelopParams());
    engine::DevelopParams p;
    std::string erreur;
    if (engine::fromJson(utf8, &p, &erreur)) return engine::toJson(p);
    return utf8;
}

// The exposure's sign is taken from the unrounded value, apart from its digits: 0.04 shows as
// "+0,0" and -0.04 as "0,0". The no-break space travels with the number, which keeps it on the
// same line as its unit.
QString AutoEditWorker::resumeProposition(const engine::DevelopParams& p) {
    return tr("temp. %1 · teinte %2 · expo %3%4IL · hautes lumières %5 · ombres %6 · blancs %7 · noirs %8")
        .arg(signeEtArrondi(p.temperature), signeEtArrondi(p.tint), p.exposure > 0 ? QStringLiteral("+") : QString(),
             uneDecimale(p.exposure) + kInsecable, signeEtArrondi(p.highlights), signeEtArrondi(p.shadows),
             signeEtArrondi(p.whites), signeEtArrondi(p.blacks));
}

// Gives an empty string when neither flag is set; runApply calls it only for a suggestion with at
// least one of them.
QString AutoEditWorker::raisonSignalement(const autoedit::Suggestion& s) {
    QStringList pourquoi;
    if (s.mixedLight) pourquoi << tr("lumière mixte");
    if (s.extremeExposure)
        pourquoi << tr("exposition extrême (%1%2IL demandés)").arg(uneDecimale(s.requestedExposure), QString(kInsecable));
    return pourquoi.join(tr(" et "));
}

// Works in two passes: keep the photos with global edits, then measure their previews and learn
// from the pairs. Each way out emits learnFinished once, with profile text only on success.
void AutoEditWorker::runLearn() {
    std::vector<PhotoRecord> photos;
    {
        QMutexLocker verrou(&mutexCatalogue);
        if (!catalogue) {
            // A directly connected slot runs inside the emit, so the lock is given back first and
            // the slot may use the catalogue.
            verrou.unlock();
            emit learnFinished(false, tr("Aucun catalogue ouvert."), QString());
            return;
        }
        emit phase(tr("Recherche des photos retouchées"));
        photos = catalogue->listPhotos(PhotoFilter());
    }
    const int n = int(photos.size());
    // Holds pointers into photos, which must therefore stay unchanged and alive until the second
    // pass ends.
    std::vector<std::pair<const PhotoRecord*, engine::DevelopParams>> gardees;
    for (int i = 1; i <= n; ++i) {
        if (arrete()) {
            emit learnFinished(false, tr("Apprentissage annulé."), QString());
            return;
        }
        const PhotoRecord& p = photos[size_t(i - 1)];
        engine::DevelopParams r = reglagesDuRecord(p);
        if (autoedit::hasGlobalEdits(r)) gardees.emplace_back(&p, std::move(r));
        // One report in eight, plus the last: 20 photos give 8, 16 and 20.
        if (i % 8 == 0 || i == n) emit progress(i, n);
    }
    emit phase(tr("Analyse des aperçus"));
    const int k = int(gardees.size());
    std::vector<autoedit::TrainingExample> exemples;
    exemples.reserve(size_t(k));
    for (int m = 1; m <= k; ++m) {
        if (arrete()) {
            emit learnFinished(false, tr("Apprentissage annulé."), QString());
            return;
        }
        const auto& [p, r] = gardees[size_t(m - 1)];
        const autoedit::ImageStats stats = statsOf(previewForStats(texte(p->file_path)));
        // A photo whose preview gives no valid stats is left out without being counted; the
        // learner sees only the examples that remain.
        if (stats.valid) exemples.push_back(exemple(stats, double(p->iso), double(p->focal_len), r));
        if (m % 8 == 0 || m == k) emit progress(m, k);
    }
    autoedit::LearnReport rapport{};
    const autoedit::StyleProfile profil = autoedit::learnProfile(exemples, &rapport);
    const QString message = QString::fromStdString(rapport.message);
    // A palier of 0 means that nothing usable was learned. The report's message is sent in both
    // cases, and it is the only explanation the user gets on failure.
    if (profil.palier != 0)
        emit learnFinished(true, message, QString::fromStdString(autoedit::toJson(profil)));
    else
        emit learnFinished(false, message, QString());
}

// Sorts the references into two kinds. Catalogue photos with global edits become examples pairing
// a source with its settings; the other catalogue photos and all files given by path are measured
// as finished pictures. Both sets go to the learner together.
void AutoEditWorker::runLearnFromReferences() {
    const QString garde = tr("le profil précédent est conservé.");
    struct ElementReference {
        QString chemin;
        bool retouchee = false;
        double iso = 0;
        double focale = 0;
        engine::DevelopParams reglages;
    };
    std::vector<ElementReference> elements;
    int illisibles = 0;
    // The catalogue is needed only when ids were given: references chosen purely by path can be
    // learned from with none open.
    if (!referenceIds.empty()) {
        emit phase(tr("Lecture du catalogue"));
        QMutexLocker verrou(&mutexCatalogue);
        if (!catalogue) {
            verrou.unlock();
            emit learnFinished(false, tr("Aucun catalogue ouvert%1: %2").arg(kInsecable, garde), QString());
            return;
        }
        for (int64_t id : referenceIds) {
            // Leaves only this loop; the cancellation is reported by the test after the analysis,
            // so there is a single place that announces it.
            if (arrete()) break;
            const std::optional<PhotoRecord> p = catalogue->photoById(id);
            if (!p) {
                // An id the catalogue does not know counts as an unreadable reference and never
                // reaches elements.
                ++illisibles;
                continue;
            }
            ElementReference e;
            e.chemin = texte(p->file_path);
            e.iso = double(p->iso);
            e.focale = double(p->focal_len);
            e.reglages = reglagesDuRecord(*p);
            e.retouchee = autoedit::hasGlobalEdits(e.reglages);
            elements.push_back(std::move(e));
        }
    }
    for (const QString& chemin : referencePaths) {
        ElementReference e;
        e.chemin = chemin;
        elements.push_back(std::move(e));
    }
    emit phase(tr("Analyse des références"));
    const int t = int(elements.size());
    emit progress(0, t);
    std::vector<autoedit::TrainingExample> exemples;
    std::vector<autoedit::ReferenceRendue> rendues;
    for (int i = 1; i <= t; ++i) {
        if (arrete()) break;
        const ElementReference& e = elements[size_t(i - 1)];
        if (e.retouchee) {
            const autoedit::ImageStats stats = statsOf(previewForStats(e.chemin));
            if (stats.valid)
                exemples.push_back(exemple(stats, e.iso, e.focale, e.reglages));
            else
                ++illisibles;
        } else {
            // Without global edits there are no settings to learn from, so the final look of the
            // picture is measured instead of the preview used for edited photos.
            const autoedit::ImageStats stats = statsOf(rendFinalPourMesure(e.chemin));
            if (stats.valid) {
                autoedit::ReferenceRendue r;
                // Fills only the ImageStats part of the reference; its own further members keep
                // their initial values.
                static_cast<autoedit::ImageStats&>(r) = stats;
                rendues.push_back(r);
            } else {
                ++illisibles;
            }
        }
        if (i == t || i % 4 == 0) emit progress(i, t);
    }
    // A cancelled analysis discards the examples gathered so far, since a profile learned from
    // part of the references would replace the previous one.
    if (arrete()) {
        emit learnFinished(false, tr("Analyse annulée%1: %2").arg(kInsecable, garde), QString());
        return;
    }
    autoedit::LearnReport rapport{};
    const autoedit::StyleProfile profil = autoedit::learnFromReferences(exemples, rendues, &rapport);
    // Counts what was asked for, including ids that were not found, so it can be larger than the
    // number of elements analysed.
    const int demandees = int(referenceIds.size()) + int(referencePaths.size());
    if (profil.palier != 0) {
        emit learnFinished(true,
                           messageApprentissage(int(exemples.size() + rendues.size()), demandees, illisibles,
                                                profil.photosDistinctes),
                           QString::fromStdString(autoedit::toJson(profil)));
    } else {
        emit learnFinished(false,
                           tr("Aucune référence lisible sur %1%2: %3").arg(QString::number(demandees), kInsecable, garde),
                           QString());
    }
}

// Picks the profile and history label, then runs each photo through read, calculate and write.
// Reading and writing happen on this thread, in the order of ids; only the calculation is shared
// out. applyFinished is emitted once on every path, and ecrituresFaites just before it once the
// writing stage has been entered.
void AutoEditWorker::runApply() {
    {
        QMutexLocker verrou(&mutexCatalogue);
        if (!catalogue) {
            verrou.unlock();
            emit applyFinished(0, 0, 0, {}, {}, {}, false);
            return;
        }
    }
    autoedit::StyleProfile profil;
    bool profilPret = false;
    if (!avecReglagesAuto) {
        autoedit::StyleProfile lu;
        if (autoedit::profileFromJson(profileJson.toStdString(), &lu) && lu.palier != 0) {
            profil = lu;
            profilPret = true;
        }
    }
    // Without a usable profile, base mode and Auto mode fall back on the factory one. Style mode
    // has nothing to apply, so it ends with zero counts rather than write settings from a profile
    // nobody chose.
    if (!profilPret) {
        if (!baseOnly && !avecReglagesAuto) {
            emit applyFinished(0, 0, 0, {}, {}, {}, false);
            return;
        }
        profil = autoedit::factoryProfile();
    }
    std::string libelle;
    if (avecReglagesAuto) {
        libelle = tr("Auto").toStdString();
    } else if (baseOnly || profil.baseSeule) {
        // Base mode reduces even a learned profile to its base, and a profile marked baseSeule
        // takes this path though baseOnly is false.
        profil = autoedit::baseProfile(profil);
        profil.baseSeule = true;
        libelle = tr("Base automatique").toStdString();
    } else {
        libelle = tr("Retouche auto").toStdString();
    }

    emit phase(tr("Écriture des réglages"));
    const int n = int(ids.size());
    int appliquees = 0, ignorees = 0, illisibles = 0;
    bool arret = false;
    QList<qlonglong> ecritsIds, signales;
    QStringList avant, ecrits, noms, raisons;
    // Last value reported. Ids unknown to the catalogue do not go through signaler, so the end of
    // the job compares this with n: with five ids and the fifth unknown, 4 is reported here and 5
    // after the loop.
    int dernierProgres = 0;
    auto signaler = [&](int i) {
        if (i % 4 == 0 || i == n) {
            emit progress(i, n);
            dernierProgres = i;
        }
    };
    // Up to six photos read ahead are computed two at a time (on the
    // engine's pool), then written one by one in order.
    struct EnVol {
        // Position in ids counted from 1, used as the progress value.
        int i = 0;
        std::optional<PhotoRecord> photo;
        bool ignoree = false;
        bool aCalculer = false;
        std::optional<Calcul> calcul;
    };
    std::deque<EnVol> enVol;
    int lus = 0;
    // Reads photos until six await calculation, the ids run out or the job stops. Once the first
    // six are calculated and one has left the queue, none is waiting, so six more are read behind
    // the five ready ones. The queue stays in the order of ids, which is what keeps the writes in
    // order.
    auto remplir = [&] {
        int enAttente = 0;
        for (const EnVol& e : enVol) enAttente += e.aCalculer && !e.calcul ? 1 : 0;
        while (!arret && enAttente < kPhotosParPassage && lus < n) {
            if (arrete()) {
                arret = true;
                return;
            }
            EnVol e;
            e.i = ++lus;
            {
                // Taken for one read at a time, never during a calculation, so other users of the
                // catalogue wait only briefly.
                QMutexLocker verrou(&mutexCatalogue);
                if (!catalogue) {
                    arret = true;
                    return;
                }
                e.photo = catalogue->photoById(ids[size_t(e.i - 1)]);
            }
            if (e.photo) {
                // A photo that already has global edits is left alone unless includeEdited is set;
                // it still enters the queue so that it is counted in its turn.
                e.ignoree = autoedit::hasGlobalEdits(reglagesDuRecord(*e.photo)) && !includeEdited;
                e.aCalculer = !e.ignoree;
                enAttente += e.aCalculer ? 1 : 0;
            }
            enVol.push_back(std::move(e));
        }
    };
    // Runs on pool threads. It writes only to the entry it was given and merely reads the profile
    // and Auto settings, so several calls may run at once as long as their entries differ.
    auto calculer = [&](EnVol& e) {
        Calcul c;
        // Starts from the photo's own settings, so whatever the Auto does not touch is carried
        // into the text written back.
        c.reglages = reglagesDuRecord(*e.photo);
        const QString chemin = texte(e.photo->file_path);
        c.ok = avecReglagesAuto ? autoPourPhoto(chemin, double(e.photo->iso), reglagesAuto, &c.reglages, nullptr)
                                : modeAutoPourPhoto(chemin, double(e.photo->iso), double(e.photo->focal_len), profil,
                                                    &c.reglages, &c.suggestion);
        e.calcul = std::move(c);
    };
    remplir();
    while (!enVol.empty()) {
        if (enVol.front().aCalculer && !enVol.front().calcul) {
            // Points into the queue, which is neither filled nor emptied until the parallel pass
            // has returned.
            std::vector<EnVol*> lot;
            for (EnVol& e : enVol)
                if (e.aCalculer && !e.calcul) lot.push_back(&e);
            engine::ParallelOptions options;
            options.maxThreads = kPhotosEnVol;
            // Each participant takes the next photo left: no photo waits on
            // a slower one of another half.
            std::atomic<int> suivante{0};
            engine::parallelForRows(kPhotosEnVol, [&](int, int) {
                // The atomic counter hands each index to one participant only. It may run past the
                // end: with six photos, two participants can draw 6 and 7, and each simply stops.
                for (int k = suivante++; k < int(lot.size()) && !arrete();
                     k = suivante++)
                    calculer(*lot[size_t(k)]);
            }, options);
            // A cancel during the pass: the photos computed are not written.
            if (arrete()) {
                arret = true;
                break;
            }
        }
        EnVol e = std::move(enVol.front());
        enVol.pop_front();
        const int i = e.i;
        if (!e.photo) {
            remplir();
            continue;
        }
        if (e.ignoree) {
            ++ignorees;
            signaler(i);
            remplir();
            continue;
        }
        // The value is present here: an entry to calculate reaches the front either already
        // calculated or just before the pass above, and a cancelled pass leaves the loop.
        const Calcul calcul = std::move(*e.calcul);
        remplir();
        const PhotoRecord& photo = *e.photo;
        const int64_t id = photo.id;
        if (!calcul.ok) {
            ++illisibles;
            signaler(i);
            continue;
        }
        const autoedit::Suggestion& suggestion = calcul.suggestion;
        const std::string nouveau = engine::toJson(calcul.reglages);
        const std::string lu = photo.develop_params.str();
        bool ecrit = false;
        bool retouchee = false;
        QString cheminCatalogue;
        {
            QMutexLocker verrou(&mutexCatalogue);
            // The catalogue may have been let go during the calculation; the photos written before
            // this point stay written and are reported below.
            if (!catalogue) {
                arret = true;
                break;
            }
            // Settings and history in one transaction, only over the text read.
            ecrit = catalogue->setDevelopParamsWithHistory(id, nouveau, libelle, lu);
            if (!ecrit) {
                // Reads the photo again to learn why the write was refused. A missing photo or a
                // changed text means someone else acted in the meantime, and the photo counts as
                // ignored; an unchanged text means the catalogue itself refused, which counts as a
                // failure.
                const std::optional<PhotoRecord> actuel = catalogue->photoById(id);
                retouchee = !actuel || actuel->develop_params.str() != lu;
            }
            // Read while the lock is held, because the catalogue may be gone by the time the path
            // is used.
            if (ecrit && avecReglagesAuto) cheminCatalogue = QString::fromStdString(catalogue->catalogPath());
        }
        if (!ecrit) {
            if (retouchee) {
                ++ignorees;
            } else {
                ++illisibles;
                std::fprintf(stderr, "Écriture des réglages refusée par le catalogue pour %lld\n",
                             static_cast<long long>(id));
            }
            signaler(i);
            continue;
        }
        RendusAuto::Signalement signalement;
        // Failing to note the write does not undo it: the settings are already stored, and the
        // photo still counts as applied.
        if (avecReglagesAuto && !RendusAuto::noterEcriture(cheminCatalogue, id, nouveau, &signalement)) {
            // A damaged renders file is said once per catalogue and session
            // (its stderr line by noterEcriture); any other failure each time.
            if (signalement.premier) {
                emit phase(RendusAuto::texteRendusIllisibles());
            } else if (!signalement.illisible) {
                std::fprintf(stderr, "Enregistrement de la provenance Auto impossible pour %lld\n",
                             static_cast<long long>(id));
                emit phase(tr("Provenance du rendu Auto non enregistrée"));
            }
        }
        // The three lists grow together and are matched by index. runRestore works from lists of
        // the same shape, needing the earlier text to put back and the written text to recognise
        // its own work.
        ecritsIds << qlonglong(id);
        avant << QString::fromStdString(lu);
        ecrits << QString::fromStdString(nouveau);
        ++appliquees;
        if (suggestion.mixedLight || suggestion.extremeExposure) {
            signales << qlonglong(id);
            noms << texte(photo.file_name);
            raisons << raisonSignalement(suggestion);
        }
        signaler(i);
    }
    enVol.clear();
    // The last ids unknown to the catalogue still end the count.
    if (!arret && n > 0 && dernierProgres != n) emit progress(n, n);
    // Emitted after a stop as well, since the photos written before it must remain known to
    // whoever may undo them.
    emit ecrituresFaites(ecritsIds, avant, ecrits);
    emit applyFinished(appliquees, ignorees, illisibles, signales, noms, raisons, arret);
}

// Puts back the earlier settings only where the stored text is still the one the batch wrote; a
// photo edited since then is counted as modified and kept. Work goes in groups, with the lock
// released between them.
void AutoEditWorker::runRestore() {
    emit phase(tr("Retour aux réglages d'avant"));
    const int n = int(restoreIds.size());
    const std::string libelle = tr("Retour avant retouche automatique").toStdString();
    int restaurees = 0, modifiees = 0, echecs = 0;
    bool arret = false;
    int i = 0;
    while (i < n && !arret) {
        QMutexLocker verrou(&mutexCatalogue);
        if (!catalogue) {
            arret = true;
            break;
        }
        // Up to 64 photos read in one query, compared, then written in one
        // transaction.
        std::vector<Catalog::DevelopHistoryWrite> ecritures;
        const int debut = i;
        int fin = i;
        // Only measures the group. A cancel seen here shortens it, and the photos already counted
        // are still restored before the outer loop ends. With 150 photos the groups cover indexes
        // 0 to 63, 64 to 127 and 128 to 149.
        for (; fin < n && fin - debut < kRetoursParTransaction; ++fin) {
            if (arrete()) {
                arret = true;
                break;
            }
        }
        std::unordered_map<int64_t, PhotoRecord> lues;
        {
            const std::vector<int64_t> ids(restoreIds.begin() + debut, restoreIds.begin() + fin);
            // Indexed by id, so the order of the answer does not matter and an id that is absent
            // shows up below as a failure.
            for (PhotoRecord& p : catalogue->photosByIds(ids)) lues.emplace(p.id, std::move(p));
        }
        for (; i < fin; ++i) {
            const int64_t id = restoreIds[i];
            // Lists shorter than the ids are tolerated: a missing earlier text acts as empty, and
            // a missing written text matches only a photo stored empty or with default settings.
            const QString avantTexte = i < restoreAvant.size() ? restoreAvant[i] : QString();
            const QString ecritTexte = i < restoreEcrits.size() ? restoreEcrits[i] : QString();
            const auto photo = lues.find(id);
            if (photo == lues.end()) {
                ++echecs;
                continue;
            }
            const std::string stocke = photo->second.develop_params.str();
            // The same bytes are the same settings; other forms are compared normalised.
            if (stocke == ecritTexte.toStdString() ||
                normaliserReglages(QString::fromStdString(stocke)) == normaliserReglages(ecritTexte)) {
                Catalog::DevelopHistoryWrite w;
                w.photoId = id;
                // An empty before-text is written as "{}", settings and history alike.
                w.json = avantTexte.isEmpty() ? std::string("{}") : avantTexte.toStdString();
                // The bytes just read, not the batch's text, which may differ in form; the write
                // goes through only if the photo still holds them.
                w.expectedJson = stocke;
                ecritures.push_back(std::move(w));
            } else {
                ++modifiees;
            }
        }
        // One call may answer for only the first part of the writes, so k moves on by the answers
        // received and the rest is sent again: 40 outcomes for 64 writes leave 24 for the next
        // call. An empty answer ends the loop, and what remains counts as failed.
        size_t k = 0;
        while (k < ecritures.size()) {
            const std::vector<Catalog::DevelopWriteOutcome> issues = catalogue->setDevelopParamsWithHistoryBatch(
                std::span<const Catalog::DevelopHistoryWrite>(ecritures).subspan(k), libelle);
            if (issues.empty()) break;
            for (const Catalog::DevelopWriteOutcome issue : issues) {
                if (issue == Catalog::DevelopWriteOutcome::Written)
                    ++restaurees;
                else if (issue == Catalog::DevelopWriteOutcome::Changed)
                    ++modifiees;
                else
                    ++echecs;
                ++k;
            }
        }
        echecs += int(ecritures.size() - k);
        // Progress is reported once the group has been written, so a position is never announced
        // ahead of its transaction.
        for (int d = debut + 1; d <= i; ++d)
            if (d == n || d % 4 == 0) emit progress(d, n);
    }
    emit restoreFinished(restaurees, modifiees, echecs, arret);
}

// Calculates proposals without writing anything to the catalogue. Records are copied under the
// lock and the slow work follows without it.
void AutoEditWorker::runPreview() {
    autoedit::StyleProfile profil;
    if (!profileJson.isEmpty()) (void)autoedit::profileFromJson(profileJson.toStdString(), &profil);
    // The learned style is shown only if it exists and is not limited to its base; in the other
    // cases the base is previewed, as runApply would choose.
    const bool style = !baseOnly && profil.palier != 0 && !profil.baseSeule;
    if (!style) profil = autoedit::baseProfile(profil);

    std::vector<PhotoRecord> gardees;
    {
        QMutexLocker verrou(&mutexCatalogue);
        if (catalogue) {
            for (int64_t id : ids) {
                // Tests the records found, not the ids tried, so unknown ids do not use up places.
                if (int(gardees.size()) >= kPhotosApercuGardees) break;
                std::optional<PhotoRecord> p = catalogue->photoById(id);
                if (p) gardees.push_back(std::move(*p));
            }
        }
    }
    QStringList noms, details, chemins, proposes, actuels, isos;
    int illisibles = 0;
    for (const PhotoRecord& p : gardees) {
        if (noms.size() >= kPhotosApercu || arrete()) break;
        engine::DevelopParams propose;
        // The proposal starts from default settings and takes only the render version from the
        // photo, unlike runApply, which starts from the photo's full settings.
        propose.renderVersion = reglagesDuRecord(p).renderVersion;
        const QString chemin = texte(p.file_path);
        const double iso = double(p.iso);
        const double focale = double(p.focal_len);
        bool ok = false;
        if (!style) {
            autoedit::Suggestion s;
            ok = baseForPhoto(chemin, iso, focale, profil, &propose, &s);
        } else {
            const autoedit::ImageStats stats = statsOf(previewForStats(chemin));
            if (stats.valid) {
                const autoedit::Suggestion s = autoedit::suggest(stats, iso, focale, profil, propose.renderVersion);
                if (s.valid) {
                    autoedit::applyStyle(s, profil, &propose);
                    ok = true;
                }
            }
        }
        if (!ok) {
            // A failed photo takes no place in the lists: if the second of four fails, the first,
            // third and fourth are shown.
            ++illisibles;
            continue;
        }
        // All the lists are extended together, and only for a success, so one index describes one
        // photo throughout.
        noms << texte(p.file_name);
        details << resumeProposition(propose);
        chemins << chemin;
        proposes << QString::fromStdString(engine::toJson(propose));
        actuels << QString::fromStdString(p.develop_params.str());
        // Six significant digits keep usual values whole: 102400 stays "102400" instead of turning
        // into an exponent.
        isos << QString::number(iso, 'g', 6);
    }
    emit previewFinished(noms, details, int(ids.size()), illisibles, chemins, proposes, actuels, isos);
}

}  // namespace vantorel
