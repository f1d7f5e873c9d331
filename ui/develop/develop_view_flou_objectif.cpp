// The lens-blur section: estimate and install buttons with the state text,
// the blur's sliders, the focus-plane pipette, the correction brush that
// marks areas kept sharp or blurred, and the canvas point they all use.

#include "ui/develop/etat_profondeur.h"
#include "ui/develop/render_scheduler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

#include "ai/estimateur_profondeur.h"
#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "engine/ops/masks/raster_mask_sample.h"
#include "ui/develop/tools/selections_ia/aides_ia.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The lens-blur section keeps three things in step: the session's flouObjectif settings, the
// widgets, and the job and tool state in the shared EtatProfondeur. Handlers write the settings
// and then reach majEtatFlouObjectif, which recomputes the controls from the settings, the depth
// map and the running estimation. Canvas events come in through an event filter, are turned into
// 0..1 picture coordinates, and either pick the focus plane or paint two weight grids that become
// the masks nette and floue. The field outil says who owns the canvas: 0 nobody, 1 the keep-sharp
// brush, 2 the blur brush, 3 the pipette. While synchronisationControles_ is set, control handlers
// that test it ignore changes made by the program.
bool masqueNonVide(const engine::ops::RasterMaskData& m) { return m.width > 0 && m.height > 0 && !m.weights.empty(); }

QPushButton* bouton(const QString& texte, const char* nom, QWidget* parent) {
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(QLatin1String(nom));
    b->setMinimumHeight(22);
    return b;
}

QHBoxLayout* rangee(QWidget* w) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    return l;
}

}  // namespace

// Converts a point of the view to fractions of the picture in the mask frame, and returns {-1, -1}
// when the point is off the picture. Callers test x below 0 to detect that case. With a picture
// 400 wide starting at 100, a converted x of 300 gives 0.5.
QPointF DevelopView::pointNormaliseFlou(const QPointF& pointVue) const {
    const QRect d = afficheMasques();
    QRect r(0, 0, 0, 0);
    r.setCoords(0, 0, -1, -1);
    (void)repereMasquesVersEcran(d, &r);
    const QPointF q = versRepereMasques(pointVue);
    // The rectangle starts with zero width and height, so this also rejects the case where the
    // mapping left it unset, and it protects the divisions below.
    if (r.width() < 1 || r.height() < 1) return {-1, -1};
    auto arrondi = [](double v) {
        // Clamping before the cast matters: converting a double outside the range of int is
        // undefined behaviour in C++.
        const double a = std::round(v);  // halves away from zero
        return int(std::clamp(a, double(INT_MIN), double(INT_MAX)));
    };
    if (!r.contains(QPoint(arrondi(q.x()), arrondi(q.y())))) return {-1, -1};
    // The clamp is needed because the test above used rounded coordinates: a point 0.4 left of the
    // edge rounds onto the picture and would otherwise give a slightly negative fraction, which
    // callers read as a miss.
    return {std::clamp((q.x() - r.left()) / r.width(), 0.0, 1.0), std::clamp((q.y() - r.top()) / r.height(), 0.0, 1.0)};
}

