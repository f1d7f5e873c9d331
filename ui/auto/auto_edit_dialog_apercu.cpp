// The before/after preview of the "Mode auto" page: the rules the correction
// applies with the current profile, the values measured on the first photos
// of the batch by a worker of its own, and small before/after pictures read
// and rendered in the background. Writes nothing to the catalogue.
#include "ui/auto/auto_edit_dialog.h"

#include <QColor>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "auto/auto_edit_worker.h"
#include "auto/suggestion.h"
#include "auto/vues/autovignettes.h"
#include "catalog/catalog.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/model/develop_json.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/develop/bandeau_apercu_dynamique.h"
#include "ui/library/views/survey_view.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/fil_ouvrier.h"

namespace vantorel {

namespace apercu_auto {

// Long side, in pixels, at which both pictures of a pair are read. It is twice the 148 of
// kCoteAffiche, so a picture that fills it is halved for display.
constexpr int kTailleLectureAvant = 296;
// Cap on the decodes that decoderEnAvance() starts ahead. A photo beyond it still gets its after
// picture, because its render job then decodes the file itself.
constexpr int kPhotosMesurees = 3;
constexpr int kCoteAffiche = 148;
// A minimum, not a fixed size: a 2:3 portrait picture fitted into 148 x 148 comes out about 99 x
// 148 and makes its cell taller.
const QSize kCaseMinimum(148, 98);

// The rounded integer percentage of a fraction, halves away from zero.
QString pourcent(double fraction) { return QString::number(std::llround(fraction * 100.0)); }

// The cell starts as text and may end as text (waiting, placeholder, error), hence the word wrap.
// The picture later replaces that text in the same label.
QLabel* creerCaseApercu(const QString& texte, QWidget* parent) {
    auto* cellule = new QLabel(texte, parent);
    cellule->setAlignment(Qt::AlignCenter);
    cellule->setWordWrap(true);
    cellule->setMinimumSize(kCaseMinimum);
    cellule->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 4px; }").arg(couleurCss(QColor(0, 0, 0, 40))));
    return cellule;
}

// Empties the row but keeps its own layout for the next fill. The labels are children of the row
// widget, not of the column layouts, so deleting the layouts alone would leave the labels on
// screen. Widgets go first, layout items second.
void viderRangee(QWidget* rangee) {
    if (rangee == nullptr) return;
    // Direct children only: a deleted child takes its own descendants with it, and a recursive
    // list would then hold dangling pointers.
    const QList<QWidget*> enfants = rangee->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* enfant : enfants) delete enfant;
    if (QLayout* disposition = rangee->layout()) {
        // takeAt() gives up ownership, so each item has to be deleted here. For a column the item
        // is the layout itself, and deleting it also frees the nested before/after row.
        while (QLayoutItem* element = disposition->takeAt(0)) {
            if (QLayout* sous = element->layout())
                delete sous;
            else
                delete element;
        }
    }
}

// A file as its after picture starts: the fast decode, reduced to the size
// the before picture is read at (it is shown at most 148 px wide).
std::optional<ImageBuffer> decoderPourApres(const QString& chemin, std::string* erreur) {
    std::optional<ImageBuffer> image =
        loadLinearForDevelop(chemin.toStdString(), true, erreur, DecodeOptions::Auto, false, nullptr);
    // Reducing before the image is stored keeps the waiting entries small and lets the render work
    // on few pixels: 6000 x 4000 becomes about 296 x 197.
    if (image) image = engine::reduireAuGrandCote(*image, kTailleLectureAvant);
    return image;
}

// The cell is too small for the full reason, so it shows a fixed short text and the detail goes to
// the tooltip.
void montrerErreur(QLabel* cellule, const QString& message) {
    cellule->setPixmap(QPixmap());
    cellule->setText(AutoEditDialog::tr("Rendu indisponible"));
    cellule->setToolTip(message);
}

}  // namespace apercu_auto

