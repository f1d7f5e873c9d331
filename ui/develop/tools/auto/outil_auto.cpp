// The automatic edits of the open photo: the learned mode and base, the Auto,
// the calibration of the Auto on the photo, and the base-settings dialog
// with the style profile kept beside the catalogue.

#include "ui/develop/tools/auto/outil_auto.h"

#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <exception>

#include "auto/edition_auto.h"
#include "catalog/catalog.h"
#include "engine/model/file_access.h"
#include "engine/model/develop_json.h"
#include "ui/develop/tools/auto/taches_auto.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Takes the raw marked text and translates it at the moment of the call, so messages follow the
// translator installed then. The %1 and %2 places are filled by the callers afterwards.
QString texteAuto(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

// No catalogue gives an empty path, which the callers can compare or test without handling a null
// pointer.
QString cheminCatalogue(const std::shared_ptr<Catalog>& catalogue) {
    return catalogue ? QString::fromStdString(catalogue->catalogPath()) : QString();
}

}  // namespace

taches::GroupeTaches& groupeTachesAuto() {
    // Kept to the end of the process: the pools are waited for at exit.
    static taches::GroupeTaches* groupe = [] {
        // The group is created on the first call and takes the application object as it is at that
        // moment, so that call must come after the application has been built.
        auto* g = new taches::GroupeTaches(QCoreApplication::instance(), taches::Pool::RendusInteractifs);
        g->limiter(2);
        g->attendreALaFin(false);
        return g;
    }();
    return *groupe;
}

// The two task members are tied to this tool, unlike the Auto and the calibration, which go
// through the process-wide group and need a guarded pointer in their callbacks.
OutilAuto::OutilAuto(DevelopSession& session, QObject* parent)
    : OutilDeveloppement(session, parent), tacheModeAuto_(this), tacheAccent_(this) {}

OutilAuto::OutilAuto(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent), tacheModeAuto_(this), tacheAccent_(this) {}

OutilAuto::~OutilAuto() = default;

// Returns a reference, so callers assign to it and clear it in place. With a renderer the text is
// shared with it; without one it falls back to a member, and callers need no test.
QString& OutilAuto::message() { return rendus() != nullptr ? rendus()->messageRendu() : messageSansRendus_; }

std::shared_ptr<const ImageBuffer> OutilAuto::baseDeveloppement() const {
    // May be null, when there is no renderer or it holds no base yet; the tasks that receive it
    // get that null as it is.
    return rendus() != nullptr ? std::shared_ptr<const ImageBuffer>(rendus()->base()) : nullptr;
}

QString OutilAuto::cheminProfilStyle(const QString& cheminCatalogue) {
    // The suffix is added to the whole file name, extension included: "photos.db" gives
    // "photos.db.profil-style.json", in the same folder.
    return cheminCatalogue + QStringLiteral(".profil-style.json");
}

namespace {

// The largest style profile read.
constexpr std::size_t kProfilStyleLuMax = std::size_t(4) << 20;

}  // namespace

autoedit::StyleProfile OutilAuto::profilStyleCourant() const {
    autoedit::StyleProfile profil;
    const QString catalogue = cheminCatalogue(session().catalog());
    if (!catalogue.isEmpty()) {
        std::string texte;
        // A read that does not end in ok is not reported: the profile keeps its default content
        // and the choice below decides. The limit passed is 4 << 20, or 4,194,304 bytes.
        if (engine::lireFichierRegulier(QFile::encodeName(cheminProfilStyle(catalogue)).toStdString(),
                                        kProfilStyleLuMax, texte) == engine::LectureFichier::ok)
            autoedit::profileFromJson(texte, &profil);
    }
    // A palier of 0 stands for "no usable profile", whatever the cause, and the factory profile
    // takes its place. Callers therefore get a profile they can use without testing it.
    return profil.palier != 0 ? profil : autoedit::factoryProfile();
}


