// The depth tool's lens-blur section: estimate and install buttons with the
// state text, the blur's sliders, the focus-plane pipette and the correction
// brush that marks areas kept sharp or blurred.

#include "ui/develop/tools/profondeur/outil_profondeur.h"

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
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// A mask without dimensions or without weights counts as no correction at all.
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

// Builds the whole section, then makes its first state update. The order matters: `reglages` must
// exist before the slider and brush builders, which use it as parent, and `section` is set only
// once the widgets that majEtatFlouObjectif touches are made.
QWidget* OutilProfondeur::construireSectionFlouObjectif(QWidget* page) {
    const QString nb = theme::kNbsp;
    auto* sectionFlou = new QWidget(page);
    sectionFlou->setObjectName(QStringLiteral("flouObjectifSection"));
    // Remembers whether majEtatFlouObjectif has put the cross cursor on the host, so that it takes
    // away only a cursor it set.
    sectionFlou->setProperty("flouCurseur", false);
    auto* l = new QVBoxLayout(sectionFlou);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);

    construireBoutonsFlou(sectionFlou, l);

    actif = new QCheckBox(tr("Appliquer le flou"), sectionFlou);
    actif->setObjectName(QStringLiteral("flouObjectifActif"));
    actif->setToolTip(tr("Floute ce qui s'éloigne du plan net%1; le flou suit la carte de profondeur.").arg(nb));
    connect(actif, &QCheckBox::toggled, this, [this](bool on) {
        // A change made by the code during a synchronisation must not become an edit or a history
        // step.
        if (synchro()) return;
        session().params().flouObjectif.actif = on;
        modifierFlouObjectif(true, tr("Flou d'objectif"));
    });
    l->addWidget(actif);

    reglages = new QWidget(sectionFlou);
    auto* lr = new QVBoxLayout(reglages);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(6);
    construireCurseursFlou(lr);
    lr->addWidget(caseVueProfondeur(reglages, "flouVueProfondeur"));
    construirePinceauxFlou(lr);
    l->addWidget(reglages);

    limites = hintLabel(tr("Profondeur estimée, relative%1: cheveux fins, verre, reflets et ciel uniforme peuvent être "
                             "mal placés. Corrigez la zone nette au pinceau.")
                              .arg(nb),
                          sectionFlou);
    limites->setObjectName(QStringLiteral("flouObjectifLimites"));
    limites->setWordWrap(true);
    l->addWidget(limites);

    // Ticks once a second to advance the elapsed time shown in the status line. It is only set up
    // here, not started.
    minuterie = new QTimer(this);
    minuterie->setInterval(1000);
    connect(minuterie, &QTimer::timeout, this, [this] {
        ++secondes;
        majEtatFlouObjectif();
    });
    // The tools work on the host's mouse and key events; the filter passes them on and uses the
    // returned bool to say whether the event was taken.
    liens_.hote->installEventFilter(
        new FiltreFlouObjectif(liens_.hote, [this](QEvent* ev) { return filtrerEvenementFlouObjectif(ev); }));
    // Until this is set, majEtatFlouObjectif returns at once, so a signal sent during the
    // construction cannot reach widgets that do not exist yet.
    section = sectionFlou;
    majEtatFlouObjectif();
    return sectionFlou;
}

