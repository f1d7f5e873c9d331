// The automatic edits of the open photo: the learned mode and base, the Auto,
// the calibration of the Auto on the photo, and the base-settings dialog
// with the style profile kept beside the catalogue.

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_auto_etat.h"
#include "ui/develop/render_scheduler.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

#include "auto/edition_auto.h"
#include "catalog/catalog.h"
#include "engine/model/file_access.h"
#include "engine/model/develop_json.h"
#include "ui/develop/taches_auto.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Runs the automatic edits in the background and brings their results into the session. Each
// launch notes the generation of the photo or catalogue, copies the settings and hands them to a
// worker; the matching handler compares those marks before it applies anything. The learned mode
// uses a task owned by the view's state, while the Auto and its calibration share a process-wide
// group. Results are merged onto the current settings, passed through the sliders and committed,
// and the stored record is then read to learn whether the commit held.
QString cheminCatalogue(const std::shared_ptr<Catalog>& catalogue) {
    return catalogue ? QString::fromStdString(catalogue->catalogPath()) : QString();
}

}  // namespace

// Initialised once, at the first call. Its receiver is the application and not a view, so a view
// can be gone when a result arrives; the callbacks given to it hold a QPointer for that reason.
taches::GroupeTaches& groupeTachesAuto() {
    // Kept to the end of the process: the pools are waited for at exit.
    static taches::GroupeTaches* groupe = [] {
        auto* g = new taches::GroupeTaches(QCoreApplication::instance(), taches::Pool::RendusInteractifs);
        g->limiter(2);
        g->attendreALaFin(false);
        return g;
    }();
    return *groupe;
}

// Created on demand, from const methods too, and owned by the view as its Qt parent.
EtatAutoVue& DevelopView::etatAutoVue() const {
    if (autoVue_ == nullptr) autoVue_ = new EtatAutoVue(const_cast<DevelopView*>(this));
    return *autoVue_;
}

// These queries test the pointer so that asking does not create the state; without it nothing can
// be running.
bool DevelopView::modeAutoEnCours() const { return autoVue_ != nullptr && autoVue_->modeAutoEnCours; }
bool DevelopView::autoEnCours() const { return autoVue_ != nullptr && autoVue_->autoEnCours; }
bool DevelopView::calageAutoEnCours() const { return autoVue_ != nullptr && autoVue_->calageEnCours; }

// Appended to the full path, extension included: "photos.db" gives "photos.db.profil-style.json"
// in the same folder.
QString DevelopView::cheminProfilStyle(const QString& cheminCatalogue) {
    return cheminCatalogue + QStringLiteral(".profil-style.json");
}

namespace {

// The largest style profile read.
constexpr std::size_t kProfilStyleLuMax = std::size_t(4) << 20;

}  // namespace

// Reads the file again at each call, so a profile just saved is used by the next launch. No
// catalogue, a file that cannot be read or one above the limit of 4 << 20 = 4194304 bytes leaves
// the profile as constructed; any profile whose palier is 0 is replaced by the factory one.
autoedit::StyleProfile DevelopView::profilStyleCourant() const {
    autoedit::StyleProfile profil;
    const QString catalogue = cheminCatalogue(session_.catalog());
    if (!catalogue.isEmpty()) {
        std::string texte;
        if (engine::lireFichierRegulier(QFile::encodeName(cheminProfilStyle(catalogue)).toStdString(),
                                        kProfilStyleLuMax, texte) == engine::LectureFichier::ok)
            autoedit::profileFromJson(texte, &profil);
    }
    return profil.palier != 0 ? profil : autoedit::factoryProfile();
}

void DevelopView::baseAutomatique() { lancerModeAuto(true); }
void DevelopView::appliquerModeAuto() { lancerModeAuto(false); }