// Runs the learned mode on the open photo, or its base alone. The work goes to a task that
// receives copies; onBaseAutomatiqueReady takes the result back and decides whether it still
// applies.
void OutilAuto::lancerModeAuto(bool baseSeule) {
    if (!session().photo()) return;
    if (modeAutoEnCours_ || tacheModeAuto_.enCours()) {
        emit messageModeAuto(texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Mode auto déjà en cours…")));
        return;
    }
    autoedit::StyleProfile profil = profilStyleCourant();
    // The flag is raised but never lowered here: a profile already limited to the base stays so
    // even when the full mode is asked for.
    if (baseSeule) profil.baseSeule = true;
    // Kept for the callback, which needs it to choose between the two sets of messages.
    modeAutoBaseSeule_ = baseSeule;
    modeAutoEnCours_ = true;
    message() = baseSeule ? texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Base automatique…")) : texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Mode auto…"));
    emit repeindre();
    // Two stamps are taken before the launch: one tells whether the photo changed, the other
    // whether its settings were read again. The callback compares both.
    photoModeAuto_ = session().photoGen();
    relueModeAuto_ = session().generationAuto();
    const PhotoRecord& photo = *session().photo();
    const QString chemin = QString::fromStdString(photo.file_path.str());
    const double iso = photo.iso;
    const double focale = photo.focal_len;
    // A copy of the settings at launch. It comes back in the result as the "before" against which
    // the computed change is measured.
    const engine::DevelopParams reglages = session().params();
    tacheModeAuto_.lancer(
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

void OutilAuto::onBaseAutomatiqueReady(const ResultatReglagesAuto& r) {
    modeAutoEnCours_ = false;
    // The message has to be empty before the commit further down, because a text found there
    // afterwards is taken as the reason the store was refused.
    message().clear();
    const bool base = modeAutoBaseSeule_;
    const QString libelle = base ? texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Base automatique")) : texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Mode auto"));
    const QString nbsp = theme::kNbsp;
    // A result that no longer matches is dropped without a message. Unlike the Auto, this mode
    // does not start again when the settings were re-read.
    if (!session().photo() || photoModeAuto_ != session().photoGen() || relueModeAuto_ != session().generationAuto()) {
        emit repeindre();
        return;
    }
    if (r.ok) {
        const engine::DevelopParams copie = session().params();
        // The merge takes three records: the settings at launch, the computed ones and those held
        // now. The last may differ from the first, since the user can move a slider while the task
        // runs.
        session().params() = autoedit::baseSurReglagesCourants(r.avant, r.apres, copie);
        if (liens_.reglagesRemplaces) liens_.reglagesRemplaces();
        // The link above runs first, so the comparison covers whatever the settings hold after it.
        // Comparing the JSON texts means comparing what would be stored. When they are equal, the
        // copy is put back and neither a render nor a history step follows.
        if (engine::toJson(session().params()) == engine::toJson(copie)) {
            session().params() = copie;
            message() = base ? texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Base automatique%1: déjà posée, aucun réglage à changer")).arg(nbsp)
                                           : texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Mode auto%1: déjà appliqué, aucun réglage à changer")).arg(nbsp);
            emit messageModeAuto(message());
        } else {
            emit renduDemande();
            session().commit(libelle);
            const QString nom = QString::fromStdString(session().photo()->file_name.str());
            // The commit's success is judged by its effect: the photo record must now hold exactly
            // the JSON of the current settings. Otherwise the message announces a failure instead
            // of an edit.
            if (session().photo()->develop_params.str() == engine::toJson(session().params()))
                emit messageModeAuto(base ? texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Base automatique posée sur %1 (Ctrl+Z pour revenir)")).arg(nom)
                                          : texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Mode auto appliqué à %1 (Ctrl+Z pour revenir)")).arg(nom));
            else
                // The store was refused: its text is the status, nothing was posed.
                emit messageModeAuto(!message().isEmpty()
                                         ? message()
                                         : texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "%1%2: les réglages n'ont pas pu être enregistrés")).arg(libelle, nbsp));
        }
    } else {
        // Both or all arguments go in through one arg() call, which replaces them in a single
        // pass: a reason that itself contains "%1" is shown as it is.
        message() =
            texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "%1%2: %3")).arg(libelle, nbsp, r.raison.isEmpty() ? texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "aperçu illisible")) : r.raison);
        emit messageModeAuto(message());
    }
    emit repeindre();
}