// The state line, its model bar and the estimate, cancel and install buttons.
void OutilProfondeur::construireBoutonsFlou(QWidget* sectionFlou, QVBoxLayout* l) {
    const QString nb = theme::kNbsp;
    etat = hintLabel(QString(), sectionFlou);
    etat->setObjectName(QStringLiteral("flouObjectifEtat"));
    etat->setWordWrap(true);
    // Hidden until majEtatFlouObjectif finds something to say.
    etat->hide();
    l->addWidget(etat);
    barre = barrePreparationModeleSous(etat, QStringLiteral("flouBarreModele"));

    auto* boutons = new QWidget(sectionFlou);
    QHBoxLayout* lb = rangee(boutons);
    estimer = bouton(tr("Estimer la profondeur"), "flouObjectifEstimer", boutons);
    estimer->setToolTip(tr("Calcule localement une carte de profondeur de la photo%1: comptez une seconde.").arg(nb));
    arreter = bouton(tr("Annuler"), "flouObjectifArreter", boutons);
    arreter->setProperty("arAnnuler", true);
    arreter->setToolTip(tr("Interrompt l'estimation en cours sans toucher à la photo."));
    installer = bouton(tr("Installer le modèle (92 Mo)"), "flouObjectifInstaller", boutons);
    installer->setToolTip(tr("Télécharge une fois le modèle local d'estimation de la profondeur."));
    lb->addWidget(estimer);
    lb->addWidget(arreter);
    lb->addWidget(installer);
    lb->addStretch(1);
    l->addWidget(boutons);
    attacherRondEtat(arreter, etat);
    connect(estimer, &QPushButton::clicked, this, [this] {
        // Marks an estimate the user asked for. The automatic one started from majEtatFlouObjectif
        // sets this flag to true instead.
        estimationPourFlou = false;
        lancerEstimationProfondeur();
    });
    connect(arreter, &QPushButton::clicked, this, [this] { annulerEstimationProfondeur(); });
    connect(installer, &QPushButton::clicked, this, [this] { installerModeleProfondeur(); });
}

// The plane, depth of field, strength and transition sliders and the
// focus-plane pipette.
void OutilProfondeur::construireCurseursFlou(QVBoxLayout* lr) {
    const QString nb = theme::kNbsp;
    using Setter = void (*)(engine::DevelopParams::FlouObjectif&, double);
    // One entry per slider: `poser` writes the slider's value into the parameters and `cible` is
    // the address of the member that receives the new row. All sliders run from 0 to 100, but the
    // plane is stored as 0 to 1, so 35 on its slider is saved as 0.35.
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
         [](engine::DevelopParams::FlouObjectif& f, double v) { f.plan = v / 100.0; }, &plan},
        {tr("Profondeur de champ"), "flouObjectifPdc", 10, tr("Largeur de la zone nette autour du plan net."),
         [](engine::DevelopParams::FlouObjectif& f, double v) { f.pdc = v; }, &pdc},
        {tr("Intensité du flou"), "flouObjectifIntensite", 50,
         tr("Rayon maximal du flou%1: 100 vaut 3 % du grand côté de l'image.").arg(nb),
         [](engine::DevelopParams::FlouObjectif& f, double v) { f.intensite = v; }, &intensite},
        {tr("Progressivité du flou"), "flouObjectifTransition", 50,
         tr("Montée du flou au-delà de la zone nette%1: 0 franche, 100 très progressive.").arg(nb),
         [](engine::DevelopParams::FlouObjectif& f, double v) { f.transition = v; }, &transition},
    };
    for (const Ligne& lg : lignes) {
        auto* row = new SliderRow(lg.libelle, 0, 100, lg.defaut, 1, reglages);
        row->setObjectName(QLatin1String(lg.nom));
        row->setToolTip(lg.aide);
        // Copied out because the table is local to this method, while the lambda lives as long as
        // the row. Keeping a reference to lg would leave it dangling.
        const Setter poser = lg.poser;
        // While the slider moves, the edit is shown without a history step. The step comes from
        // editingFinished below, so one drag gives one entry rather than one per value.
        connect(row, &SliderRow::valueChanged, this, [this, poser](double v) {
            if (synchro()) return;
            poser(session().params().flouObjectif, v);
            if (session().photo() && !synchro()) {
                editer();
                majEtatFlouObjectif();
            }
        });
        connect(row, &SliderRow::editingFinished, this, [this] { modifierFlouObjectif(true, tr("Flou d'objectif")); });
        lr->addWidget(row);
        *lg.cible = row;
    }
    pipette = new QPushButton(reglages);
    pipette->setObjectName(QStringLiteral("flouObjectifPipette"));
    pipette->setCheckable(true);
    poserPetitePipette(pipette, tr("Pipette du plan net%1: cliquez le sujet à garder net. Échap pour sortir.").arg(nb));
    // `plan` has been filled by the loop above, so the pipette can only be placed after it.
    plan->poserOutilAvantLibelle(pipette);
    connect(pipette, &QPushButton::toggled, this, [this](bool c) {
        if (synchro()) return;
        // Tool 3 is the focus-plane pipette; 1 and 2 are the keep-sharp and blur brushes, and 0 is
        // none.
        if (c) {
            outil = 3;
            liens_.hote->setCursor(Qt::CrossCursor);
        } else {
            // Cleared only if the pipette is still the current tool, so that unchecking it does
            // not drop a brush chosen in the meantime.
            if (outil == 3) outil = 0;
            liens_.hote->unsetCursor();
        }
        majEtatFlouObjectif();
    });
}

