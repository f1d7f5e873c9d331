// The depth tool's map service: where a photo's map is kept, laying it into
// settings, loading it for display, the background estimation with its
// result and cancellation, the depth model's installation; and the busy
// indicator the AI sections attach beside a button.

#include "ui/develop/tools/profondeur/outil_profondeur.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUuid>

#include <sys/stat.h>

#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "catalog/photo_record.h"
#include "catalog/catalog.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/decode/carte_flou.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// A store set in the development options wins over the default one. The task and the check for an
// installed model both come through here, so they look in the same place.
std::string racineMagasinProfondeur() {
    const QByteArray v = optionsOutilsDeveloppement().magasinProfondeur;
    if (!v.isEmpty()) return v.toStdString();
    return ai::ModelStore::racineParDefaut();
}

// Being a child of the button ties the filter's life to it, and lets eventFilter recognise the
// button as its parent.
SuiviRondEtat::SuiviRondEtat(QPushButton* bouton, QWidget* conteneur, AttenteRonde* rond, QLabel* label)
    : QObject(bouton), conteneur_(conteneur), rond_(rond), label_(label) {}

// Watches both the button and the ring, and returns false throughout so that neither loses an
// event.
bool SuiviRondEtat::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    // ShowToParent and HideToParent also come for a button hidden before it was ever shown.
    const bool visibilite = t == QEvent::Show || t == QEvent::Hide || t == QEvent::ShowToParent ||
                            t == QEvent::HideToParent;
    // isHidden tells whether the button itself was hidden, whatever its ancestors do. A button on
    // a page not yet shown therefore keeps its ring's place.
    if (visibilite && conteneur_ && watched == parent())
        conteneur_->setVisible(!static_cast<QWidget*>(watched)->isHidden());
    // The label's text changes over time, so it is copied to the ring just as the help is about to
    // be shown or the ring takes the focus.
    if ((t == QEvent::ToolTip || t == QEvent::FocusIn) && label_ && rond_ && watched == rond_.data())
        poserAideWidget(rond_, label_->text());
    return false;
}

// Inserts the ring directly after the button, and does nothing unless the button sits in a left to
// right box layout. The label may be null: the ring then gets no help text.
void attacherRondEtat(QPushButton* bouton, QLabel* label) {
    if (!bouton || !bouton->parentWidget()) return;
    auto* boite = qobject_cast<QBoxLayout*>(bouton->parentWidget()->layout());
    if (!boite || boite->direction() != QBoxLayout::LeftToRight) return;
    const int index = boite->indexOf(bouton);
    if (index < 0) return;
    auto* conteneur = new QWidget(bouton->parentWidget());
    conteneur->setObjectName(bouton->objectName() + QStringLiteral("Rond"));
    // The fixed size keeps the button's neighbours in place whatever the ring does inside its
    // container.
    conteneur->setFixedSize(18, 18);
    auto* rond = new AttenteRonde(QString(), conteneur, 14);
    rond->move(2, 2);
    rond->setFocusPolicy(Qt::TabFocus);
    boite->insertWidget(index + 1, conteneur, 0, Qt::AlignVCenter);
    conteneur->setVisible(!bouton->isHidden());
    // No pointer is kept because the button owns this object; Qt drops an event filter by itself
    // when it is destroyed.
    auto* suivi = new SuiviRondEtat(bouton, conteneur, rond, label);
    bouton->installEventFilter(suivi);
    rond->installEventFilter(suivi);
    if (label) poserAideWidget(rond, label->text());
}

OutilProfondeur::OutilProfondeur(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent) {}

OutilProfondeur::~OutilProfondeur() {
    // The estimation stops; its task waits for it.
    if (arret) arret->demander();
}