// Creates the controls, stores their pointers in EtatProfondeur for the other methods, and
// connects the estimation watcher, the seconds timer and the canvas event filter. A second call on
// the same view would connect the watcher again, so one finished estimation would be handled
// twice.
QWidget* DevelopView::construireSectionFlouObjectif(QWidget* page) {
    EtatProfondeur& e = etatProfondeur();
    const QString nb = theme::kNbsp;
    auto* section = new QWidget(page);
    section->setObjectName(QStringLiteral("flouObjectifSection"));
    // Remembers whether this section has set the view's cursor, so that a refresh changes the
    // cursor only when a tool starts or ends.
    section->setProperty("flouCurseur", false);
    auto* l = new QVBoxLayout(section);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);

    e.etat = hintLabel(QString(), section);
    e.etat->setObjectName(QStringLiteral("flouObjectifEtat"));
    e.etat->setWordWrap(true);
    e.etat->hide();
    l->addWidget(e.etat);
    e.barre = barrePreparationModeleSous(e.etat, QStringLiteral("flouBarreModele"));

    auto* boutons = new QWidget(section);
    QHBoxLayout* lb = rangee(boutons);
    e.estimer = bouton(tr("Estimer la profondeur"), "flouObjectifEstimer", boutons);
    e.estimer->setToolTip(tr("Calcule localement une carte de profondeur de la photo%1: comptez une seconde.").arg(nb));
    e.arreter = bouton(tr("Annuler"), "flouObjectifArreter", boutons);
    e.arreter->setProperty("arAnnuler", true);
    e.arreter->setToolTip(tr("Interrompt l'estimation en cours sans toucher à la photo."));
    e.installer = bouton(tr("Installer le modèle (92 Mo)"), "flouObjectifInstaller", boutons);
    e.installer->setToolTip(tr("Télécharge une fois le modèle local d'estimation de la profondeur."));
    lb->addWidget(e.estimer);
    lb->addWidget(e.arreter);
    lb->addWidget(e.installer);
    lb->addStretch(1);
    l->addWidget(boutons);
    attacherRondEtat(e.arreter, e.etat);
    connect(e.estimer, &QPushButton::clicked, this, [this] {
        // A click marks the estimation as asked for by hand; the automatic one at the end of
        // majEtatFlouObjectif sets the flag to true instead.
        etatProfondeur().estimationPourFlou = false;
        lancerEstimationProfondeur();
    });
    connect(e.arreter, &QPushButton::clicked, this, [this] { annulerEstimationProfondeur(); });
    connect(e.installer, &QPushButton::clicked, this, [this] { installerModeleProfondeur(); });

    e.actif = new QCheckBox(tr("Appliquer le flou"), section);
    e.actif->setObjectName(QStringLiteral("flouObjectifActif"));
    e.actif->setToolTip(tr("Floute ce qui s'éloigne du plan net%1; le flou suit la carte de profondeur.").arg(nb));
    connect(e.actif, &QCheckBox::toggled, this, [this](bool on) {
        if (synchronisationControles_) return;
        session_.params().flouObjectif.actif = on;
        modifierFlouObjectif(true, tr("Flou d'objectif"));
    });
    l->addWidget(e.actif);

    e.reglages = new QWidget(section);
    auto* lr = new QVBoxLayout(e.reglages);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(6);
    using Setter = void (*)(engine::DevelopParams::FlouObjectif&, double);
    // One row of the slider table. poser writes the slider's value into the settings, and cible is
    // the address of the EtatProfondeur pointer that the loop below fills. Only the focus plane
    // changes scale on the way, from 0..100 on the slider to 0..1 in the settings.
    struct Ligne {
        QString libelle;
        const char* nom;
        double defaut;
        QString aide;
        Setter poser;
        SliderRow** cible;
    } const lignes[] = {
        {tr("Plan net"), "flouObjectifPlan", 50,
         tr("Profondeur gardée nette, du plus proche (0) au plus lointain (100). Par défaut, la profondeur médiane de "
            "la carte."),
         [](engine::DevelopParams::FlouObjectif& f, double v) { f.plan = v / 100.0; }, &e.plan},
        {tr("Profondeur de champ"), "flouObjectifPdc", 10, tr("Largeur de la zone nette autour du plan net."),
         [](engine::DevelopParams::FlouObjectif& f, double v) { f.pdc = v; }, &e.pdc},
        {tr("Intensité du flou"), "flouObjectifIntensite", 50,
         tr("Rayon maximal du flou%1: 100 vaut 3 % du grand côté de l'image.").arg(nb),
         [](engine::DevelopParams::FlouObjectif& f, double v) { f.intensite = v; }, &e.intensite},
        {tr("Progressivité du flou"), "flouObjectifTransition", 50,
         tr("Montée du flou au-delà de la zone nette%1: 0 franche, 100 très progressive.").arg(nb),
         [](engine::DevelopParams::FlouObjectif& f, double v) { f.transition = v; }, &e.transition},
    };
    for (const Ligne& lg : lignes) {
        auto* row = new SliderRow(lg.libelle, 0, 100, lg.defaut, 1, e.reglages);
        row->setObjectName(QLatin1String(lg.nom));
        row->setToolTip(lg.aide);
        // Copied because the table is local to this function while the connection below outlives
        // it.
        const Setter poser = lg.poser;
        // Moving a slider edits the settings and refreshes the render without a commit; the
        // history entry comes from editingFinished, so one drag gives one entry rather than one
        // for each step.
        connect(row, &SliderRow::valueChanged, this, [this, poser](double v) {
            if (synchronisationControles_) return;
            poser(session_.params().flouObjectif, v);
            if (session_.photo() && !synchronisationControles_) {
                onParamsEdited();
                majEtatFlouObjectif();
            }
        });
        connect(row, &SliderRow::editingFinished, this, [this] { modifierFlouObjectif(true, tr("Flou d'objectif")); });
        lr->addWidget(row);
        *lg.cible = row;
    }
    e.pipette = new QPushButton(e.reglages);
    e.pipette->setObjectName(QStringLiteral("flouObjectifPipette"));
    e.pipette->setCheckable(true);
    poserPetitePipette(e.pipette, tr("Pipette du plan net%1: cliquez le sujet à garder net. Échap pour sortir.").arg(nb));
    // Needs e.plan, which the slider loop has just filled, so this call cannot move above that
    // loop.
    e.plan->poserOutilAvantLibelle(e.pipette);
    connect(e.pipette, &QPushButton::toggled, this, [this](bool c) {
        if (synchronisationControles_) return;
        EtatProfondeur& et = etatProfondeur();
        if (c) {
            et.outil = 3;
            setCursor(Qt::CrossCursor);
        } else {
            // The tool is dropped only if it is still the pipette, so unchecking this button
            // cannot cancel a brush chosen in the meantime.
            if (et.outil == 3) et.outil = 0;
            unsetCursor();
        }
        majEtatFlouObjectif();
    });
    lr->addWidget(caseVueProfondeur(e.reglages, "flouVueProfondeur"));
    lr->addWidget(flatCaption(tr("Zone nette au pinceau"), e.reglages));
    auto* pinceaux = new QWidget(e.reglages);
    QHBoxLayout* lp = rangee(pinceaux);
    const QString aideAjouter = tr("Ajouter à la zone nette%1: peignez ce qui doit rester net. Échap pour sortir.").arg(nb);
    const QString aideRetirer = tr("Retirer de la zone nette%1: peignez ce qui doit être flou. Échap pour sortir.").arg(nb);
    e.ajouter = bouton(tr("Ajouter"), "flouObjectifAjouter", pinceaux);
    e.retirer = bouton(tr("Retirer"), "flouObjectifRetirer", pinceaux);
    // The two buttons start hidden and carry the same tool values, 1 and 2, as the combo box
    // below. Unchecking one clears the tool only if that button's tool is still the current one.
    for (auto [b, aide, m] : {std::tuple{e.ajouter, aideAjouter, 1}, std::tuple{e.retirer, aideRetirer, 2}}) {
        b->setCheckable(true);
        b->setToolTip(aide);
        b->setAccessibleName(aide);
        b->hide();
        lp->addWidget(b);
        // A plain copy, since a lambda cannot portably capture a structured binding before C++20.
        const int outil = m;
        connect(b, &QPushButton::toggled, this, [this, outil](bool c) {
            if (synchronisationControles_) return;
            EtatProfondeur& et = etatProfondeur();
            if (c)
                et.outil = outil;
            else if (et.outil == outil)
                et.outil = 0;
            majEtatFlouObjectif();
        });
    }
    e.modePinceau = new QComboBox(pinceaux);
    e.modePinceau->setObjectName(QStringLiteral("flouObjectifModePinceau"));
    e.modePinceau->setPlaceholderText(tr("Choisir le pinceau"));
    e.modePinceau->addItems({tr("Garder net"), tr("Rendre flou")});
    e.modePinceau->setCurrentIndex(-1);
    lp->addWidget(e.modePinceau, 1);
    // activated fires for a user's choice and not for setCurrentIndex, so the refresh can set the
    // index without coming back here. Index 0 becomes tool 1 (keep sharp) and index 1 becomes tool
    // 2 (blur).
    connect(e.modePinceau, &QComboBox::activated, this, [this](int i) {
        etatProfondeur().outil = i + 1;
        majEtatFlouObjectif();
    });
    e.effacer = bouton(tr("Effacer"), "flouObjectifEffacer", pinceaux);
    e.effacer->setToolTip(tr("Effacer la correction au pinceau."));
    e.effacer->setAccessibleName(tr("Effacer la correction"));
    connect(e.effacer, &QPushButton::clicked, this, [this] {
        engine::DevelopParams::FlouObjectif& f = session_.params().flouObjectif;
        // With nothing painted there is nothing to erase, and returning here avoids an empty
        // history entry.
        if (!masqueNonVide(f.nette) && !masqueNonVide(f.floue)) return;
        f.nette = {};
        f.floue = {};
        modifierFlouObjectif(true, tr("Flou d'objectif · correction effacée"));
    });
    lp->addWidget(e.effacer);
    lp->addStretch(1);
    lr->addWidget(pinceaux);
    e.pinceau = new SliderRow(tr("Taille du pinceau"), 1, 100, 20, 1, e.reglages);
    e.pinceau->setObjectName(QStringLiteral("flouObjectifPinceau"));
    lr->addWidget(e.pinceau);
    l->addWidget(e.reglages);

    e.limites = hintLabel(tr("Profondeur estimée, relative%1: cheveux fins, verre, reflets et ciel uniforme peuvent être "
                             "mal placés. Corrigez la zone nette au pinceau.")
                              .arg(nb),
                          section);
    e.limites->setObjectName(QStringLiteral("flouObjectifLimites"));
    e.limites->setWordWrap(true);
    l->addWidget(e.limites);

    connect(&e.surveillant, &QFutureWatcher<ProfondeurResult>::finished, this, [this] { onProfondeurPrete(); });
    // Created stopped. While it runs, each tick adds a second to the count shown in the waiting
    // text and refreshes the section, which also lets the progress bar appear.
    e.minuterie = new QTimer(this);
    e.minuterie->setInterval(1000);
    connect(e.minuterie, &QTimer::timeout, this, [this] {
        ++etatProfondeur().secondes;
        majEtatFlouObjectif();
    });
    installEventFilter(new FiltreFlouObjectif(this, [this](QEvent* ev) { return filtrerEvenementFlouObjectif(ev); }));
    // Set once the controls exist: majEtatFlouObjectif returns at once while this is null, so an
    // earlier refresh cannot touch pointers that are not filled yet. The first refresh follows
    // immediately.
    e.section = section;
    majEtatFlouObjectif();
    return section;
}