// Decodes started ahead, by file; an after picture takes its file's decode
// (waiting for it when it runs) or, when it has not started, decodes itself.
struct AutoEditDialog::DecodagesApercu {
    // An entry goes from EnAttente to EnCours to Fini through decoder(), or from EnAttente to
    // Repris through prendre(). Fini and Repris are final: once a render job has taken a file
    // over, the queued decode finds Repris and does nothing.
    enum class Etat { EnAttente, EnCours, Fini, Repris };
    struct Entree {
        Etat etat = Etat::EnAttente;
        std::optional<ImageBuffer> image;
        std::string erreur;
    };
    std::mutex verrou;
    std::condition_variable fin;
    std::map<QString, Entree> entrees;

    // Runs as a background job. The lock is held to claim the entry and again to publish the
    // result, but not during the decode, so that work on the other files goes on meanwhile.
    void decoder(const QString& chemin) {
        {
            std::lock_guard<std::mutex> l(verrou);
            auto it = entrees.find(chemin);
            if (it == entrees.end() || it->second.etat != Etat::EnAttente) return;
            it->second.etat = Etat::EnCours;
        }
        std::string erreur;
        std::optional<ImageBuffer> image = apercu_auto::decoderPourApres(chemin, &erreur);
        std::lock_guard<std::mutex> l(verrou);
        Entree& e = entrees[chemin];
        e.image = std::move(image);
        e.erreur = std::move(erreur);
        e.etat = Etat::Fini;
        // Jobs waiting for different files share this one condition, so all of them are woken and
        // each checks the state of its own entry again.
        fin.notify_all();
    }
    // False means the caller must decode the file itself. True means the decode has ended, even if
    // it failed: the image is then empty and erreur holds the reason, so the file is not tried
    // twice.
    bool prendre(const QString& chemin, std::optional<ImageBuffer>* image, std::string* erreur) {
        std::unique_lock<std::mutex> l(verrou);
        auto it = entrees.find(chemin);
        if (it == entrees.end()) return false;
        // This reference outlives the unlocking done by the wait: a std::map does not move its
        // elements on insertion, and no code here erases one.
        Entree& e = it->second;
        // A decode that is still queued is not waited for, since the wait could hold up the very
        // thread it needs. The entry is marked instead, and the queued job will skip it.
        if (e.etat == Etat::EnAttente || e.etat == Etat::Repris) {
            e.etat = Etat::Repris;
            return false;
        }
        // The result is copied, not moved out, so the same path listed twice in the preview can be
        // taken twice.
        fin.wait(l, [&e] { return e.etat == Etat::Fini; });
        *image = e.image;
        *erreur = e.erreur;
        return true;
    }
};

// Each preview gets its own set of entries. Jobs left from an earlier preview hold the earlier set
// through their shared pointer and cannot mix their results with the new one.
void AutoEditDialog::decoderEnAvance() {
    decodagesApercu = std::make_shared<DecodagesApercu>();
    if (catalog == nullptr) return;
    int lances = 0;
    for (const int64_t id : photosAAppliquer) {
        // Counts the decodes started, not the ids visited: if the first of ids 4, 7, 8, 9 has no
        // record, files 7, 8 and 9 are decoded.
        if (lances >= apercu_auto::kPhotosMesurees) break;
        const std::optional<PhotoRecord> photo = catalog->photoById(id);
        if (!photo) continue;
        const QString chemin = QString::fromStdString(photo->file_path.str());
        // emplace() refuses a path that is already there, so two records of one file cost one
        // decode and one place under the cap.
        if (!decodagesApercu->entrees.emplace(chemin, DecodagesApercu::Entree{}).second) continue;
        ++lances;
        // The job is run for its effect on the shared entries. The null picture it returns has no
        // receiver, hence the empty callback.
        autovignettes::lancer(QPointer<QObject>(this),
                              [decodages = decodagesApercu, chemin] {
                                  decodages->decoder(chemin);
                                  return QImage();
                              },
                              {});
    }
}