// Ties the tool to the view, the masks tool and the edit panel through a set of functions. Those
// functions hold references to masques and panneau, so both must live as long as the links may be
// called; hote is only read here, and can go afterwards.
void OutilProfondeur::relier(const HoteOutils& hote, OutilMasques& masques, PanneauEdition& panneau,
                             std::function<void()> majCreative) {
    QWidget* vue = hote.vue;
    Liens liens;
    liens.hote = vue;
    liens.ressourcesLiees = hote.ressourcesLiees;
    liens.terminerConstruction = hote.terminerConstruction;
    liens.rendre = [this] {
        if (rendus() != nullptr) rendus()->demanderRendu(session().params(), RaisonRendu::Reglage);
    };
    liens.valider = [this](const QString& label) { session().commit(label); };
    liens.editer = hote.editer;
    liens.repeindre = [vue] {
        if (vue != nullptr) vue->update();
    };
    liens.majCreative = std::move(majCreative);
    // The panel's pointer is read at each call, so a thumbnail label created after this point is
    // still found.
    liens.miniature = [&panneau]() -> QLabel* { return panneau.miniatureProfondeur; };
    liens.synchronisation = hote.synchronisation;
    liens.pointNormalise = [&masques](const QPointF& p) { return masques.pointNormaliseMasques(p); };
    liens.imageAffichee = [this] { return rendus() != nullptr ? rendus()->image() : QImage(); };
    liens.ajouterMasque = [&masques, vue](const QString& nom, const engine::ops::RasterMaskData& raster) {
        masques.ajouterMasqueRaster(nom, raster, false);
        masques.majRepliReglagesMasque();
        if (vue != nullptr) vue->update();
    };
    poserLiens(std::move(liens));
}

// Returns a reference so that callers can both test and set the flag. With a host link it is the
// host's own flag; without one, the tool falls back on its own.
bool& OutilProfondeur::synchro() { return liens_.synchronisation ? liens_.synchronisation() : synchronisation_; }

void OutilProfondeur::editer() {
    if (liens_.editer) liens_.editer();
}

// Without a link the answer is (-1, -1), whose negative x reads as a point off the photo.
QPointF OutilProfondeur::pointNormalise(const QPointF& pointVue) const {
    return liens_.pointNormalise ? liens_.pointNormalise(pointVue) : QPointF(-1, -1);
}

// Looks texts up in the view's translation context, the one that the plane names in
// masques_plans.cpp are also marked with.
QString OutilProfondeur::tr(const char* texte, const char* precision, int n) {
    return QCoreApplication::translate("vantorel::DevelopView", texte, precision, n);
}

// ---- Paths and fingerprints

QString OutilProfondeur::cheminCarteFlouAttendu() const {
    // The path depends on the catalogue, the photo's id and the photo's fingerprint. It comes back
    // empty as soon as one of them is missing, and callers take that to mean there is nowhere to
    // keep a map.
    const std::optional<PhotoRecord>& photo = session().photo();
    const std::shared_ptr<Catalog>& cat = session().catalog();
    if (!photo || !cat || cat->catalogPath().empty()) return {};
    const std::string empreinte = ai::empreintePhotoProfondeur(photo->file_path.str());
    if (empreinte.empty()) return {};
    return QString::fromStdString(ai::cheminCarteProfondeur(cat->catalogPath(), photo->id, empreinte));
}