// The common way out for a settings change that the caller has already written to the session. It
// schedules the render, adds a history entry if commit is true, then refreshes the section. It
// does nothing without a photo or while the controls are being synchronised.
void DevelopView::modifierFlouObjectif(bool commit, const QString& label) {
    if (synchronisationControles_ || !session_.photo()) return;
    onParamsEdited();
    if (commit) onParamsCommitted(label);
    majEtatFlouObjectif();
}

// Recomputes the whole section from the current state, so it can be called at any time and any
// number of times; the timer calls it on each tick. It gathers the facts first, then drops a tool
// that can no longer work, updates the controls, chooses the state text, and last decides whether
// an outdated map must be estimated again.
void DevelopView::majEtatFlouObjectif() {
    EtatProfondeur& e = etatProfondeur();
    if (!e.section) return;
    const engine::DevelopParams::FlouObjectif& f = session_.params().flouObjectif;
    const bool photo = session_.photo().has_value();
    const bool enCours = e.surveillant.isRunning();
    const bool modele = ai::ModelStore(racineMagasinProfondeur()).present(14);
    const bool installe = e.installateur && e.installateur->enCours();
    const bool cheminVide = f.carte.empty();
    const std::shared_ptr<const resources::CatalogResources> liees = ressourcesLiees();
    // A map protected by the linked catalogue resources is not reported as outdated even if its
    // path differs from the expected one, and the install button stays hidden for it.
    const bool protege = liees && photo && liees->protectsDepth(f.carte, session_.photo()->id);
    const QString attendu = cheminCarteFlouAttendu();
    // The map is outdated when its stored path differs from the one expected for the photo as it
    // is now. An empty expected path means the comparison cannot be made, and the map is then not
    // called outdated.
    const bool perimee = !cheminVide && !protege && !attendu.isEmpty() && QString::fromStdString(f.carte) != attendu;
    const std::shared_ptr<const engine::ops::CarteFlou> carte = cheminVide ? nullptr : chargerCarteProfondeurUi(f.carte);
    // Settings that hold no fingerprint accept whatever map loads from the path; otherwise the two
    // fingerprints must match. Without a loaded map, both this value and the next are false, so a
    // missing map is told apart from a replaced one.
    const bool empreinteAcceptee = carte && (f.empreinteCarte.empty() || f.empreinteCarte == carte->empreinte);
    const bool empreinteDiffere = carte && !f.empreinteCarte.empty() && f.empreinteCarte != carte->empreinte;
    const bool utilisable = empreinteAcceptee && !perimee;
    const int phase = e.phase ? e.phase->load(std::memory_order_acquire) : 0;

    {
        // Without the blocker, setChecked would emit toggled and commit a change the user never
        // made.
        const QSignalBlocker b(e.actif);
        e.actif->setChecked(f.actif);
    }
    // The tool goes first, so that no tool button stays checked without a tool.
    if (e.outil != 0 && !(f.actif && utilisable)) e.outil = 0;
    {
        // The previous value is saved and put back, rather than set to false, because this refresh
        // may run inside another synchronisation that still needs the guard.
        const bool avant = synchronisationControles_;
        synchronisationControles_ = true;
        // A negative plan means that none has been chosen: the slider then shows the map's median
        // depth, or 50 without a map. A median of 0.42 shows as 42, while the setting itself is
        // not written here.
        e.plan->setValue(f.plan >= 0 ? f.plan * 100.0 : (carte ? double(carte->mediane) * 100.0 : 50.0));
        e.pdc->setValue(f.pdc);
        e.intensite->setValue(f.intensite);
        e.transition->setValue(f.transition);
        e.modePinceau->setCurrentIndex(e.outil == 1 ? 0 : e.outil == 2 ? 1 : -1);
        // The three buttons follow outil, so at most one is checked. Their signals are blocked
        // because the toggled handlers would change the tool again.
        for (auto [b, m] : {std::pair{e.pipette, 3}, std::pair{e.ajouter, 1}, std::pair{e.retirer, 2}}) {
            const QSignalBlocker bl(b);
            b->setChecked(e.outil == m);
        }
        synchronisationControles_ = avant;
    }
    // The check box stays usable while the blur is on even if the map is not, so that the user can
    // still switch the blur off.
    e.actif->setEnabled(photo && !enCours && (utilisable || f.actif));
    e.reglages->setEnabled(photo && !enCours && f.actif && utilisable);
    e.effacer->setEnabled(masqueNonVide(f.nette) || masqueNonVide(f.floue));
    e.estimer->setVisible(modele && !enCours);
    e.estimer->setEnabled(photo);
    e.estimer->setText(cheminVide ? tr("Estimer la profondeur") : tr("Estimer de nouveau"));
    e.arreter->setVisible(enCours);
    e.installer->setVisible(!protege && !modele && !enCours);
    e.installer->setEnabled(!installe);
    e.installer->setText(installe ? tr("Installation en cours…")
                                  : ModelInstaller::libelleInstallation(e.installateur, tr("Installer le modèle (92 Mo)")));
    e.installer->setToolTip(ModelInstaller::aideInstallation(
        e.installateur, tr("Télécharge une fois le modèle local d'estimation de la profondeur.")));
    if (!installe) ModelInstaller::retenirSiNonInstallable(ai::kModeleProfondeur, e.installer);
    e.limites->setVisible(f.actif);
    // The cursor is touched only on a change of state; calling unsetCursor on every refresh would
    // wipe a cursor set by another tool.
    const bool curseur = e.section->property("flouCurseur").toBool();
    if (e.outil != 0 && !curseur) {
        setCursor(Qt::CrossCursor);
        e.section->setProperty("flouCurseur", true);
    } else if (e.outil == 0 && curseur) {
        unsetCursor();
        e.section->setProperty("flouCurseur", false);
    }
    // Waiting for the first full second keeps the bar from flashing during a short wait.
    if (e.barre) e.barre->setVisible(enCours && phase == 10 && e.secondes > 0);

    // Kept in a variable because the text finally chosen is compared with it below, to decide
    // whether the label gets the installation service's treatment.
    const QString texteAbsent = QCoreApplication::translate(
        "AideModelesIA",
        "Le modèle d'estimation de la profondeur n'est pas installé. Installez-le depuis la section Flou d'objectif, une "
        "fois (92 Mo).");
    const QString nb = theme::kNbsp;
    QString texte;
    // The order of these branches is their priority: a running job comes first, then a message for
    // this photo, then what is wrong with the map. It also protects the last branch, which reads
    // carte without a test: a null map has already been caught by the missing-map branches or by
    // the empty path.
    if (enCours) {
        QString etape;
        if (phase == 1 || phase == 11)
            etape = tr("Préparation de l'image");
        else if (phase == 2)
            etape = tr("Estimation de la profondeur");
        else if (phase == 3)
            etape = tr("Lecture de la carte");
        else if (phase == 12)
            etape = tr("Enregistrement de la carte");
        texte = texteAttenteModele(phase == 10, etape, tr("Estimation en cours"), e.secondes);
    } else if (!e.message.isEmpty() && e.generationMessage == session_.photoGen()) {
        // The message counts only for the photo generation it was recorded for, so it disappears
        // when another photo is opened.
        texte = e.message;
    } else if (perimee) {
        texte = tr("La photo a changé depuis l'estimation%1: la carte n'est plus valable. Le flou ne s'applique pas tant "
                   "qu'elle n'est pas recalculée.")
                    .arg(nb);
    } else if (!carte && protege) {
        texte = tr("La carte archivée attend une préparation valide. Aucune estimation automatique.");
    } else if (!carte && !cheminVide) {
        texte = tr("Carte de profondeur introuvable%1: estimez-la de nouveau. Le flou ne s'applique pas.").arg(nb);
    } else if (empreinteDiffere) {
        texte = tr("La carte de profondeur a été remplacée%1: estimez-la de nouveau. Le flou ne s'applique pas.").arg(nb);
    } else if (!modele && !installe && !utilisable) {
        texte = texteAbsent;
    } else if (!photo) {
        texte = tr("Ouvrez une photo pour estimer sa profondeur.");
    } else if (cheminVide) {
        texte = tr("Aucune carte de profondeur pour cette photo. Le flou ne s'applique pas.");
    } else {
        texte = tr("Carte de profondeur prête (%1 × %2).").arg(carte->largeur).arg(carte->hauteur);
    }
    // Set while the estimation is being cancelled, until its result.
    const bool annulation = enCours && e.arret && e.arret->demande();
    // Replaces the step text chosen above, since the job still counts as running until its result
    // arrives.
    if (annulation) texte = tr("Annulation en cours…");
    e.etat->setText(texte);
    e.etat->setToolTip(texte);
    e.etat->setVisible(enCours || cheminVide || !carte || perimee || empreinteDiffere);
    if (!modele && !installe && !enCours && texte == texteAbsent)
        ServiceInstallation::instance()->habiller(14, e.etat, e.installer, [this] { majEtatFlouObjectif(); });

    // Starts a new estimation by itself when the blur is on but its map is outdated. This needs
    // the model and a photo without linked catalogue resources, and happens once per photo
    // generation, so a failed attempt does not loop.
    if (!liees && perimee && !enCours && f.actif && modele && photo && e.generationReestimation != session_.photoGen()) {
        if (!rendus_->base()) {
            // The photo's base image is not ready yet, so the same conditions are checked afresh a
            // quarter of a second later.
            QTimer::singleShot(250, this, [this] { majEtatFlouObjectif(); });
        } else {
            // Recorded before the call is queued, so that another refresh in between does not
            // queue a second estimation. The zero delay lets this refresh finish before the job
            // starts.
            e.generationReestimation = session_.photoGen();
            QTimer::singleShot(0, this, [this] {
                etatProfondeur().estimationPourFlou = true;
                lancerEstimationProfondeur();
            });
        }
    }
    majEtatProfondeurCreative();
}