// Common launch of the learned mode and of its base alone, which differ by one flag of the
// profile. The flag is also kept in the state, because the handler needs it to choose its texts.
void DevelopView::lancerModeAuto(bool baseSeule) {
    if (!session_.photo()) return;
    EtatAutoVue& e = etatAutoVue();
    if (e.modeAutoEnCours || e.tacheModeAuto.enCours()) {
        emit messageModeAuto(tr("Mode auto déjà en cours…"));
        return;
    }
    autoedit::StyleProfile profil = profilStyleCourant();
    if (baseSeule) profil.baseSeule = true;
    e.modeAutoBaseSeule = baseSeule;
    e.modeAutoEnCours = true;
    rendus_->messageRendu() = baseSeule ? tr("Base automatique…") : tr("Mode auto…");
    update();
    // These two marks let the handler recognise a result whose photo has been left or whose
    // settings have been read again.
    e.photoModeAuto = session_.photoGen();
    e.relueModeAuto = session_.generationAuto();
    const PhotoRecord& photo = *session_.photo();
    const QString chemin = QString::fromStdString(photo.file_path.str());
    const double iso = photo.iso;
    const double focale = photo.focal_len;
    const engine::DevelopParams reglages = session_.params();
    // The task belongs to the view's state, which cancels it and waits for it when destroyed; the
    // callback can therefore capture this directly. The work itself receives only copies.
    e.tacheModeAuto.lancer(
        [ouvrier = ouvrierAutoInstalle(), chemin, iso, focale, profil, reglages](const CancelToken&) {
            try {
                return tacheModeAuto(*ouvrier, chemin, iso, focale, profil, reglages);
            } catch (const std::exception&) {
                // A failure without a reason of its own: "aperçu illisible".
                ResultatReglagesAuto r;
                r.avant = r.apres = reglages;
                return r;
            }
        },
        [this](const ResultatReglagesAuto& r) { onBaseAutomatiqueReady(r); });
}

// Clears the running flag before any exit, otherwise a dropped result would block the next
// launches.
void DevelopView::onBaseAutomatiqueReady(const ResultatReglagesAuto& r) {
    EtatAutoVue& e = etatAutoVue();
    e.modeAutoEnCours = false;
    rendus_->messageRendu().clear();
    const bool base = e.modeAutoBaseSeule;
    const QString libelle = base ? tr("Base automatique") : tr("Mode auto");
    const QString nbsp = theme::kNbsp;
    // An outdated result is dropped without a message and, unlike the Auto, without a new launch.
    if (!session_.photo() || e.photoModeAuto != session_.photoGen() || e.relueModeAuto != session_.generationAuto()) {
        update();
        return;
    }
    if (r.ok) {
        // Kept to compare with, and to put back if the result changes nothing.
        const engine::DevelopParams copie = session_.params();
        session_.params() = autoedit::baseSurReglagesCourants(r.avant, r.apres, copie);
        syncSlidersFromParams();
        collectParamsFromSliders();
        // Compared in their stored form, after the passage through the sliders. When equal, the
        // copy is put back and neither a render nor a history step is made.
        if (engine::toJson(session_.params()) == engine::toJson(copie)) {
            session_.params() = copie;
            rendus_->messageRendu() = base ? tr("Base automatique%1: déjà posée, aucun réglage à changer").arg(nbsp)
                                           : tr("Mode auto%1: déjà appliqué, aucun réglage à changer").arg(nbsp);
            emit messageModeAuto(rendus_->messageRendu());
        } else {
            scheduleRender();
            onParamsCommitted(libelle);
            const QString nom = QString::fromStdString(session_.photo()->file_name.str());
            // The commit's success is judged from the photo's record: it holds the new JSON only
            // if the store was accepted.
            if (session_.photo()->develop_params.str() == engine::toJson(session_.params()))
                emit messageModeAuto(base ? tr("Base automatique posée sur %1 (Ctrl+Z pour revenir)").arg(nom)
                                          : tr("Mode auto appliqué à %1 (Ctrl+Z pour revenir)").arg(nom));
            else
                // The store was refused: its text is the status, nothing was posed.
                emit messageModeAuto(!rendus_->messageRendu().isEmpty()
                                         ? rendus_->messageRendu()
                                         : tr("%1%2: les réglages n'ont pas pu être enregistrés").arg(libelle, nbsp));
        }
    } else {
        rendus_->messageRendu() =
            tr("%1%2: %3").arg(libelle, nbsp, r.raison.isEmpty() ? tr("aperçu illisible") : r.raison);
        emit messageModeAuto(rendus_->messageRendu());
    }
    update();
}