// Starts the Auto on the open photo. It is also called again by onAutoReady, so it must not reset
// the rerun counter: doing so would let the reruns go on without limit.
void OutilAuto::appliquerAuto() {
    if (!session().photo()) return;
    if (autoEnCours_) {
        message() = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto déjà en cours…"));
        emit messageModeAuto(message());
        emit repeindre();
        return;
    }
    // Set before the launch and cleared first thing in the callback, which is what lets a rerun
    // pass the guard above.
    autoEnCours_ = true;
    message() = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto…"));
    emit repeindre();
    photoAuto_ = session().photoGen();
    relueAuto_ = session().generationAuto();
    // Read here, at launch, so that one run works with one set of Auto settings even if they are
    // changed while it is computing.
    const ReglagesAuto reglagesAuto = ReglagesAuto::lirePour(cheminCatalogue(session().catalog()));
    const PhotoRecord& photo = *session().photo();
    const QString chemin = QString::fromStdString(photo.file_path.str());
    const double iso = photo.iso;
    std::shared_ptr<const ImageBuffer> base = baseDeveloppement();
    const engine::DevelopParams reglages = session().params();
    groupeTachesAuto().lancer(
        [ouvrier = ouvrierAutoInstalle(), reglages, reglagesAuto, base, iso, chemin](const CancelToken&) {
            // An exception gives a result whose before and after are equal, and whose empty reason
            // is shown as an unreadable preview.
            try {
                return tacheAuto(*ouvrier, reglages, reglagesAuto, base, iso, chemin);
            } catch (const std::exception&) {
                ResultatTacheAuto r;
                r.avant = r.apres = reglages;
                return r;
            }
        },
        [outil = QPointer<OutilAuto>(this)](const ResultatTacheAuto& r) {
            // The group outlives the tool. If the tool has been destroyed by the time the result
            // arrives, the guarded pointer is null and the result is dropped.
            if (outil) outil->onAutoReady(r);
        });
}