// Sets the focus plane to the depth found under a point given in 0..1 picture coordinates, then
// commits. Settings without a map path get one first. If the map cannot be read, the plane stays
// as it was and no refresh happens here.
void DevelopView::choisirPlanNetFlou(const QPointF& point) {
    engine::DevelopParams::FlouObjectif& f = session_.params().flouObjectif;
    if (f.carte.empty()) poserCarteProfondeur(&f.carte, &f.empreinteCarte);
    const std::shared_ptr<const engine::ops::CarteFlou> carte = chargerCarteProfondeurUi(f.carte);
    // The number of depths must equal width times height, otherwise the index below could run past
    // the end. Each side is widened to size_t first, so the product cannot overflow an int.
    if (!carte || carte->largeur < 1 || carte->hauteur < 1 ||
        carte->profondeurs.size() != std::size_t(carte->largeur) * std::size_t(carte->hauteur))
        return;
    // A coordinate of exactly 1.0 would land one cell too far: on a map 400 wide it gives 400,
    // brought back to 399.
    const int c = std::clamp(int(point.x() * carte->largeur), 0, carte->largeur - 1);
    const int r = std::clamp(int(point.y() * carte->hauteur), 0, carte->hauteur - 1);
    f.plan = carte->profondeurs[std::size_t(r) * std::size_t(carte->largeur) + std::size_t(c)];
    modifierFlouObjectif(true, tr("Flou d'objectif · plan net"));
}