// The correction brush: its caption, add and remove tools, mode, erase and size.
void OutilProfondeur::construirePinceauxFlou(QVBoxLayout* lr) {
    const QString nb = theme::kNbsp;
    lr->addWidget(flatCaption(tr("Zone nette au pinceau"), reglages));
    auto* pinceaux = new QWidget(reglages);
    QHBoxLayout* lp = rangee(pinceaux);
    const QString aideAjouter = tr("Ajouter à la zone nette%1: peignez ce qui doit rester net. Échap pour sortir.").arg(nb);
    const QString aideRetirer = tr("Retirer de la zone nette%1: peignez ce qui doit être flou. Échap pour sortir.").arg(nb);
    ajouter = bouton(tr("Ajouter"), "flouObjectifAjouter", pinceaux);
    retirer = bouton(tr("Retirer"), "flouObjectifRetirer", pinceaux);
    // Both buttons share one handler that differs only by its tool number. They start hidden; the
    // mode combo below sets the same `outil`.
    for (auto [b, aide, m] : {std::tuple{ajouter, aideAjouter, 1}, std::tuple{retirer, aideRetirer, 2}}) {
        b->setCheckable(true);
        b->setToolTip(aide);
        b->setAccessibleName(aide);
        b->hide();
        lp->addWidget(b);
        // A plain copy, because a lambda cannot capture a structured binding before C++20.
        const int mode = m;
        connect(b, &QPushButton::toggled, this, [this, mode](bool c) {
            if (synchro()) return;
            // Checking a button takes the tool over. Unchecking releases it only if this button
            // still holds it, and the state update then aligns the other buttons.
            if (c)
                outil = mode;
            else if (outil == mode)
                outil = 0;
            majEtatFlouObjectif();
        });
    }
    modePinceau = new QComboBox(pinceaux);
    modePinceau->setObjectName(QStringLiteral("flouObjectifModePinceau"));
    modePinceau->setPlaceholderText(tr("Choisir le pinceau"));
    modePinceau->addItems({tr("Garder net"), tr("Rendre flou")});
    // No entry is selected while no brush is active, so the placeholder text shows.
    modePinceau->setCurrentIndex(-1);
    lp->addWidget(modePinceau, 1);
    connect(modePinceau, &QComboBox::activated, this, [this](int i) {
        // Entry 0 is tool 1, keep sharp, and entry 1 is tool 2, blur. The state update uses the
        // reverse mapping, so the order of the entries must not change alone.
        outil = i + 1;
        majEtatFlouObjectif();
    });
    effacer = bouton(tr("Effacer"), "flouObjectifEffacer", pinceaux);
    effacer->setToolTip(tr("Effacer la correction au pinceau."));
    effacer->setAccessibleName(tr("Effacer la correction"));
    connect(effacer, &QPushButton::clicked, this, [this] {
        engine::DevelopParams::FlouObjectif& f = session().params().flouObjectif;
        // With nothing painted, the click adds no empty step to the history.
        if (!masqueNonVide(f.nette) && !masqueNonVide(f.floue)) return;
        f.nette = {};
        f.floue = {};
        modifierFlouObjectif(true, tr("Flou d'objectif · correction effacée"));
    });
    lp->addWidget(effacer);
    lp->addStretch(1);
    lr->addWidget(pinceaux);
    pinceau = new SliderRow(tr("Taille du pinceau"), 1, 100, 20, 1, reglages);
    pinceau->setObjectName(QStringLiteral("flouObjectifPinceau"));
    lr->addWidget(pinceau);
}