void OutilAuto::onAutoReady(const ResultatTacheAuto& r) {
    autoEnCours_ = false;
    message().clear();
    const QString nbsp = theme::kNbsp;
    // Another photo ends the matter, and the counter returns to 0 so that the next Auto has its
    // full number of reruns.
    if (!session().photo() || photoAuto_ != session().photoGen()) {
        relancesAuto_ = 0;
        emit repeindre();
        return;
    }
    // At most two reruns: the counter goes from 0 to 1, then to 2, and at 2 the test fails. The
    // third result is then merged into the current settings even if they were re-read once more,
    // which keeps repeated re-reads from blocking the Auto for good.
    if (relueAuto_ != session().generationAuto() && relancesAuto_ <= 1) {
        // Re-read while it ran: computed on settings no longer held.
        ++relancesAuto_;
        appliquerAuto();
        return;
    }
    relancesAuto_ = 0;
    if (!r.ok) {
        message() = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto%1: %2")).arg(nbsp, r.raison.isEmpty() ? texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "aperçu illisible")) : r.raison);
        emit messageModeAuto(message());
        emit repeindre();
        return;
    }
    const engine::DevelopParams copie = session().params();
    session().params() = autoedit::baseSurReglagesCourants(r.avant, r.apres, copie);
    if (liens_.reglagesRemplaces) liens_.reglagesRemplaces();
    if (engine::toJson(session().params()) == engine::toJson(copie)) {
        // Putting the copy back undoes the merge, so an Auto that changes nothing leaves no trace
        // in the history or in the provenance.
        session().params() = copie;
        message() = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto%1: déjà appliqué, aucun réglage à changer")).arg(nbsp);
        emit messageModeAuto(message());
        emit repeindre();
        return;
    }
    emit renduDemande();
    // The photo and the catalogue are noted before the commit and checked again after it, so the
    // provenance is written for the pair that was actually edited.
    const qint64 id = session().photo()->id;
    const QString catalogue = cheminCatalogue(session().catalog());
    session().commit(texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto")));
    const std::string json = engine::toJson(session().params());
    if (session().photo() && session().photo()->id == id && session().photo()->develop_params.str() == json &&
        session().catalog() && cheminCatalogue(session().catalog()) == catalogue) {
        // Written after the store is confirmed, never before: the note ties this exact JSON to the
        // Auto. If it fails, the edit still stands and the message just gains a sentence.
        const bool note = RendusAuto::noterEcriture(catalogue, id, json);
        const QString nom = QString::fromStdString(session().photo()->file_name.str());
        QString texte;
        // The cases go from most to least specific. A reference wins over a preset; then an
        // applied preset; then a preset that was named but not applied, which is reported as
        // absent. With no reference and the unapplied preset "Mer", the text says the Auto ran
        // without it. File names are inserted in the same single pass as the other arguments.
        if (r.referenceUtilisee)
            texte = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto calé sur «\u00a0%2\u00a0» appliqué à %1 (Ctrl+Z pour revenir)")).arg(nom, r.reference);
        else if (r.presetApplique)
            texte = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto appliqué à %1 avec le preset «\u00a0%2\u00a0» (Ctrl+Z pour revenir)")).arg(nom, r.preset);
        else if (!r.preset.isEmpty())
            texte = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto appliqué à %1 sans preset%2: «\u00a0%3\u00a0» est absent de vos presets (Ctrl+Z pour revenir)"))
                        .arg(nom, nbsp, r.preset);
        else
            texte = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto appliqué à %1 (Ctrl+Z pour revenir)")).arg(nom);
        if (!note) texte += texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", " La provenance n'a pas pu être enregistrée."));
        emit messageModeAuto(texte);
    } else {
        // A message already present comes from the refused store and is kept, being more precise
        // than the general one.
        emit messageModeAuto(!message().isEmpty()
                                 ? message()
                                 : texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Auto%1: les réglages n'ont pas pu être enregistrés")).arg(nbsp));
    }
    emit repeindre();
}

// Builds a reference for the Auto from the photo on screen. The refusals are tested in order,
// photo, catalogue, then a run already under way, and each one leaves a message.
void OutilAuto::calerAutoSurPhoto() {
    const QString nbsp = theme::kNbsp;
    const std::shared_ptr<Catalog>& catalogue = session().catalog();
    if (!session().photo()) {
        message() = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Caler l'Auto%1: aucune photo affichée")).arg(nbsp);
        emit messageModeAuto(message());
        return;
    }
    if (!catalogue || catalogue->refuseIfReadOnly()) {
        message() = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Caler l'Auto%1: le catalogue est en lecture seule")).arg(nbsp);
        emit messageModeAuto(message());
        return;
    }
    if (calageEnCours_) {
        message() = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Calage de l'Auto déjà en cours…"));
        emit messageModeAuto(message());
        emit repeindre();
        return;
    }
    calageEnCours_ = true;
    photoCalage_ = session().photoGen();
    // The catalogue is identified by its generation and its path together, so reopening the same
    // file during the run also counts as a change.
    catalogueCalageGen_ = session().generationCatalogue();
    catalogueCalage_ = cheminCatalogue(catalogue);
    // A full copy of the record, not a reference: the task works on it after the session may have
    // moved on.
    const PhotoRecord photo = *session().photo();
    message() = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Calage de l'Auto sur %1…")).arg(QString::fromStdString(photo.file_name.str()));
    emit messageModeAuto(message());
    emit repeindre();
    std::shared_ptr<const ImageBuffer> base = baseDeveloppement();
    const engine::DevelopParams reglages = session().params();
    groupeTachesAuto().lancer(
        [ouvrier = ouvrierAutoInstalle(), photo, reglages, base](const CancelToken&) {
            try {
                return tacheCalage(*ouvrier, photo, reglages, base);
            } catch (const std::exception&) {
                // The empty object is the failure sign that onCalageReady looks for.
                return QJsonObject();
            }
        },
        [outil = QPointer<OutilAuto>(this)](const QJsonObject& reference) {
            if (outil) outil->onCalageReady(reference);
        });
}

void OutilAuto::onCalageReady(const QJsonObject& reference) {
    calageEnCours_ = false;
    message().clear();
    const QString nbsp = theme::kNbsp;
    const std::shared_ptr<Catalog>& catalogue = session().catalog();
    // The catalogue is tested again because it may have been closed, replaced or locked during the
    // run. The displayed photo is not tested here: the reference describes the photo copied at
    // launch.
    if (!catalogue || catalogue->refuseIfReadOnly() || catalogueCalageGen_ != session().generationCatalogue() ||
        cheminCatalogue(catalogue) != catalogueCalage_) {
        message() =
            texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Calage de l'Auto ignoré%1: le catalogue a changé ou est en lecture seule")).arg(nbsp);
        emit messageModeAuto(message());
        emit repeindre();
        return;
    }
    if (reference.isEmpty()) {
        message() = texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Caler l'Auto%1: aperçu illisible, référence inchangée")).arg(nbsp);
        emit messageModeAuto(message());
        emit repeindre();
        return;
    }
    emit repeindre();
    // Nothing is stored here; the reference is handed to whoever listens to the signal. The
    // message was cleared above, so that listener starts from an empty status.
    emit referenceAutoCalee(reference);
}

// Opens the base-settings dialog, saves the profile if it changed, then relaunches the base if the
// user accepted. The steps depend on one another in that order.
void OutilAuto::reglagesDeLaBase() {
    const std::shared_ptr<Catalog>& catalogue = session().catalog();
    if (!session().photo() || !catalogue) return;
    const FabriqueDialogueAuto fabrique = fabriqueDialogueAuto();
    if (!fabrique) return;
    const QString chemin = cheminProfilStyle(cheminCatalogue(catalogue));
    QString texte;
    {
        std::string octets;
        // A profile that cannot be read leaves the text empty, and the dialog opens with that.
        if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), kProfilStyleLuMax, octets) ==
            engine::LectureFichier::ok)
            texte = QString::fromUtf8(octets.data(), qsizetype(octets.size()));
    }
    std::unique_ptr<PorteDialogueAuto> dialogue = fabrique(catalogue, texte, 1, liens_.hote ? liens_.hote() : nullptr);
    if (!dialogue) return;
    dialogue->setLotIds({session().photo()->id});
    const bool accepte = dialogue->exec();
    // Saving depends on the profile having changed, not on how the dialog was closed: a profile
    // modified before a cancel is still written. One with a palier of 0 is not, since
    // profilStyleCourant would ignore it.
    if (dialogue->profilModifie() && dialogue->palier() != 0) {
        // Replaced whole or left as it was: a crash or a full disk keeps the
        // previous profile, and it is reported saved only once committed.
        // Unbuffered, so that a short write is seen here: a buffered one
        // fails at the commit's flush, which still renames the cut file.
        QSaveFile f(chemin);
        const QByteArray octets = dialogue->profileJson().toUtf8();
        // The number of bytes written must match the whole text: with 800 out of 1200 bytes
        // written, the test fails, the temporary file is given up and the old profile remains.
        bool ecrit = f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && f.write(octets) == octets.size();
        if (ecrit)
            ecrit = f.commit();
        else
            f.cancelWriting();
        message() =
            ecrit ? texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profil de style enregistré à côté du catalogue"))
                  : texteAuto(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Échec d'écriture du profil de style (%1), dossier en lecture seule ou disque plein%2?"))
                        .arg(chemin, QString(theme::kNbsp));
        emit repeindre();
    }
    // Called after the write, so a tooltip built from the stored profile finds the new one.
    if (liens_.infobulleBase) liens_.infobulleBase();
    // Must come after the save: lancerModeAuto reads the profile again from the disk and takes
    // nothing from the dialog.
    if (accepte && dialogue->palier() != 0) lancerModeAuto(true);
}

void OutilAuto::verifierPreuveA() const {
    const std::shared_ptr<Catalog>& catalogue = session().catalog();
    if (!session().photo() || !catalogue) return;
    // The output goes to the standard error stream; without a photo or a catalogue nothing is
    // written.
    ecrirePreuveA(*catalogue, session().photo()->id, stderr);
}

}  // namespace vantorel

#include "moc_outil_auto.cpp"