// Fills or checks a path and its fingerprint as a pair. With linked resources only a map they hold
// for this photo will do; otherwise the expected file is used. A false result leaves both strings
// as they were.
bool OutilProfondeur::poserCarteProfondeur(std::string* chemin, std::string* empreinte) const {
    if (!chemin || !empreinte) return false;
    const engine::DevelopParams& r = session().params();
    if (const std::shared_ptr<const resources::CatalogResources> ressources = liees()) {
        const std::optional<PhotoRecord>& photo = session().photo();
        if (!photo) return false;
        const std::string original = photo->file_path.str();
        // A path that is already set is only checked here: it is not swapped for another map, even
        // when the check fails.
        if (!chemin->empty())
            return ressources->protectsDepth(*chemin, photo->id) &&
                   ressources->cachedDepth(*chemin, *empreinte, photo->id, original) != nullptr;
        const std::pair<const std::string*, const std::string*> groupes[] = {
            {&r.flouObjectif.carte, &r.flouObjectif.empreinteCarte},
            {&r.lumiereProfondeur.carte, &r.lumiereProfondeur.empreinteCarte},
            {&r.atmosphere.carte, &r.atmosphere.empreinteCarte}};
        // The first group whose map passes both tests supplies the pair, in the order lens blur,
        // light, atmosphere.
        for (const auto& [c, e] : groupes) {
            if (c->empty() || !ressources->protectsDepth(*c, photo->id)) continue;
            if (!ressources->cachedDepth(*c, *e, photo->id, original)) continue;
            *chemin = *c;
            *empreinte = *e;
            return true;
        }
        return false;
    }
    const std::string attendu = cheminCarteFlouAttendu().toStdString();
    if (attendu.empty()) return false;
    // A pair already complete for the expected path is accepted without touching the disk.
    if (*chemin == attendu && !empreinte->empty()) return true;
    struct stat st {};
    // Only a regular file counts, so a folder of that name is refused. When the lens blur already
    // uses this map, its fingerprint is taken over instead of being computed again.
    if (::stat(attendu.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *chemin = attendu;
    *empreinte = r.flouObjectif.carte == attendu && !r.flouObjectif.empreinteCarte.empty()
                     ? r.flouObjectif.empreinteCarte
                     : ai::empreinteCarteProfondeur(attendu);
    return true;
}

// Without linked resources the path is loaded directly, and an empty one gives null. With them,
// the path is first matched to a map the settings use, since the resources are asked with a
// fingerprint as well.
std::shared_ptr<const engine::ops::CarteFlou> OutilProfondeur::chargerCarteProfondeurUi(
    const std::string& chemin) const {
    const std::shared_ptr<const resources::CatalogResources> ressources = liees();
    if (!ressources) return chemin.empty() ? nullptr : engine::ops::chargerCarteFlou(chemin);
    const std::optional<PhotoRecord>& photo = session().photo();
    if (!photo) return nullptr;
    const engine::DevelopParams& r = session().params();
    std::string p = chemin, f;
    const std::string attendu = cheminCarteFlouAttendu().toStdString();
    const std::pair<const std::string*, const std::string*> groupes[] = {
        {&r.flouObjectif.carte, &r.flouObjectif.empreinteCarte},
        {&r.lumiereProfondeur.carte, &r.lumiereProfondeur.empreinteCarte},
        {&r.atmosphere.carte, &r.atmosphere.empreinteCarte}};
    // Groups are tried in order. An equal path supplies its fingerprint; an empty or expected path
    // gives way to the first map in use, because a linked catalogue may keep its map in a folder
    // other than the expected one. Any other path left unmatched goes on with an empty
    // fingerprint.
    for (const auto& [c, e] : groupes) {
        if (c->empty()) continue;
        if (*c == p) {
            f = *e;
            break;
        }
        if (p.empty() || p == attendu) {
            p = *c;
            f = *e;
            break;
        }
    }
    return ressources->cachedDepth(p, f, photo->id, photo->file_path.str());
}

// ---- Estimation

namespace {

// Everything one estimation needs, gathered before it starts so that the run does not read the
// session. Settings are held by value; phase and arret are shared with the tool, to report
// progress one way and carry the cancel request the other.
struct TacheProfondeur {
    std::shared_ptr<ai::EstimateurProfondeur> estimateur;
    std::shared_ptr<std::atomic<int>> phase;
    std::string racine;
    std::shared_ptr<ai::ArretProfondeur> arret;
    std::shared_ptr<ImageBuffer> base;
    engine::DevelopParams reglages;
    float iso = 0;
    std::string sortie;
    bool exclusif = false;

    // Gets the estimator, renders the photo, estimates the depth, then writes the map. The result
    // ends in one of three ways: annulee set, erreur filled, or chemin and empreinte describing a
    // written file.
    ResultatProfondeur operator()() const {
        ResultatProfondeur res;
        QElapsedTimer chrono;
        chrono.start();
        phase->store(10, std::memory_order_release);
        // Placed in the result before any later exit, so that an estimator loaded for a run that
        // is then cancelled or fails can still be kept by onProfondeurPrete.
        res.estimateur = estimateur;
        if (!res.estimateur) {
            std::string message;
            res.estimateur = ai::ReserveModeles::instance()->profondeur(ai::ModelStore(racine), &message, nullptr);
            if (!res.estimateur) {
                res.erreur = QString::fromStdString(message);
                return res;
            }
        }
        // Loading the estimator is given no stop object, so a cancel asked meanwhile takes effect
        // here.
        if (arret->demande()) {
            res.annulee = true;
            return res;
        }
        phase->store(11, std::memory_order_release);
        const ImageBuffer reduite = engine::makeDragPreviewBase(*base, 1024);
        const auto rendu = engine::render(reduite, reglages, nullptr, iso, engine::PrimairesSortie::Srgb,
                                                  false, nullptr, nullptr);
        // The buffer must hold exactly three values per pixel, 24 for a 4 by 2 render, because it
        // is copied below as a three channel plane of that same size.
        if (!rendu.error.empty() || rendu.width <= 0 || rendu.height <= 0 ||
            rendu.rgb.size() != std::size_t(rendu.width) * std::size_t(rendu.height) * 3) {
            res.erreur = QCoreApplication::translate("vantorel::DevelopView", "le rendu de la photo n'a pas pu être lu");
            return res;
        }
        ai::PlanF32 plan;
        plan.width = rendu.width;
        plan.height = rendu.height;
        plan.channels = 3;
        plan.data.resize(rendu.rgb.size());
        // Brings the channel values to the 0 to 1 range: 51 becomes 0.2 and 255 becomes 1.
        for (std::size_t i = 0; i < rendu.rgb.size(); ++i) plan.data[i] = float(rendu.rgb[i]) / 255.0f;
        ai::CarteProfondeur carte;
        ai::MesureProfondeur mesure;
        std::string message;
        // A failure without a message is taken as a cancel; one with a message is reported as an
        // error.
        if (!res.estimateur->estimer(plan, &carte, &mesure, arret.get(), phase.get(), &message)) {
            if (message.empty())
                res.annulee = true;
            else
                res.erreur = QString::fromStdString(message);
            return res;
        }
        // Last test before the disk is touched: a cancel seen here leaves no new file. One that
        // comes later is caught by onProfondeurPrete.
        if (arret->demande()) {
            res.annulee = true;
            return res;
        }
        phase->store(12, std::memory_order_release);
        if (!ai::ecrireCarteProfondeurPng(sortie, carte, &message, exclusif)) {
            res.erreur = QString::fromStdString(message);
            return res;
        }
        res.chemin = sortie;
        // Computed from the file as written, with the function poserCarteProfondeur also uses, so
        // that both give the same fingerprint for the same file.
        res.empreinte = ai::empreinteCarteProfondeur(sortie);
        res.largeurEntree = mesure.largeurEntree;
        res.hauteurEntree = mesure.hauteurEntree;
        // The time counts the whole run, with the loading of the model, the render and the writing
        // of the map, converted from nanoseconds to milliseconds.
        res.dureeMs = double(chrono.nsecsElapsed()) / 1e6;
        return res;
    }
};

}  // namespace

// Checks everything that could refuse the run before it starts the timer or sets estimationLancee,
// so an early return leaves no state to undo. Only one estimation runs at a time.
void OutilProfondeur::lancerEstimationProfondeur() {
    // The lens-blur section takes the result: it is made first.
    if (liens_.terminerConstruction) liens_.terminerConstruction();
    const std::optional<PhotoRecord>& photo = session().photo();
    if (!photo || estimationLancee) return;
    // Ties the message and the coming result to the open photo: onProfondeurPrete compares this
    // number and leaves the settings alone if the photo has changed.
    generationMessage = session().photoGen();
    message.clear();
    const std::shared_ptr<ImageBuffer> base = rendus() != nullptr ? rendus()->base() : nullptr;
    if (!base) {
        message = tr("Attendez le premier rendu de la photo, puis estimez sa profondeur.");
        majEtatFlouObjectif();
        return;
    }
    std::string sortie = cheminCarteFlouAttendu().toStdString();
    bool exclusif = false;
    const std::shared_ptr<const resources::CatalogResources> ressources = liees();
    if (ressources) {
        // A restored catalogue owns its maps: a new one goes to a fresh folder.
        const std::shared_ptr<Catalog>& cat = session().catalog();
        bool cree = false;
        if (cat && !cat->catalogPath().empty()) {
            const QString parent = QFileInfo(QString::fromStdString(cat->catalogPath())).absolutePath();
            const QString dossier = QDir(parent).filePath(QStringLiteral("Travail-profondeur-") +
                                                          QUuid::createUuid().toString(QUuid::WithoutBraces));
            // mkdir fails when the folder exists, so success proves that it is new and that no map
            // in it can be overwritten. Mode 0700 reserves it for the current user.
            cree = ::mkdir(QFile::encodeName(dossier).constData(), 0700) == 0;
            if (cree) sortie = QDir(dossier).filePath(QStringLiteral("carte.png")).toStdString();
        }
        if (!cree) {
            message = tr("Création du dossier neuf de profondeur impossible.");
            majEtatFlouObjectif();
            return;
        }
        exclusif = true;
    }
    // Reached with an empty path only when there are no linked resources, as the branch above
    // either sets the path or returns.
    if (sortie.empty()) {
        message = tr("La carte ne peut pas être conservée%1: l'original ou le dossier du catalogue est introuvable.")
                        .arg(theme::kNbsp);
        majEtatFlouObjectif();
        return;
    }
    secondes = 0;
    // Each run gets its own stop object and phase, so a cancel asked of an earlier run cannot stop
    // this one. The task receives the same two objects below.
    arret = std::make_shared<ai::ArretProfondeur>();
    phase = std::make_shared<std::atomic<int>>(10);
    if (minuterie) minuterie->start();

    TacheProfondeur tache;
    tache.reglages = session().params();
    engine::lierRessourcesCatalogue(&tache.reglages, ressources, photo->id, photo->file_path.str());
    const engine::DevelopParams neufs;
    // The depth effects, the grain and the vignette go back to their defaults in the task's copy
    // only. The model then sees the photo without them, and a new map does not depend on the one
    // it replaces.
    tache.reglages.flouObjectif = neufs.flouObjectif;
    tache.reglages.lumiereProfondeur = neufs.lumiereProfondeur;
    tache.reglages.atmosphere = neufs.atmosphere;
    tache.reglages.grain = neufs.grain;
    tache.reglages.vignette = neufs.vignette;
    tache.estimateur = estimateur;
    tache.phase = phase;
    tache.racine = racineMagasinProfondeur();
    tache.arret = arret;
    tache.base = base;
    tache.iso = photo->iso;
    tache.sortie = sortie;
    tache.exclusif = exclusif;
    // Set before the launch because the result's handler is what clears it; set afterwards, it
    // could stay true once the run is over.
    estimationLancee = true;
    tacheEstimation.lancer([tache = std::move(tache)](const CancelToken&) mutable { return tache(); },
                           [this](const ResultatProfondeur& res) { onProfondeurPrete(res); });
    majEtatFlouObjectif();
    if (liens_.repeindre) liens_.repeindre();
}

// Clears the running state first, whatever the outcome, then sorts the result: photo changed,
// cancelled, failed or done. Only the last one alters the settings.
void OutilProfondeur::onProfondeurPrete(const ResultatProfondeur& res) {
    estimationLancee = false;
    if (minuterie) minuterie->stop();
    if (phase) phase->store(0, std::memory_order_release);
    if (arreter) arreter->setEnabled(true);
    // Kept even when the result itself is dropped, so that the next run skips loading the model.
    if (res.estimateur && !estimateur) estimateur = res.estimateur;
    // The photo has changed, so the result must not reach the settings of the one now open. A map
    // already written stays on disk.
    if (!session().photo() || generationMessage != session().photoGen()) {
        majEtatFlouObjectif();
        return;
    }
    // A cancel asked after the map was written still leaves the photo alone.
    const bool annulee = res.annulee || (arret && arret->demande());
    if (annulee) {
        message = tr("Estimation abandonnée. La photo n'a pas été modifiée.");
    } else if (!res.erreur.isEmpty()) {
        message = res.erreur;
    } else {
        engine::DevelopParams& r = session().params();
        // The lens blur takes the map in all cases, but is switched on only if the estimation was
        // asked for it. The light and the atmosphere take it only when they are in use or already
        // had a map.
        r.flouObjectif.carte = res.chemin;
        r.flouObjectif.empreinteCarte = res.empreinte;
        if (estimationPourFlou) r.flouObjectif.actif = true;
        const engine::DevelopParams::LumiereProfondeur& l = r.lumiereProfondeur;
        if (l.intensite > 0 || l.avant != 0 || l.arriere != 0 || l.chaleurAvant != 0 || !l.carte.empty()) {
            r.lumiereProfondeur.carte = res.chemin;
            r.lumiereProfondeur.empreinteCarte = res.empreinte;
        }
        if (r.atmosphere.densite > 0 || !r.atmosphere.carte.empty()) {
            r.atmosphere.carte = res.chemin;
            r.atmosphere.empreinteCarte = res.empreinte;
        }
        message = tr("Carte de profondeur estimée en %1 s (entrée du modèle %2 × %3).")
                        .arg(res.dureeMs / 1000.0, 0, 'f', 1)
                        .arg(res.largeurEntree)
                        .arg(res.hauteurEntree);
        if (liens_.rendre) liens_.rendre();
        if (liens_.valider)
            liens_.valider(estimationPourFlou ? tr("Flou d'objectif · profondeur estimée") : tr("Profondeur estimée"));
    }
    majEtatFlouObjectif();
    if (!annulee && res.erreur.isEmpty()) {
        bool pose = false;
        // Done after the settings above have received the new map, because with linked resources
        // poserCarteProfondeur searches those settings to fill a mask that has none.
        for (engine::LocalMask& m : session().params().masks)
            if (m.type == engine::LocalMask::Type::Depth && poserCarteProfondeur(&m.depth.map, &m.depth.mapHash))
                pose = true;
        // The masks get a render and a commit of their own, apart from the estimation's, and
        // neither happens when no depth mask has a map.
        if (pose) {
            if (liens_.rendre) liens_.rendre();
            if (liens_.valider) liens_.valider(tr("Masque Depth · carte posée"));
        }
    }
    majMiniatureProfondeur();
    if (liens_.repeindre) liens_.repeindre();
}

// Only asks the task to stop. estimationLancee stays true until the task has returned, which keeps
// a second run from starting meanwhile; the stop button is disabled until onProfondeurPrete
// enables it again.
void OutilProfondeur::annulerEstimationProfondeur() {
    if (!estimationLancee) return;
    if (arret) arret->demander();
    if (minuterie) minuterie->stop();
    if (arreter) arreter->setEnabled(false);
    if (etat) etat->setText(tr("Annulation en cours…"));
}

// Null means that no resources are linked, and the methods above then use the map kept at the
// expected path.
std::shared_ptr<const resources::CatalogResources> OutilProfondeur::liees() const {
    return liens_.ressourcesLiees ? liens_.ressourcesLiees() : nullptr;
}

// Marks the message with the current photo's generation, as an estimation does, so that both kinds
// of message are tied to a photo in the same way.
void OutilProfondeur::noterInstallation(const QString& texte) {
    message = texte;
    generationMessage = session().photoGen();
    majEtatFlouObjectif();
}

void OutilProfondeur::installerModeleProfondeur() {
    // The installer is created and connected once, then reused; connecting again at each call
    // would repeat every message. A call made while it is running returns without starting another
    // download.
    if (!installateur) {
        installateur = new ModelInstaller(this);
        connect(installateur, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 fait, qint64 total) {
                    // The total size is not known yet, so only the step's name is shown and not an
                    // amount out of zero.
                    if (total < 1) {
                        noterInstallation(tr("%1…").arg(libelle));
                        return;
                    }
                    // Sizes are whole units of 1048576 bytes, rounded down: 96000000 bytes shows
                    // as 91.
                    noterInstallation(tr("%1%2: %3 Mo sur %4")
                              .arg(libelle, theme::kNbsp)
                              .arg(fait / 1048576)
                              .arg(total / 1048576));
                });
        connect(installateur, &ModelInstaller::termine, this, [this](bool ok, const QString& message) {
            // On failure the installer's own message is shown; an empty one is reported as an
            // abandoned installation.
            noterInstallation(ok ? tr("Modèle installé. Estimez la profondeur de la photo.")
                     : (!message.isEmpty() ? message : tr("Installation abandonnée.")));
        });
    } else if (installateur->enCours()) {
        return;
    }
    // A refused start leaves the current message as it is, so the download is announced only once
    // it has begun.
    if (!installateur->lancer(14)) return;
    noterInstallation(tr("Téléchargement…"));
}

}  // namespace vantorel
