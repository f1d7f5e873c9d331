// The optics tool: its section of the edit page and the lens line, what the
// lens database knows of the photo's lens, looked up off the interface thread
// once per lens request.

#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/hote_outils.h"

#include <QCheckBox>
#include <QLabel>

#include "engine/compute/image_f32.h"
#include "engine/ops/geometry/optics.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

// Builds the optics section and tells, on one line, what the lens database knows of the photo's
// lens. majInfoOptique shows a stored answer when it fits the current lens, otherwise it starts a
// background lookup whose reception stores the answer and calls majInfoOptique again. The
// checkboxes and the flat-field actions reach the page through the same optional links, set by
// relier, which must therefore run before construireSection. Two separate task runners keep a lens
// lookup and a reference-frame fit from replacing each other.
OutilOptique::OutilOptique(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent),
      recherche_(std::make_unique<taches::DerniereTache>(this)),
      ajustement_(std::make_unique<taches::DerniereTache>(this)) {}

// Defaulted here, where taches.h is included, so that the two task runners are deleted with their
// full type known.
OutilOptique::~OutilOptique() = default;

void OutilOptique::modifier() const {
    if (liens_.modifier) liens_.modifier();
}

void OutilOptique::valider(const QString& libelle) const {
    if (liens_.valider) liens_.valider(libelle);
}

// The panel is refilled before the render is asked for. Used when the code, not a widget, has
// changed the settings.
void OutilOptique::synchroniserEtRendre() const {
    if (liens_.synchroniser) liens_.synchroniser();
    if (liens_.rendre) liens_.rendre();
}

void OutilOptique::rafraichir() const {
    if (liens_.rafraichir) liens_.rafraichir();
}

// messageRendu() gives access to the scheduler's own text, which is assigned in place. Without a
// scheduler the message is dropped.
void OutilOptique::messageRendu(const QString& texte) {
    if (rendus() != nullptr) rendus()->messageRendu() = texte;
}

void OutilOptique::construireSection() {
    PanneauEdition* panneauEdition = panneau();
    // Both links are needed to make the section. When one is missing nothing is built, the
    // flat-field dialog included, as it is made at the end of this method.
    if (panneauEdition == nullptr || !liens_.creerLigne || !liens_.ajouterSection) return;
    PanneauEdition& pe = *panneauEdition;
    pe.titreEnCours = tr("Optique");
    pe.ouvrirSection(QStringLiteral("edition-optique"), pe.titreEnCours);
    pe.optique.objectif = new QCheckBox(tr("Corriger d'après le profil objectif"), pe.parentLignes());
    pe.optique.objectif->setToolTip(tr("Corrige l'objectif détecté d'après la base Lensfun, s'il y figure."));
    pe.optique.distorsion = new QCheckBox(tr("Distorsion"), pe.parentLignes());
    pe.optique.vignettageObjectif = new QCheckBox(tr("Vignettage"), pe.parentLignes());
    pe.optique.aberrations = new QCheckBox(tr("Aberrations chromatiques"), pe.parentLignes());
    const LignesOptique& o = pe.optique;
    for (QCheckBox* c : {o.objectif, o.distorsion, o.vignettageObjectif, o.aberrations})
        connect(c, &QCheckBox::toggled, this, [this] {
            // toggled also fires when the code checks a box, unlike clicked, so filling the panel
            // from the settings would otherwise be recorded as an edit.
            if (synchronisation()) return;
            if (session().photo()) modifier();
            valider(tr("Optique"));
        });
    pe.optique.infoOptique = hintLabel(QString(), pe.parentLignes());
    pe.optique.infoOptique->setWordWrap(true);
    auto* legende = new QLabel(tr("Suppression des franges"), pe.parentLignes());
    // The style is given as a function rather than a fixed string, and it reads the theme each
    // time it is called, so the legend can follow a change of theme.
    theme::reappliquerApparence(legende, [] {
        const int t = theme::detail::gTheme;
        const QColor c = t == 0 ? QColor(131, 134, 142) : t == 2 ? QColor(90, 90, 90) : QColor(153, 153, 153);
        return theme::feuilleStyleTexte(QStringLiteral("QLabel"), c, 11, QStringLiteral("margin-top:4px;"));
    });
    SliderRow* force = liens_.creerLigne("defringe.amount");
    force->setToolTip(tr("Désature les franges colorées le long des bords contrastés."));
    SliderRow* teinte = liens_.creerLigne("defringe.hueDeg");
    teinte->setToolTip(tr("Règle la teinte des franges à ôter, 300 pour le pourpre, 120 pour le vert."));
    QList<std::pair<double, QColor>> arrets;
    // Thirteen stops, 30 degrees apart: j = 3 puts hue 90 at 0.25. At j = 12 the modulo turns 360
    // into 0, so the track ends on the red it began with, and the hue stays within the range
    // fromHsl accepts.
    for (int j = 0; j <= 12; ++j) arrets.append({j / 12.0, QColor::fromHsl((360 * j / 12) % 360, 170, 118)});
    teinte->setTrackGradient(arrets);
    // The list fixes the order of the rows, with the legend just above the two fringe sliders it
    // introduces.
    liens_.ajouterSection(QStringLiteral("edition-optique"), pe.titreEnCours,
                          {o.objectif, o.distorsion, o.vignettageObjectif, o.aberrations, o.infoOptique, legende,
                           force, teinte});
    buildLccDialog();
}