// Returns true for an event that the current tool has used and false to leave it to the rest of
// the view. Without a tool or a photo, everything passes through.
bool DevelopView::filtrerEvenementFlouObjectif(QEvent* event) {
    EtatProfondeur& e = etatProfondeur();
    if (e.outil == 0 || !session_.photo()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() != Qt::LeftButton) return false;
        const QPointF p = pointNormaliseFlou(m->position());
        if (p.x() < 0) return false;
        if (e.outil == 3) {
            // The pipette serves once. The tool is cleared before the pick, so the refresh that
            // follows already shows the button released; the explicit refresh afterwards covers a
            // pick that returned early for lack of a map.
            e.outil = 0;
            choisirPlanNetFlou(p);
            majEtatFlouObjectif();
        } else {
            peindreCorrectionFlou(p, true);
        }
        return true;
    }
    case QEvent::MouseMove: {
        if (!e.traitEnCours) return false;
        const QPointF p = pointNormaliseFlou(static_cast<QMouseEvent*>(event)->position());
        // Leaving the picture in mid-stroke paints nothing, but the stroke stays open and resumes
        // when the pointer comes back.
        if (p.x() >= 0) peindreCorrectionFlou(p, false);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!e.traitEnCours) return false;
        terminerTraitFlou();
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        // Escape keeps what has been painted: the open stroke is committed first, then the tool is
        // put away. Without a stroke this call does nothing.
        terminerTraitFlou();
        e.outil = 0;
        majEtatFlouObjectif();
        return true;
    default:
        return false;
    }
}