// The common end of the section's edits: the parameters are already written when it is called. It
// notifies the edit, then validates a named history step if `commit` is set, then refreshes the
// section. It does nothing during a synchronisation or without a photo.
void OutilProfondeur::modifierFlouObjectif(bool commit, const QString& label) {
    if (synchro() || !session().photo()) return;
    editer();
    if (commit && liens_.valider) liens_.valider(label);
    majEtatFlouObjectif();
}

// Works out the section's whole display from the parameters, the depth map, the model and any
// running estimate. It is called after nearly each change, so it must not trigger edits itself:
// the widgets it sets are covered by signal blockers or by the synchronisation flag.
void OutilProfondeur::majEtatFlouObjectif() {
    if (!section) return;
    const engine::DevelopParams::FlouObjectif& f = session().params().flouObjectif;
    const bool photo = session().photo().has_value();
    const bool enCours = estimationLancee;
    const bool modele = ai::ModelStore(racineMagasinProfondeur()).present(14);
    const bool installe = installateur && installateur->enCours();
    const bool cheminVide = f.carte.empty();
    const std::shared_ptr<const resources::CatalogResources> ressources = liees();
    const bool protege = ressources && photo && ressources->protectsDepth(f.carte, session().photo()->id);
    const QString attendu = cheminCarteFlouAttendu();
    // A map is stale when its path is not the one expected for the current photo. An empty
    // expected path proves nothing, and a map protected by the catalogue's resources is not judged
    // this way.
    const bool perimee = !cheminVide && !protege && !attendu.isEmpty() && QString::fromStdString(f.carte) != attendu;
    const std::shared_ptr<const engine::ops::CarteFlou> carte = cheminVide ? nullptr : chargerCarteProfondeurUi(f.carte);
    // A map with no recorded fingerprint is accepted as it is. With one recorded, the loaded file
    // must match it, or the map has been replaced since.
    const bool empreinteAcceptee = carte && (f.empreinteCarte.empty() || f.empreinteCarte == carte->empreinte);
    const bool empreinteDiffere = carte && !f.empreinteCarte.empty() && f.empreinteCarte != carte->empreinte;
    const bool utilisable = empreinteAcceptee && !perimee;
    // No phase object counts as step 0.
    const int etapeEnCours = phase ? phase->load(std::memory_order_acquire) : 0;

    {
        // Without the blocker, setChecked would emit toggled, whose handler records an edit and
        // calls this method again.
        const QSignalBlocker b(actif);
        actif->setChecked(f.actif);
    }
    // The tool goes first, so that no tool button stays checked without a tool.
    if (outil != 0 && !(f.actif && utilisable)) outil = 0;
    {
        // synchro() gives a reference to the shared flag. It is raised around the setters so that
        // the slider handlers ignore them, and its earlier value is restored because this method
        // can run inside a wider synchronisation.
        bool& synchronisation = synchro();
        const bool avant = synchronisation;
        synchronisation = true;
        // A negative plane means none has been chosen: the slider then shows the map's median
        // depth, for example 42 for 0.42, or 50 without a map. The parameter itself stays unset.
        plan->setValue(f.plan >= 0 ? f.plan * 100.0 : (carte ? double(carte->mediane) * 100.0 : 50.0));
        pdc->setValue(f.pdc);
        intensite->setValue(f.intensite);
        transition->setValue(f.transition);
        modePinceau->setCurrentIndex(outil == 1 ? 0 : outil == 2 ? 1 : -1);
        for (auto [b, m] : {std::pair{pipette, 3}, std::pair{ajouter, 1}, std::pair{retirer, 2}}) {
            // These buttons change `outil` when toggled, so they are checked silently from the
            // tool that is current.
            const QSignalBlocker bl(b);
            b->setChecked(outil == m);
        }
        synchronisation = avant;
    }
    // The box stays available while the blur is on, even if the map is no longer usable, so that
    // the user can still turn it off.
    actif->setEnabled(photo && !enCours && (utilisable || f.actif));
    reglages->setEnabled(photo && !enCours && f.actif && utilisable);
    effacer->setEnabled(masqueNonVide(f.nette) || masqueNonVide(f.floue));
    estimer->setVisible(modele && !enCours);
    estimer->setEnabled(photo);
    estimer->setText(cheminVide ? tr("Estimer la profondeur") : tr("Estimer de nouveau"));
    arreter->setVisible(enCours);
    installer->setVisible(!protege && !modele && !enCours);
    installer->setEnabled(!installe);
    installer->setText(installe ? tr("Installation en cours…")
                                  : ModelInstaller::libelleInstallation(installateur, tr("Installer le modèle (92 Mo)")));
    installer->setToolTip(ModelInstaller::aideInstallation(
        installateur, tr("Télécharge une fois le modèle local d'estimation de la profondeur.")));
    if (!installe) ModelInstaller::retenirSiNonInstallable(ai::kModeleProfondeur, installer);
    limites->setVisible(f.actif);
    const bool curseur = section->property("flouCurseur").toBool();
    // The cursor is touched only when the tool starts or stops, using the property as memory.
    // Unsetting it on each update would remove a cursor placed by another tool.
    if (outil != 0 && !curseur) {
        liens_.hote->setCursor(Qt::CrossCursor);
        section->setProperty("flouCurseur", true);
    } else if (outil == 0 && curseur) {
        liens_.hote->unsetCursor();
        section->setProperty("flouCurseur", false);
    }
    // The model bar appears only in phase 10 and once a second has been counted, so a short load
    // does not make it flash.
    if (barre) barre->setVisible(enCours && etapeEnCours == 10 && secondes > 0);

    const QString texteAbsent = QCoreApplication::translate(
        "AideModelesIA",
        "Le modèle d'estimation de la profondeur n'est pas installé. Installez-le depuis la section Flou d'objectif, une "
        "fois (92 Mo).");
    const QString nb = theme::kNbsp;
    QString texte;
    // The first case that applies gives the text, so the order is a priority: a running estimate,
    // then a message for this photo, then a problem with the map, then the missing model. Moving a
    // case changes which cause the user sees.
    if (enCours) {
        QString etape;
        if (etapeEnCours == 1 || etapeEnCours == 11)
            etape = tr("Préparation de l'image");
        else if (etapeEnCours == 2)
            etape = tr("Estimation de la profondeur");
        else if (etapeEnCours == 3)
            etape = tr("Lecture de la carte");
        else if (etapeEnCours == 12)
            etape = tr("Enregistrement de la carte");
        texte = texteAttenteModele(etapeEnCours == 10, etape, tr("Estimation en cours"), secondes);
    } else if (!message.isEmpty() && generationMessage == session().photoGen()) {
        // The message is tied to the photo generation it was made for, so one left by an earlier
        // photo is not shown.
        texte = message;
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
        // `carte` cannot be null here: a missing map and an empty path were both caught by the
        // cases above.
        texte = tr("Carte de profondeur prête (%1 × %2).").arg(carte->largeur).arg(carte->hauteur);
    }
    // Set while the estimation is being cancelled, until its result.
    const bool annulation = enCours && arret && arret->demande();
    // Replaces whatever was chosen above, because the estimate keeps running until it notices the
    // request.
    if (annulation) texte = tr("Annulation en cours…");
    etat->setText(texte);
    etat->setToolTip(texte);
    etat->setVisible(enCours || cheminVide || !carte || perimee || empreinteDiffere);
    // The comparison with texteAbsent limits this to the case where the line really is the
    // missing-model notice; the callback refreshes the section.
    if (!modele && !installe && !enCours && texte == texteAbsent)
        ServiceInstallation::instance()->habiller(14, etat, installer, [this] { majEtatFlouObjectif(); });

    if (!ressources && perimee && !enCours && f.actif && modele && photo &&
        generationReestimation != session().photoGen()) {
        // The renderer has no image yet, so the check is made again in 250 ms. The generation is
        // not recorded, which leaves the automatic estimate still to be done.
        if (rendus() == nullptr || !rendus()->base()) {
            QTimer::singleShot(250, this, [this] { majEtatFlouObjectif(); });
        } else {
            // Recorded before the launch so that the automatic estimate is tried once per photo
            // generation. Otherwise a failure that leaves the map stale would start it again at
            // each update.
            generationReestimation = session().photoGen();
            // Launched from the event loop, after the current update has finished.
            QTimer::singleShot(0, this, [this] {
                estimationPourFlou = true;
                lancerEstimationProfondeur();
            });
        }
    }
    if (liens_.majCreative) liens_.majCreative();
}