// The order of the tests decides the message, from no lens name at all to a lens missing from the
// database. With the database present, the lens known and the body unknown, the line reports the
// crop factor taken from the lens. The second placeholder is the non-breaking space before the
// colon.
QString OutilOptique::libelleInfoOptique(const QString& objectif, const InfoOptique& info) {
    const QString nbsp = theme::kNbsp;
    if (objectif.isEmpty()) return tr("Objectif non détecté");
    // Tested before the database's presence: a correction recorded by the camera was applied, so
    // the later messages saying there is none would be wrong.
    if (info.correctionBoitier)
        return tr("%1. Objectif absent de la base Lensfun%2: correction enregistrée par le boîtier appliquée.")
            .arg(objectif, nbsp);
    if (!info.baseObjectifs) return tr("%1. Base d'objectifs Lensfun absente%2: aucune correction.").arg(objectif, nbsp);
    // With both lens and body known there is nothing to explain, and the name stands alone.
    if (info.objectifConnu && info.boitierConnu) return objectif;
    if (info.objectifConnu)
        return tr("%1. Boîtier absent de la base Lensfun%2: facteur de recadrage pris sur l'objectif, correction "
                  "appliquée.")
            .arg(objectif, nbsp);
    return tr("%1. Objectif absent de la base Lensfun%2: aucune correction.").arg(objectif, nbsp);
}

void OutilOptique::majInfoOptique() {
    PanneauEdition* pe = panneau();
    QLabel* label = pe != nullptr ? pe->optique.infoOptique : nullptr;
    if (label == nullptr) return;
    const engine::LensCorrection& lens = session().params().lens;
    const QString nom = QString::fromStdString(lens.lensModel);
    // No lens name means nothing to look up, so the line is settled without a task.
    if (nom.isEmpty()) {
        label->setText(libelleInfoOptique(nom, {}));
        return;
    }
    // The copy is always marked enabled. The lookup then answers even while the correction is off,
    // and ticking the box does not make the request look new. The session's own settings are not
    // touched.
    engine::LensCorrection requete = lens;
    requete.enabled = true;
    if (infoValide_ && requete_ == requete) {
        label->setText(libelleInfoOptique(nom, info_));
        return;
    }
    // The bare name is shown until the answer comes.
    label->setText(nom);
    // One lookup at a time. If the lens changes meanwhile, the reception calls this method again,
    // finds that the request differs and starts the next one.
    if (rechercheEnCours_) return;
    rechercheEnCours_ = true;
    // Kept to tell, on later calls, whether the stored answer is for the lens now in the settings.
    requete_ = requete;
    ++recherches_;
    recherche_->lancer(
        [requete](const CancelToken&) {
            // Only the report matters, not the pixels, so the real correction is run on a 2 by 2
            // image. The line thus follows the same decisions as the correction itself at almost
            // no cost.
            engine::ImageF32 noir(2, 2);
            const engine::ops::BilanCorrectionOptique b = engine::ops::applyOpticalCorrection(noir, requete, nullptr);
            return InfoOptique{b.base != 0, b.boitierLensfun != 0, b.objectifLensfun != 0, b.embarqueeUtilisee != 0};
        },
        [this](const InfoOptique& info) { recevoirInfoOptique(info); });
}

void OutilOptique::recevoirInfoOptique(const InfoOptique& info) {
    info_ = info;
    infoValide_ = true;
    // Cleared before the call below, which could not start a new lookup otherwise.
    rechercheEnCours_ = false;
    majInfoOptique();
}

// ---- Links to the page

void OutilOptique::relier(const HoteOutils& hote, PanneauEdition& panneau, PagesOutils& pages) {
    // The view is copied as a pointer for two links, the dialog's host and the repaint. When it is
    // null, buildLccDialog makes no dialog and the repaint does nothing.
    QWidget* vue = hote.vue;
    // The panel and the pages are captured by reference and must outlive the links. The correcteur
    // function is copied and called only when spots are added, and pages.invites is read at each
    // call, so a value set there later is seen.
    poserLiens({.panneau = [&panneau] { return &panneau; },
                .creerLigne = [&panneau](const char* id) { return panneau.creerLigneEdition(id); },
                .ajouterSection = [&panneau](const QString& id, const QString& titre,
                                             const QList<QWidget*>& widgets) { panneau.ajouterSection(id, titre, widgets); },
                .synchronisationEnCours = [synchronisation = hote.synchronisation] { return synchronisation(); },
                .modifier = hote.editer,
                .valider = [this](const QString& libelle) { session().commit(libelle); },
                .synchroniser = [&panneau] { panneau.montrerReglages(); },
                .rendre = [this] { demanderRenduReglages(); },
                .ajouterRetouches =
                    [correcteur = hote.correcteur](const std::vector<engine::HealSpot>& spots, const QString& libelle) {
                        correcteur().defauts().ajouterRetouches(spots, libelle);
                    },
                .invites = [&pages] { return pages.invites.get(); },
                .hote = [vue] { return vue; },
                .rafraichir = [vue] {
                    if (vue != nullptr) vue->update();
                }});
}

}  // namespace vantorel

#include "moc_outil_optique.cpp"