// Also called by onAutoReady() to start again. The base image is shared with the worker, while the
// settings are copied, so edits made during the computation do not reach it.
void DevelopView::appliquerAuto() {
    if (!session_.photo()) return;
    EtatAutoVue& e = etatAutoVue();
    if (e.autoEnCours) {
        rendus_->messageRendu() = tr("Auto déjà en cours…");
        emit messageModeAuto(rendus_->messageRendu());
        update();
        return;
    }
    e.autoEnCours = true;
    rendus_->messageRendu() = tr("Auto…");
    update();
    e.photoAuto = session_.photoGen();
    e.relueAuto = session_.generationAuto();
    // Read at each launch and for the open catalogue, so a change of the Auto's own settings
    // counts from the next run.
    const ReglagesAuto reglagesAuto = ReglagesAuto::lirePour(cheminCatalogue(session_.catalog()));
    const PhotoRecord& photo = *session_.photo();
    const QString chemin = QString::fromStdString(photo.file_path.str());
    const double iso = photo.iso;
    std::shared_ptr<const ImageBuffer> base = rendus_->base();
    const engine::DevelopParams reglages = session_.params();
    groupeTachesAuto().lancer(
        [ouvrier = ouvrierAutoInstalle(), reglages, reglagesAuto, base, iso, chemin](const CancelToken&) {
            try {
                return tacheAuto(*ouvrier, reglages, reglagesAuto, base, iso, chemin);
            } catch (const std::exception&) {
                ResultatTacheAuto r;
                // Keeps the result well formed after an exception: before and after are both the
                // launch settings.
                r.avant = r.apres = reglages;
                return r;
            }
        },
        [vue = QPointer<DevelopView>(this)](const ResultatTacheAuto& r) {
            if (vue) vue->onAutoReady(r);
        });
}