// Paints one round dab. The first dab of a stroke also sizes the two working grids and fills them
// from the saved masks, so a new stroke adds to earlier ones. Both masks are rebuilt after each
// dab so the render follows the brush, and the commit waits for terminerTraitFlou.
void DevelopView::peindreCorrectionFlou(const QPointF& point, bool debut) {
    EtatProfondeur& e = etatProfondeur();
    engine::DevelopParams::FlouObjectif& f = session_.params().flouObjectif;
    if (debut) {
        const std::shared_ptr<const engine::ops::CarteFlou> carte = chargerCarteProfondeurUi(f.carte);
        // The grid takes the depth map's size when there is one. Otherwise its long side is 512
        // cells in the proportions of the displayed picture: 6000 by 4000 gives 512 by 341.
        if (carte && carte->largeur > 0 && carte->hauteur > 0) {
            e.grilleL = carte->largeur;
            e.grilleH = carte->hauteur;
        } else {
            const QImage& img = imageAffichee();
            const double w = img.isNull() ? 3 : img.width(), h = img.isNull() ? 2 : img.height();
            const double grand = std::max(w, h);
            e.grilleL = std::max(2, int(std::round(512.0 * w / grand)));
            e.grilleH = std::max(2, int(std::round(512.0 * h / grand)));
        }
        const std::size_t n = std::size_t(e.grilleL) * std::size_t(e.grilleH);
        e.poidsNette.assign(n, 0.f);
        e.poidsFloue.assign(n, 0.f);
        const bool nette = masqueNonVide(f.nette), floue = masqueNonVide(f.floue);
        // The saved masks may have another size than the grid, so they are sampled at the centre
        // of each cell, hence the added half. In a grid 4 cells wide, the first centre is at
        // 0.125.
        for (int r = 0; r < e.grilleH && (nette || floue); ++r)
            for (int c = 0; c < e.grilleL; ++c) {
                const float x = (float(c) + 0.5f) / float(e.grilleL), y = (float(r) + 0.5f) / float(e.grilleH);
                const std::size_t i = std::size_t(r) * std::size_t(e.grilleL) + std::size_t(c);
                if (nette) e.poidsNette[i] = engine::ops::sampleRasterMask(f.nette, x, y);
                if (floue) e.poidsFloue[i] = engine::ops::sampleRasterMask(f.floue, x, y);
            }
        e.traitEnCours = true;
    }
    if (!e.traitEnCours || e.grilleL <= 0) return;
    const int W = e.grilleL, H = e.grilleH;
    const double s = e.pinceau ? e.pinceau->value() : 20.0;
    // The slider is a percentage of a largest radius worth 15 % of the grid's long side: 20 on a
    // grid of 512 gives 15.36 cells. The minimum of one cell keeps a small brush from painting
    // nothing.
    const double R = std::max(s / 100.0 * 0.15 * std::max(W, H), 1.0);
    // Cell c has its centre at c + 0.5, so half a cell is taken off to measure distances between
    // centres. The middle of a grid 512 wide becomes 255.5, halfway between cells 255 and 256.
    const double cx = point.x() * W - 0.5, cy = point.y() * H - 0.5;
    const int r0 = std::max(0, int(cy - R)), r1 = std::min(H - 1, int(cy + R));
    const int c0 = std::max(0, int(cx - R)), c1 = std::min(W - 1, int(cx + R));
    // The brush raises one grid and lowers the other, so painting an area sharp also removes the
    // blur correction there, and the reverse.
    std::vector<float>& plus = e.outil == 2 ? e.poidsFloue : e.poidsNette;
    std::vector<float>& moins = e.outil == 2 ? e.poidsNette : e.poidsFloue;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const double d = std::hypot(c - cx, r - cy) / R;
            if (d >= 1) continue;
            // Full strength up to 60 % of the radius, then a straight fall to zero at the edge: a
            // distance of 0.8 gives 0.5.
            const float w = d <= 0.6 ? 1.f : float(1.0 - (d - 0.6) / 0.4);
            const std::size_t i = std::size_t(r) * std::size_t(W) + std::size_t(c);
            // The maximum is used instead of a sum, so overlapping dabs do not harden the soft
            // edge of the stroke. The opposite grid is multiplied down: 0.8 under a weight of 0.5
            // becomes 0.4, and a full weight clears it.
            plus[i] = std::max(plus[i], w);
            moins[i] *= 1.f - w;
        }
    // A grid with no positive weight becomes an empty mask rather than a mask of zeros, which is
    // how masqueNonVide and the erase button recognise that nothing is painted.
    auto masque = [W, H](const std::vector<float>& poids) {
        const bool vide = poids.empty() || *std::max_element(poids.begin(), poids.end()) <= 0.f;
        return vide ? engine::ops::RasterMaskData{} : engine::ops::rasterMaskFromWeights(poids.data(), W, H, 0);
    };
    f.nette = masque(e.poidsNette);
    f.floue = masque(e.poidsFloue);
    if (!synchronisationControles_ && session_.photo()) onParamsEdited();
}

// Closes the stroke and commits it as a single history entry. It does nothing when no stroke is
// open, so callers need not check.
void DevelopView::terminerTraitFlou() {
    EtatProfondeur& e = etatProfondeur();
    if (!e.traitEnCours) return;
    e.traitEnCours = false;
    modifierFlouObjectif(true, tr("Flou d'objectif · zone nette au pinceau"));
}

}  // namespace vantorel