// Drops the preview after a change it no longer reflects. The counter rises before the early
// return because a measurement may still be running with nothing shown yet; its report then finds
// another generation and is ignored. The worker itself is not stopped here, unlike in
// annulerApercu().
void AutoEditDialog::invalidatePreview() {
    ++generationApercu;
    if (!apercuAffiche) return;
    apercuAffiche = false;
    if (boiteApercu != nullptr) boiteApercu->hide();
    if (listeApercu != nullptr) listeApercu->clear();
    // Raised before the cells are deleted, so pictures still being rendered for them are dropped
    // on arrival.
    ++generationVignettes;
    apercu_auto::viderRangee(rangeeVignettesApercu);
    if (rangeeVignettesApercu != nullptr) rangeeVignettesApercu->hide();
    if (boutonBase != nullptr) boutonBase->setText(tr("Aperçu avant / après"));
}

// One button with two roles, told apart by apercuAffiche: the first click builds the preview, the
// next one applies it. With no photo to apply to, that second click opens the selection instead.
// Nothing happens while palier is 0.
void AutoEditDialog::clickBase() {
    if (profil.palier == 0) return;
    if (apercuAffiche) {
        if (!photosAAppliquer.empty() || (catalog == nullptr && compteSansCatalogue > 0))
            accept();
        else
            selectionner();
        return;
    }
    if (filApercu != nullptr) return;
    if (catalog != nullptr && !photosAAppliquer.empty()) {
        startPreview();
        return;
    }
    // Without a catalogue or chosen photos there is nothing to measure, so the rules alone are
    // shown and previewReady goes out at once.
    fillPreviewWithoutPhotos();
    emit previewReady();
}

// Hands the measurement to a worker on its own thread and returns. The sequence ends in
// surApercuMesure() when the worker reports, then in the quandFini callback when the thread has
// stopped.
void AutoEditDialog::startPreview() {
    if (filApercu != nullptr) return;
    QObject* contexte = contexteTravaux != nullptr ? contexteTravaux : static_cast<QObject*>(this);
    boutonBase->setEnabled(false);
    boutonBase->setText(tr("Mesure des premières photos…"));
    if (attenteApercu != nullptr) attenteApercu->show();
    if (boutonAnnulerApercu != nullptr) {
        boutonAnnulerApercu->setEnabled(true);
        boutonAnnulerApercu->show();
    }

    // Started before the worker so that decoding for the after pictures overlaps the measurement
    // instead of following it.
    decoderEnAvance();
    auto* travailleur = new AutoEditWorker(catalogue_);
    // The worker's inputs are all set before demarrer(); it works from this snapshot, not from the
    // controls.
    travailleur->profileJson = profileJson();
    travailleur->ids = photosAAppliquer;
    travailleur->baseOnly = baseOnly();
    auto* fil = new taches::FilOuvrier(travailleur, QStringLiteral("Aperçu auto"));
    filApercu = fil;
    travailleurApercu = travailleur;

    // Captured by value: an invalidation or a cancel raises the member, and the report then no
    // longer matches it.
    const quint64 generation = generationApercu;
    // Connected before the quitter() link below, so the report is handled first and the thread is
    // told to end afterwards.
    connect(travailleur, &AutoEditWorker::previewFinished, contexte,
            [this, generation](const QStringList& noms, const QStringList& details, int tailleLot, int illisibles,
                               const QStringList& chemins, const QStringList& proposes, const QStringList& actuels,
                               const QStringList& isos) {
                surApercuMesure(generation, noms, details, tailleLot, illisibles, chemins, proposes, actuels, isos);
            });
    // The job has reported: its thread's loop may end.
    connect(travailleur, &AutoEditWorker::previewFinished, contexte, [this, fil] {
        if (filApercu == fil) fil->quitter();
    });
    fil->quandFini(contexte, [this, fil] {
        if (filApercu != fil) return;  // let go by arreterFil
        // Cleared before the delete, because clickBase() and updateApplyButton() read these
        // pointers as "a measurement is running".
        filApercu = nullptr;
        travailleurApercu = nullptr;
        delete fil;  // the worker with it
        if (attenteApercu != nullptr) attenteApercu->hide();
        if (boutonAnnulerApercu != nullptr) boutonAnnulerApercu->hide();
        // A shown preview has already set the label for applying. Only a cancelled or dropped
        // measurement needs the first label back.
        if (!apercuAffiche) boutonBase->setText(tr("Aperçu avant / après"));
        boutonBase->setEnabled(profil.palier != 0);
    });
    fil->demarrer([travailleur] { travailleur->runPreview(); });
}