// Applies the Auto's result, or starts it again when the settings were read anew during the work.
// The flag is cleared first, as appliquerAuto() would otherwise answer that it is already running.
void DevelopView::onAutoReady(const ResultatTacheAuto& r) {
    EtatAutoVue& e = etatAutoVue();
    e.autoEnCours = false;
    rendus_->messageRendu().clear();
    const QString nbsp = theme::kNbsp;
    // With another photo open the result has no use, and the restart count goes back to 0 for the
    // next one.
    if (!session_.photo() || e.photoAuto != session_.photoGen()) {
        e.relancesAuto = 0;
        update();
        return;
    }
    // Counts 0 and 1 pass, so there are at most two restarts in a row; the next result goes on to
    // the merge below, which starts from the current settings. This bound keeps repeated re-reads
    // from looping forever.
    if (e.relueAuto != session_.generationAuto() && e.relancesAuto <= 1) {
        // Re-read while it ran: computed on settings no longer held.
        ++e.relancesAuto;
        appliquerAuto();
        return;
    }
    e.relancesAuto = 0;
    if (!r.ok) {
        rendus_->messageRendu() = tr("Auto%1: %2").arg(nbsp, r.raison.isEmpty() ? tr("aperçu illisible") : r.raison);
        emit messageModeAuto(rendus_->messageRendu());
        update();
        return;
    }
    const engine::DevelopParams copie = session_.params();
    session_.params() = autoedit::baseSurReglagesCourants(r.avant, r.apres, copie);
    syncSlidersFromParams();
    collectParamsFromSliders();
    if (engine::toJson(session_.params()) == engine::toJson(copie)) {
        session_.params() = copie;
        rendus_->messageRendu() = tr("Auto%1: déjà appliqué, aucun réglage à changer").arg(nbsp);
        emit messageModeAuto(rendus_->messageRendu());
        update();
        return;
    }
    scheduleRender();
    // Noted before the commit, to check afterwards that the same photo of the same catalogue is
    // still open before its provenance is written.
    const qint64 id = session_.photo()->id;
    const QString catalogue = cheminCatalogue(session_.catalog());
    onParamsCommitted(tr("Auto"));
    const std::string json = engine::toJson(session_.params());
    if (session_.photo() && session_.photo()->id == id && session_.photo()->develop_params.str() == json &&
        session_.catalog() && cheminCatalogue(session_.catalog()) == catalogue) {
        // The edit is already stored here; a provenance that cannot be noted only adds a sentence
        // to the message.
        const bool note = RendusAuto::noterEcriture(catalogue, id, json);
        const QString nom = QString::fromStdString(session_.photo()->file_name.str());
        QString texte;
        // A reference takes precedence over a preset, and a preset named but not applied is
        // reported as absent. The two-argument arg() replaces both marks in one pass, so a file
        // name containing "%2" is not itself replaced.
        if (r.referenceUtilisee)
            texte = tr("Auto calé sur «\u00a0%2\u00a0» appliqué à %1 (Ctrl+Z pour revenir)").arg(nom, r.reference);
        else if (r.presetApplique)
            texte = tr("Auto appliqué à %1 avec le preset «\u00a0%2\u00a0» (Ctrl+Z pour revenir)").arg(nom, r.preset);
        else if (!r.preset.isEmpty())
            texte = tr("Auto appliqué à %1 sans preset%2: «\u00a0%3\u00a0» est absent de vos presets (Ctrl+Z pour revenir)")
                        .arg(nom, nbsp, r.preset);
        else
            texte = tr("Auto appliqué à %1 (Ctrl+Z pour revenir)").arg(nom);
        if (!note) texte += tr(" La provenance n'a pas pu être enregistrée.");
        emit messageModeAuto(texte);
    } else {
        emit messageModeAuto(!rendus_->messageRendu().isEmpty()
                                 ? rendus_->messageRendu()
                                 : tr("Auto%1: les réglages n'ont pas pu être enregistrés").arg(nbsp));
    }
    update();
}

// Computes a reference from the open photo and its settings. It changes no setting: the outcome
// leaves through referenceAutoCalee. A read-only catalogue is refused at once, before any work is
// done.
void DevelopView::calerAutoSurPhoto() {
    const QString nbsp = theme::kNbsp;
    const std::shared_ptr<Catalog>& catalogue = session_.catalog();
    if (!session_.photo()) {
        rendus_->messageRendu() = tr("Caler l'Auto%1: aucune photo affichée").arg(nbsp);
        emit messageModeAuto(rendus_->messageRendu());
        return;
    }
    if (!catalogue || catalogue->refuseIfReadOnly()) {
        rendus_->messageRendu() = tr("Caler l'Auto%1: le catalogue est en lecture seule").arg(nbsp);
        emit messageModeAuto(rendus_->messageRendu());
        return;
    }
    EtatAutoVue& e = etatAutoVue();
    if (e.calageEnCours) {
        rendus_->messageRendu() = tr("Calage de l'Auto déjà en cours…");
        emit messageModeAuto(rendus_->messageRendu());
        update();
        return;
    }
    e.calageEnCours = true;
    e.photoCalage = session_.photoGen();
    e.catalogueCalageGen = session_.generationCatalogue();
    e.catalogueCalage = cheminCatalogue(catalogue);
    // The whole record is copied, since the worker may still read it after another photo has been
    // opened.
    const PhotoRecord photo = *session_.photo();
    rendus_->messageRendu() = tr("Calage de l'Auto sur %1…").arg(QString::fromStdString(photo.file_name.str()));
    emit messageModeAuto(rendus_->messageRendu());
    update();
    std::shared_ptr<const ImageBuffer> base = rendus_->base();
    const engine::DevelopParams reglages = session_.params();
    groupeTachesAuto().lancer(
        [ouvrier = ouvrierAutoInstalle(), photo, reglages, base](const CancelToken&) {
            try {
                return tacheCalage(*ouvrier, photo, reglages, base);
            } catch (const std::exception&) {
                // An empty object stands for failure; onCalageReady() tests for it.
                return QJsonObject();
            }
        },
        [vue = QPointer<DevelopView>(this)](const QJsonObject& reference) {
            if (vue) vue->onCalageReady(reference);
        });
}