// Sets the focus plane to the depth under the clicked point, given as fractions of the photo's
// width and height. Without a usable map the plane is left unchanged and no step is recorded.
void OutilProfondeur::choisirPlanNetFlou(const QPointF& point) {
    engine::DevelopParams::FlouObjectif& f = session().params().flouObjectif;
    // With no map chosen for the blur yet, one is asked for, together with its fingerprint, before
    // the loading.
    if (f.carte.empty()) poserCarteProfondeur(&f.carte, &f.empreinteCarte);
    const std::shared_ptr<const engine::ops::CarteFlou> carte = chargerCarteProfondeurUi(f.carte);
    // The number of depths must match the dimensions, or the index below could run past the end of
    // the array.
    if (!carte || carte->largeur < 1 || carte->hauteur < 1 ||
        carte->profondeurs.size() != std::size_t(carte->largeur) * std::size_t(carte->hauteur))
        return;
    // A point at exactly 1.0 would give a column one too far: with a width of 640, 640 is brought
    // back to 639.
    const int c = std::clamp(int(point.x() * carte->largeur), 0, carte->largeur - 1);
    const int r = std::clamp(int(point.y() * carte->hauteur), 0, carte->hauteur - 1);
    f.plan = carte->profondeurs[std::size_t(r) * std::size_t(carte->largeur) + std::size_t(c)];
    modifierFlouObjectif(true, tr("Flou d'objectif · plan net"));
}