// Returns without waiting. The worker is asked to stop through its atomic flag, and the raised
// generation discards a report that may already be on its way. The waiting text stays until that
// report or the end of the thread replaces it.
void AutoEditDialog::annulerApercu() {
    ++generationApercu;
    if (travailleurApercu != nullptr) travailleurApercu->annule.store(true);
    if (boutonAnnulerApercu != nullptr) boutonAnnulerApercu->setEnabled(false);
    if (boutonBase != nullptr) boutonBase->setText(tr("Annulation en cours…"));
}

void AutoEditDialog::surApercuMesure(quint64 generation, const QStringList& noms, const QStringList& details,
                                     int tailleLot, int illisibles, const QStringList& chemins,
                                     const QStringList& proposes, const QStringList& actuels, const QStringList& isos) {
    if (generation != generationApercu) {
        boutonBase->setText(tr("Aperçu avant / après"));
        return;
    }
    // Has to come first: it clears the list and the note that the lines below fill.
    fillPreviewWithoutPhotos();
    startPreviewImages(chemins, proposes, actuels, isos);
    // Inserted at the top, in order: with two photos they take rows 0 and 1, and the rules move
    // down to start at row 2.
    for (int i = 0; i < noms.size(); ++i)
        listeApercu->insertItem(i,
                                tr("%1%2: %3").arg(noms[i], theme::kNbsp, i < details.size() ? details[i] : QString()));
    QString note;
    if (!noms.isEmpty())
        note = tr("Valeurs mesurées sur %1 du lot%2; les %3 photos visées suivront la même règle.")
                   .arg(compteEtNom(int(noms.size()), tr("photo")), theme::kNbsp, QString::number(tailleLot));
    if (illisibles > 0)
        note += tr(" %1 %2, ces photos seront laissées telles quelles.")
                    .arg(compteEtNom(illisibles, tr("aperçu")), accorderAdjectif(illisibles, tr("illisible")));
    noteApercu->setText(note);
    if (attenteApercu != nullptr) attenteApercu->hide();
    if (boutonAnnulerApercu != nullptr) boutonAnnulerApercu->hide();
    boutonBase->setEnabled(true);
    emit previewReady();
}

void AutoEditDialog::fillPreviewWithoutPhotos() {
    const autoedit::StyleProfile b = autoedit::baseProfile(profil);
    const QString& nb = theme::kNbsp;
    listeApercu->clear();
    const bool avecPreset = !profil.reglagesBase.prereglageParams.empty();
    if (avecPreset)
        listeApercu->addItem(tr("Preset «\u00a0%1\u00a0»%2: posé en premier, puis la correction par-dessus")
                                 .arg(QString::fromStdString(profil.reglagesBase.prereglageNom), nb));
    listeApercu->addItem(tr("Température et teinte%3: dominante mesurée neutralisée à %1%2%")
                             .arg(apercu_auto::pourcent(b.wbTempPoids), nb, nb));
    // The median target is stored as a base-2 logarithm: -2 gives 2^-2 = 0.25, shown as 25 %.
    listeApercu->addItem(
        tr("Exposition%4: médiane de luminance amenée à %1%2% (plafond ±%3%2IL)")
            .arg(QString::number(std::pow(2.0, b.cibleP50Log) * 100.0, 'f', 0), nb, QString::number(2), nb));
    listeApercu->addItem(
        tr("Hautes lumières et blancs%3: p95 laissé à %1%2%").arg(QString::number(b.cibleV95 * 100.0, 'f', 0), nb, nb));
    listeApercu->addItem(
        tr("Ombres et noirs%3: p5 posé à %1%2%").arg(QString::number(b.cibleV5 * 100.0, 'f', 0), nb, nb));
    poserAideWidget(boiteApercu,
                    avecPreset ? tr("Votre preset s'applique, puis sept curseurs de correction sont recalculés.")
                               : tr("Seuls sept curseurs de correction sont recalculés, depuis le rendu neutre."));
    noteApercu->clear();
    boiteApercu->show();
    // From here on clickBase() applies instead of previewing, so the flag and the button text must
    // change together.
    apercuAffiche = true;
    boutonBase->setText(tr("Appliquer à la sélection"));
}