// Only the catalogue decides whether the reference is still welcome: opening another photo
// meanwhile does not discard it, as it describes the photo chosen at the launch.
void DevelopView::onCalageReady(const QJsonObject& reference) {
    EtatAutoVue& e = etatAutoVue();
    e.calageEnCours = false;
    rendus_->messageRendu().clear();
    const QString nbsp = theme::kNbsp;
    const std::shared_ptr<Catalog>& catalogue = session_.catalog();
    // Write access is tested again, as it may have changed during the work. Both the generation
    // and the path are compared, so that reopening the same file counts as a change too.
    if (!catalogue || catalogue->refuseIfReadOnly() || e.catalogueCalageGen != session_.generationCatalogue() ||
        cheminCatalogue(catalogue) != e.catalogueCalage) {
        rendus_->messageRendu() =
            tr("Calage de l'Auto ignoré%1: le catalogue a changé ou est en lecture seule").arg(nbsp);
        emit messageModeAuto(rendus_->messageRendu());
        update();
        return;
    }
    if (reference.isEmpty()) {
        rendus_->messageRendu() = tr("Caler l'Auto%1: aperçu illisible, référence inchangée").arg(nbsp);
        emit messageModeAuto(rendus_->messageRendu());
        update();
        return;
    }
    update();
    // The view keeps nothing of the reference; whoever listens to this signal receives it.
    emit referenceAutoCalee(reference);
}

// Opens the base-settings dialog on the open photo, saves the profile if it was changed, then
// launches the base when the dialog was accepted.
void DevelopView::reglagesDeLaBase() {
    const std::shared_ptr<Catalog>& catalogue = session_.catalog();
    if (!session_.photo() || !catalogue) return;
    const FabriqueDialogueAuto fabrique = fabriqueDialogueAuto();
    if (!fabrique) return;
    const QString chemin = cheminProfilStyle(cheminCatalogue(catalogue));
    QString texte;
    {
        std::string octets;
        // A file missing, too large or unreadable leaves the text empty, and the dialog opens all
        // the same.
        if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), kProfilStyleLuMax, octets) ==
            engine::LectureFichier::ok)
            texte = QString::fromUtf8(octets.data(), qsizetype(octets.size()));
    }
    std::unique_ptr<PorteDialogueAuto> dialogue = fabrique(catalogue, texte, 1, this);
    if (!dialogue) return;
    dialogue->setLotIds({session_.photo()->id});
    const bool accepte = dialogue->exec();
    // Saving does not depend on how the dialog was closed: a changed profile with a palier other
    // than 0 is written even when it was not accepted. Acceptance decides only the launch at the
    // end.
    if (dialogue->profilModifie() && dialogue->palier() != 0) {
        // Replaced whole or left as it was: a crash or a full disk keeps the
        // previous profile, and it is reported saved only once committed.
        // Unbuffered, so that a short write is seen here: a buffered one
        // fails at the commit's flush, which still renames the cut file.
        QSaveFile f(chemin);
        const QByteArray octets = dialogue->profileJson().toUtf8();
        bool ecrit = f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && f.write(octets) == octets.size();
        if (ecrit)
            ecrit = f.commit();
        else
            f.cancelWriting();
        rendus_->messageRendu() =
            ecrit ? tr("Profil de style enregistré à côté du catalogue")
                  : tr("Échec d'écriture du profil de style (%1), dossier en lecture seule ou disque plein%2?")
                        .arg(chemin, QString(theme::kNbsp));
        update();
    }
    rafraichirInfobulleBase();
    // Comes after the write because lancerModeAuto() reads the profile from the file; if the write
    // failed, the launch works with what the file held before.
    if (accepte && dialogue->palier() != 0) lancerModeAuto(true);
}

}  // namespace vantorel