// Returns true to keep the event from the host and false to let it through. With no tool or no
// photo, every event goes through.
bool OutilProfondeur::filtrerEvenementFlouObjectif(QEvent* event) {
    if (outil == 0 || !session().photo()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() != Qt::LeftButton) return false;
        const QPointF p = pointNormalise(m->position());
        // A negative x marks a point that is not on the photo, so the click is left to the host.
        if (p.x() < 0) return false;
        if (outil == 3) {
            // The pipette serves once. The tool is dropped before the plane is set, so the state
            // update that follows already unchecks its button.
            outil = 0;
            choisirPlanNetFlou(p);
            majEtatFlouObjectif();
        } else {
            peindreCorrectionFlou(p, true);
        }
        return true;
    }
    case QEvent::MouseMove: {
        // Only a move during a stroke is taken. Such a move is kept from the host even off the
        // photo, where it paints nothing, and the stroke goes on when the pointer returns.
        if (!traitEnCours) return false;
        const QPointF p = pointNormalise(static_cast<QMouseEvent*>(event)->position());
        if (p.x() >= 0) peindreCorrectionFlou(p, false);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!traitEnCours) return false;
        terminerTraitFlou();
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        // Escape keeps what has been painted: a stroke under way is committed before the tool is
        // put away.
        terminerTraitFlou();
        outil = 0;
        majEtatFlouObjectif();
        return true;
    default:
        return false;
    }
}