// The lists run in parallel by index. A shorter one is tolerated: the current settings fall back
// to an empty JSON object, the proposed ones to an empty string and the ISO to 0.
void AutoEditDialog::startPreviewImages(const QStringList& chemins, const QStringList& paramsProposesJson,
                                        const QStringList& developJsonActuels, const QStringList& isos) {
    if (chemins.isEmpty() || rangeeVignettesApercu == nullptr) return;
    apercu_auto::viderRangee(rangeeVignettesApercu);
    const quint64 g = ++generationVignettes;
    auto* rangee = qobject_cast<QHBoxLayout*>(rangeeVignettesApercu->layout());
    if (rangee == nullptr) return;

    // Ids by path, the catalogue listed once; -1 for a path two photos share.
    QHash<QString, qint64> idsParChemin;
    if (catalog != nullptr) {
        for (const PhotoRecord& photo : catalog->listPhotos(PhotoFilter())) {
            const QString chemin = QString::fromStdString(photo.file_path.str());
            // With paths A, B, A, the second A turns its id into -1; a third A finds that entry
            // and leaves it at -1.
            auto trouve = idsParChemin.find(chemin);
            if (trouve == idsParChemin.end())
                idsParChemin.insert(chemin, photo.id);
            else
                trouve.value() = -1;
        }
    }
    const std::shared_ptr<const resources::CatalogResources> ressources =
        catalog != nullptr ? catalog->catalogResources() : nullptr;
    // Remembered so that a picture prepared with resources that have changed since is refused by
    // the check below.
    const uint64_t r = ressources ? ressources->generation() : 0;
    const QPointer<AutoEditDialog> dialogue(this);

    // The picture, or its placeholder, in a cell that is still current.
    auto poserResultat = [dialogue, g, ressources, r](const QPointer<QLabel>& cellule, const QImage& image,
                                                      const QString& placeholder) {
        if (dialogue.isNull() || cellule.isNull() || dialogue->generationVignettes != g) return;
        if (ressources && ressources->generation() != r) {
            apercu_auto::montrerErreur(cellule, tr("Ressource restaurée modifiée, nouvelle préparation requise"));
            return;
        }
        if (image.isNull()) {
            cellule->setText(placeholder);
            return;
        }
        cellule->setPixmap(QPixmap::fromImage(image.scaled(apercu_auto::kCoteAffiche, apercu_auto::kCoteAffiche,
                                                           Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    };

    for (int i = 0; i < chemins.size(); ++i) {
        const QString chemin = chemins[i];
        auto* colonne = new QVBoxLayout;
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(2);
        auto* paire = new QHBoxLayout;
        paire->setContentsMargins(0, 0, 0, 0);
        paire->setSpacing(4);
        QLabel* avant = apercu_auto::creerCaseApercu(tr("Chargement…"), rangeeVignettesApercu);
        QLabel* apres = apercu_auto::creerCaseApercu(tr("Rendu en cours…"), rangeeVignettesApercu);
        paire->addWidget(avant);
        paire->addWidget(apres);
        colonne->addLayout(paire);
        auto* legende = new QLabel(tr("avant / après%1: %2").arg(theme::kNbsp, QFileInfo(chemin).fileName()),
                                   rangeeVignettesApercu);
        legende->setAlignment(Qt::AlignCenter);
        colonne->addWidget(legende);
        rangee->addLayout(colonne);

        // A path the catalogue does not list also gets -1, like one that two photos share.
        const qint64 id = idsParChemin.value(chemin, -1);
        const QPointer<QLabel> caseAvant(avant);
        const QPointer<QLabel> caseApres(apres);
        const QString actuel = i < developJsonActuels.size() ? developJsonActuels[i] : QStringLiteral("{}");
        autovignettes::lancerLecture(
            QPointer<QObject>(this), chemin, actuel.toStdString(), apercu_auto::kTailleLectureAvant,
            [poserResultat, caseAvant](const QImage& image) {
                poserResultat(caseAvant, image, tr("Pas encore rendue"));
            },
            ressources, id,
            [dialogue, g, caseAvant](const QString& message) {
                if (dialogue.isNull() || caseAvant.isNull() || dialogue->generationVignettes != g) return;
                apercu_auto::montrerErreur(caseAvant, message);
            });

        // Written by the render job and read by its callback, which receives the job's result. The
        // shared pointer keeps the text alive between the two.
        auto erreur = std::make_shared<QString>();
        const std::string propose = i < paramsProposesJson.size() ? paramsProposesJson[i].toStdString() : std::string();
        bool isoLu = false;
        const double isoValeur = i < isos.size() ? isos[i].toDouble(&isoLu) : 0.0;
        const float iso = isoLu ? float(isoValeur) : 0.0f;
        autovignettes::lancer(
            QPointer<QObject>(this),
            [erreur, chemin, propose, iso, ressources, id, decodages = decodagesApercu]() -> QImage {
                std::string message;
                std::optional<ImageBuffer> image;
                // Uses the decode started ahead if there is one, running or finished; otherwise
                // decodes here, on the job's own thread.
                if (!decodages || !decodages->prendre(chemin, &image, &message))
                    image = apercu_auto::decoderPourApres(chemin, &message);
                if (!image) {
                    *erreur = QString::fromStdString(message);
                    return QImage();
                }
                engine::DevelopParams reglages;
                // An empty text is not an error: the picture is then rendered with default
                // parameters.
                if (!propose.empty() && !engine::fromJson(propose, &reglages, &message)) {
                    *erreur = QString::fromStdString(message);
                    return QImage();
                }
                engine::lierRessourcesCatalogue(&reglages, ressources, id, chemin.toStdString());
                engine::RenderOutput sortie;
                // Running out of memory on one picture becomes an error in its cell instead of an
                // exception leaving the job.
                try {
                    sortie = engine::render(*image, reglages, nullptr, iso, engine::PrimairesSortie::Srgb, false,
                                            nullptr, nullptr);
                } catch (const std::bad_alloc&) {
                    *erreur = tr("mémoire insuffisante");
                    return QImage();
                }
                *erreur = QString::fromStdString(sortie.error);
                return imageRgbVersQImage(renderOutputToImageRgb(sortie));
            },
            [dialogue, g, erreur, poserResultat, caseApres](const QImage& image) {
                // An error message takes precedence over any picture returned with it. For an
                // outdated cell, poserResultat() does the dropping.
                if (!dialogue.isNull() && !caseApres.isNull() && dialogue->generationVignettes == g &&
                    !erreur->isEmpty()) {
                    apercu_auto::montrerErreur(caseApres, *erreur);
                    return;
                }
                poserResultat(caseApres, image, tr("Rendu impossible"));
            });
    }
    rangeeVignettesApercu->show();
}

// Without a catalogue clickBase() starts no worker, so if the profile has a palier the rules are
// already filled in on return. The section is opened first because the preview box sits inside it.
AutoEditDialog* AutoEditDialog::demoBase() {
    auto* d = new AutoEditDialog(nullptr, QString(), 24);
    if (d->sectionAvancees != nullptr) d->sectionAvancees->setExpandedSansPersister(true);
    d->clickBase();
    return d;
}

}  // namespace vantorel