// Paints one dab at the point. `debut` prepares the two weight grids, which later dabs of the same
// stroke reuse; after each dab both masks are rebuilt from them.
void OutilProfondeur::peindreCorrectionFlou(const QPointF& point, bool debut) {
    engine::DevelopParams::FlouObjectif& f = session().params().flouObjectif;
    if (debut) {
        const std::shared_ptr<const engine::ops::CarteFlou> carte = chargerCarteProfondeurUi(f.carte);
        if (carte && carte->largeur > 0 && carte->hauteur > 0) {
            // The grid takes the map's size, so that one painted cell matches one depth.
            grilleL = carte->largeur;
            grilleH = carte->hauteur;
        } else {
            const QImage img = liens_.imageAffichee ? liens_.imageAffichee() : QImage();
            const double w = img.isNull() ? 3 : img.width(), h = img.isNull() ? 2 : img.height();
            const double grand = std::max(w, h);
            // Without a map the longer side is 512 cells: a 3000 x 2000 image gives 512 x 341.
            // With no image either, the 3:2 default gives the same grid.
            grilleL = std::max(2, int(std::round(512.0 * w / grand)));
            grilleH = std::max(2, int(std::round(512.0 * h / grand)));
        }
        const std::size_t n = std::size_t(grilleL) * std::size_t(grilleH);
        // The grids start at zero and are then filled from the saved masks, so a new stroke adds
        // to the earlier ones. A saved mask of another size is resampled at the cell centres.
        poidsNette.assign(n, 0.f);
        poidsFloue.assign(n, 0.f);
        const bool nette = masqueNonVide(f.nette), floue = masqueNonVide(f.floue);
        for (int r = 0; r < grilleH && (nette || floue); ++r)
            for (int c = 0; c < grilleL; ++c) {
                const float x = (float(c) + 0.5f) / float(grilleL), y = (float(r) + 0.5f) / float(grilleH);
                const std::size_t i = std::size_t(r) * std::size_t(grilleL) + std::size_t(c);
                if (nette) poidsNette[i] = engine::ops::sampleRasterMask(f.nette, x, y);
                if (floue) poidsFloue[i] = engine::ops::sampleRasterMask(f.floue, x, y);
            }
        traitEnCours = true;
    }
    // A dab without a started stroke has no valid grid to write to.
    if (!traitEnCours || grilleL <= 0) return;
    const int W = grilleL, H = grilleH;
    const double s = pinceau ? pinceau->value() : 20.0;
    // The radius is a share of the grid's longer side: size 20 on 512 cells gives 0.2 x 0.15 x 512
    // = 15.36 cells. It is at least one cell, so the smallest brush still marks something.
    const double R = std::max(s / 100.0 * 0.15 * std::max(W, H), 1.0);
    // The half cell is removed because the centre of cell c lies at (c + 0.5) / W.
    const double cx = point.x() * W - 0.5, cy = point.y() * H - 0.5;
    // Only the square around the brush is visited, cut to the grid so that the indices stay valid.
    const int r0 = std::max(0, int(cy - R)), r1 = std::min(H - 1, int(cy + R));
    const int c0 = std::max(0, int(cx - R)), c1 = std::min(W - 1, int(cx + R));
    // `plus` is the mask being painted and `moins` the opposite one, so both brushes share the
    // loop below.
    std::vector<float>& plus = outil == 2 ? poidsFloue : poidsNette;
    std::vector<float>& moins = outil == 2 ? poidsNette : poidsFloue;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const double d = std::hypot(c - cx, r - cy) / R;
            if (d >= 1) continue;
            // Full weight up to 60 % of the radius, then a straight fall to 0 at the edge: at d =
            // 0.8 the weight is 0.5.
            const float w = d <= 0.6 ? 1.f : float(1.0 - (d - 0.6) / 0.4);
            const std::size_t i = std::size_t(r) * std::size_t(W) + std::size_t(c);
            // The maximum keeps overlapping dabs from building up beyond the brush's own weight.
            // The opposite mask is reduced by the same weight: under w = 0.5 a value of 0.8 drops
            // to 0.4, and under w = 1 it is erased.
            plus[i] = std::max(plus[i], w);
            moins[i] *= 1.f - w;
        }
    auto masque = [W, H](const std::vector<float>& poids) {
        // A grid holding only zeros becomes an empty mask, so a fully erased correction counts as
        // none for masqueNonVide and disables the erase button.
        const bool vide = poids.empty() || *std::max_element(poids.begin(), poids.end()) <= 0.f;
        return vide ? engine::ops::RasterMaskData{} : engine::ops::rasterMaskFromWeights(poids.data(), W, H, 0);
    };
    f.nette = masque(poidsNette);
    f.floue = masque(poidsFloue);
    // The dab is shown at once, but the history step waits for terminerTraitFlou.
    if (!synchro() && session().photo()) editer();
}

void OutilProfondeur::terminerTraitFlou() {
    // Without a stroke under way nothing is committed, so pressing Escape with an idle brush adds
    // no history entry.
    if (!traitEnCours) return;
    // Lowered before the commit, so the state update that it runs already sees the stroke as
    // finished.
    traitEnCours = false;
    modifierFlouObjectif(true, tr("Flou d'objectif · zone nette au pinceau"));
}

}  // namespace vantorel
