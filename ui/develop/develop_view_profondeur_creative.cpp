// The creative depth blocks: the builder of the light and atmosphere blocks,
// the whole atmosphere block (fog sliders, colour wheel and swatch, ground
// fog), the estimate action of both blocks and the state update they share.

#include "ui/develop/etat_lumiere.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "ai/estimateur_profondeur.h"
#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "ui/develop/tools/selections_ia/aides_ia.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/color_wheel.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/etat_profondeur.h"
#include "ui/develop/pave_lumiere.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {

namespace {

using Atmosphere = engine::DevelopParams::Atmosphere;

// The fog swatch: a disc of the fog colour at full value, outlined for the theme.
QIcon pastilleBrouillard(double teinte, double saturation) {
    // The disc is drawn from 1 to 19 inside the 20 pixel square, which leaves a margin so that the
    // antialiased outline is not cut at the edge.
    QPixmap image(20, 20);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Hue comes in degrees and saturation in percent, while fromHsvF takes fractions from 0 to 1.
    // A hue of 180 with a saturation of 40 gives 0.5 and 0.4. The clamp keeps an out-of-range
    // setting from making an invalid colour.
    const double h = std::clamp(teinte / 360.0, 0.0, 1.0), s = std::clamp(saturation / 100.0, 0.0, 1.0);
    p.setBrush(QColor::fromHsvF(float(h), float(s), 1.f, 1.f));
    // Theme 0 gets an opaque grey outline, theme 2 a faint black one and the other themes a faint
    // white one. An alpha of 41 out of 255 is about 16 percent.
    const int t = theme::detail::gTheme;
    p.setPen(t == 0 ? QColor(150, 150, 150) : t == 2 ? QColor(0, 0, 0, 41) : QColor(255, 255, 255, 41));
    p.drawEllipse(QRectF(1, 1, 18, 18));
    p.end();
    return QIcon(image);
}

// Compares the five user settings with a default-built Atmosphere. The attached map and its
// fingerprint are left out on purpose of the test, so a block whose settings are all back at their
// defaults counts as inactive even while it still carries a map.
bool atmosphereInactive(const Atmosphere& a) {
    const Atmosphere d;
    return a.densite == d.densite && a.etendue == d.etendue && a.teinte == d.teinte && a.saturation == d.saturation &&
           a.brume == d.brume;
}

}  // namespace

// The state is made on first use and the same object is returned afterwards, so the pointers
// stored by the builder are the ones the handlers and the state update read. The const_cast is
// needed because const methods may be the first to ask for it.
EtatLumiere& DevelopView::etatLumiere() const {
    if (!etatLumiere_) etatLumiere_ = new EtatLumiere(const_cast<DevelopView*>(this));
    return *etatLumiere_;
}

// Builds the atmosphere block, and the light block if it is not there yet, then returns caption,
// block, caption, block in display order. Each pointer kept in the state must be set before the
// closing majEtatProfondeurCreative call, which fills in values, texts and enabled states.
QList<QWidget*> DevelopView::construireBlocsProfondeurCreative(QWidget* page) {
    EtatLumiere& e = etatLumiere();
    const QString nb = theme::kNbsp;
    // The light block may be made in a step of its own, just before.
    if (e.blocLumiere == nullptr) construireBlocLumiere(page);

    e.blocAtmosphere = new QWidget(page);
    e.blocAtmosphere->setObjectName(QStringLiteral("atmosphereBloc"));
    auto* l = new QVBoxLayout(e.blocAtmosphere);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);

    // Created empty: the text and the visibility both come from majEtatProfondeurCreative.
    e.etatAtmosphere = hintLabel(QString(), e.blocAtmosphere);
    l->addWidget(e.etatAtmosphere);
    e.estimerAtmosphere = new QPushButton(tr("Estimer la profondeur"), e.blocAtmosphere);
    e.estimerAtmosphere->setObjectName(QStringLiteral("atmosphereBlocEstimer"));
    e.estimerAtmosphere->setMinimumHeight(22);
    e.estimerAtmosphere->setToolTip(tr("Calcule localement la carte de profondeur, partagée avec le flou d'objectif."));
    connect(e.estimerAtmosphere, &QPushButton::clicked, this, [this] { estimerProfondeurCreative(); });
    l->addWidget(e.estimerAtmosphere);
    l->addWidget(caseVueProfondeur(e.blocAtmosphere, "atmosphereVueProfondeur"));

    using Champ = double Atmosphere::*;
    // One row of the slider table: `champ` is the Atmosphere field the slider writes, and `cible`
    // is the address of the state pointer that receives the new row.
    struct Ligne {
        QString libelle;
        const char* nom;
        double defaut;
        QString aide;
        Champ champ;
        SliderRow** cible;
    } const lignes[] = {
        {tr("Densité du brouillard"), "atmosphereDensite", 0, tr("Épaisseur du brouillard dans les plans lointains."),
         &Atmosphere::densite, &e.densite},
        {tr("Portée du brouillard"), "atmospherePortee", 86,
         tr("Jusqu'où le brouillard s'étend, de l'horizon vers le premier plan%1; avec la brume au sol, jusqu'où il "
            "monte.")
             .arg(nb),
         &Atmosphere::etendue, &e.portee},
    };
    for (const Ligne& lg : lignes) {
        auto* row = new SliderRow(lg.libelle, 0, 100, lg.defaut, 1, e.blocAtmosphere);
        row->setObjectName(QLatin1String(lg.nom));
        row->setToolTip(lg.aide);
        // Copied out of the table because the lambda outlives it: `lignes` is gone once the
        // builder returns, while the slider keeps its handler.
        const Champ champ = lg.champ;
        connect(row, &SliderRow::valueChanged, this, [this, champ](double v) {
            // majEtatProfondeurCreative raises the flag while it writes the sliders, so without
            // this test a refresh would come back as a user edit.
            if (synchronisationControles_ || !session_.photo()) return;
            session_.params().atmosphere.*champ = v;
            // Normalising comes before the edit is announced, so that onParamsEdited sees settings
            // that already carry their depth map or have been reset as a whole.
            normaliserAtmosphere();
            onParamsEdited();
            majEtatProfondeurCreative();
        });
        // valueChanged only edits the live settings; the commit waits for the end of the gesture,
        // so one drag does not commit each intermediate value.
        connect(row, &SliderRow::editingFinished, this, [this] {
            if (session_.photo()) onParamsCommitted(tr("Atmosphère"));
        });
        l->addWidget(row);
        *lg.cible = row;
    }

    auto* rangeeCouleur = new QWidget(e.blocAtmosphere);
    rangeeCouleur->setObjectName(QStringLiteral("atmosphereCouleurRangee"));
    auto* lc = new QHBoxLayout(rangeeCouleur);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(6);
    e.pipette = new QPushButton(rangeeCouleur);
    e.pipette->setObjectName(QStringLiteral("atmospherePipette"));
    poserPetitePipette(e.pipette,
                       tr("Pipette%1: cliquez un point de la photo pour en prendre la couleur. Échap pour sortir.").arg(nb));
    connect(e.pipette, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            setCursor(Qt::CrossCursor);
        else
            unsetCursor();
    });
    e.legende = new QLabel(tr("Couleur du brouillard"), rangeeCouleur);
    e.legende->setObjectName(QStringLiteral("atmosphereCouleurLegende"));
    // The tokens are read inside the function, not captured, so each call builds the style from
    // the current theme.
    theme::reappliquerApparence(e.legende, [] {
        const theme::Jetons& j = theme::detail::gJetons;
        return theme::feuilleStyleTexte(QStringLiteral("QLabel"), j.txtlab, j.fontpetite, QString());
    });
    e.boutonCouleur = new QToolButton(rangeeCouleur);
    e.boutonCouleur->setObjectName(QStringLiteral("atmosphereCouleur"));
    e.boutonCouleur->setAccessibleName(tr("Couleur du brouillard"));
    e.boutonCouleur->setToolTip(tr("Choisir la couleur du brouillard"));
    // The button has no click action of its own: a press opens the menu that holds the wheel.
    e.boutonCouleur->setPopupMode(QToolButton::InstantPopup);
    lc->addWidget(e.pipette, 0, Qt::AlignVCenter);
    lc->addWidget(e.legende, 1);
    lc->addWidget(e.boutonCouleur, 0);
    l->addWidget(rangeeCouleur);

    e.roue = new ColorWheel(e.blocAtmosphere);
    e.roue->setObjectName(QStringLiteral("atmosphereRoue"));
    e.roue->setToolTip(tr("Teinte et saturation du brouillard. Double-clic%1: gris neutre.").arg(nb));
    e.roue->setFixedHeight(112);
    e.roue->setMinimumWidth(180);
    auto* menu = new QMenu(e.boutonCouleur);
    // QWidgetAction lets the menu host a live widget and takes ownership of it, so the wheel now
    // belongs to the action instead of the block it was created in. The pointer in the state stays
    // usable as long as the button's menu exists.
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(e.roue);
    menu->addAction(action);
    e.boutonCouleur->setMenu(menu);
    // Shared by the live and the committed handlers. It fetches the state at call time, because
    // the local reference `e` belongs to the builder, and it does not check for a photo: callers
    // must do so first.
    auto appliquerRoue = [this] {
        EtatLumiere& et = etatLumiere();
        Atmosphere& a = session_.params().atmosphere;
        a.teinte = et.roue->teinte();
        a.saturation = et.roue->saturation();
        normaliserAtmosphere();
        onParamsEdited();
    };
    connect(e.roue, &ColorWheel::changed, this, [this, appliquerRoue] {
        if (synchronisationControles_ || !session_.photo()) return;
        appliquerRoue();
    });
    // A separate connection without the guard, so the swatch follows the wheel even when the
    // handler above returns early, as it does with no photo open.
    connect(e.roue, &ColorWheel::changed, this, [this] { majPastilleBrouillard(); });
    // The wheel's final values are written once more before the commit, so the commit does not
    // depend on an earlier changed signal having carried them.
    connect(e.roue, &ColorWheel::committed, this, [this, appliquerRoue] {
        if (synchronisationControles_ || !session_.photo()) return;
        appliquerRoue();
        onParamsCommitted(tr("Atmosphère"));
        majEtatProfondeurCreative();
    });
    connect(menu, &QMenu::aboutToShow, this, [this] { majPastilleBrouillard(); });
    majPastilleBrouillard();

    e.brume = new QCheckBox(tr("Brume au sol"), e.blocAtmosphere);
    e.brume->setObjectName(QStringLiteral("atmosphereBrume"));
    e.brume->setToolTip(tr("Le brouillard monte depuis le sol%1; la Portée règle sa hauteur.").arg(nb));
    // A check box has no drag phase, so the live edit and the commit follow each other in the same
    // handler.
    connect(e.brume, &QCheckBox::toggled, this, [this](bool on) {
        if (synchronisationControles_ || !session_.photo()) return;
        session_.params().atmosphere.brume = on;
        normaliserAtmosphere();
        onParamsEdited();
        onParamsCommitted(tr("Atmosphère"));
        majEtatProfondeurCreative();
    });
    l->addWidget(e.brume);

    majEtatProfondeurCreative();
    return {flatCaption(tr("Lumière en profondeur"), page), e.blocLumiere, flatCaption(tr("Atmosphère"), page),
            e.blocAtmosphere};
}

// Keeps the atmosphere and its map consistent after each edit. With all five settings at their
// defaults the whole structure is reset, which also drops the map reference. With some density,
// the map and its fingerprint are attached. With density 0 but another setting changed, for
// example the ground fog ticked, neither branch runs and the structure stays as it is.
void DevelopView::normaliserAtmosphere() {
    Atmosphere& a = session_.params().atmosphere;
    if (atmosphereInactive(a))
        a = Atmosphere{};
    else if (a.densite > 0)
        poserCarteProfondeur(&a.carte, &a.empreinteCarte);
    // Runs in all three cases, since the masks' maps are handled apart from the global atmosphere.
    assurerCarteAtmosphereMasques();
}

void DevelopView::majPastilleBrouillard() {
    EtatLumiere& e = etatLumiere();
    if (!e.boutonCouleur || !e.roue) return;
    e.boutonCouleur->setIcon(pastilleBrouillard(e.roue->teinte(), e.roue->saturation()));
}

void DevelopView::estimerProfondeurCreative() {
    // This is the same test that majEtatProfondeurCreative uses for the button text, so a click
    // estimates when the model is present and installs it otherwise.
    if (ai::ModelStore(racineMagasinProfondeur()).present(14)) {
        // Set before the launch, so the flag is already in place when the estimation starts.
        etatProfondeur().estimationPourFlou = false;
        lancerEstimationProfondeur();
    } else {
        installerModeleProfondeur();
    }
}

// Brings the controls of both blocks in line with the session and the depth state: first values,
// then map and status text, then visibility and enabled states. It does nothing until both blocks
// exist, and the pointers of single controls may still be null.
void DevelopView::majEtatProfondeurCreative() {
    EtatLumiere& e = etatLumiere();
    if (!e.blocLumiere || !e.blocAtmosphere) return;
    EtatProfondeur& ep = etatProfondeur();
    const engine::DevelopParams& reglages = session_.params();
    const engine::DevelopParams::LumiereProfondeur& lp = reglages.lumiereProfondeur;
    const Atmosphere& a = reglages.atmosphere;
    const bool photo = session_.photo().has_value();

    {
        // The previous value is saved and put back instead of being cleared, because this can run
        // inside a wider synchronisation whose guard must stay up.
        const bool avant = synchronisationControles_;
        synchronisationControles_ = true;
        const std::pair<SliderRow*, double> valeurs[] = {
            {e.avantPlan, lp.avant},         {e.arrierePlan, lp.arriere},          {e.limitePlans, lp.transition},
            {e.fonduPlans, lp.fondu},        {e.chaleurAvant, lp.chaleurAvant},    {e.intensite, lp.intensite},
            {e.douceur, lp.douceurSource},   {e.chaleur, lp.chaleurSource},        {e.porteeImage, lp.porteeImage},
            {e.porteeProfondeur, lp.porteeProfondeur}, {e.densite, a.densite}, {e.portee, a.etendue}};
        for (const auto& [row, v] : valeurs)
            if (row) row->setValue(v);
        if (e.roue) e.roue->setValues(a.teinte, a.saturation);
        if (e.boutonCouleur) e.boutonCouleur->setIcon(pastilleBrouillard(a.teinte, a.saturation));
        if (e.brume) {
            const QSignalBlocker b(e.brume);
            e.brume->setChecked(a.brume);
        }
        synchronisationControles_ = avant;
    }

    const bool enCours = ep.surveillant.isRunning();
    const bool modele = ai::ModelStore(racineMagasinProfondeur()).present(14);
    const bool installe = ep.installateur && ep.installateur->enCours();
    // With no photo the path is empty, so no map is looked up and `prete` ends up false.
    const QString attendu = photo ? cheminCarteFlouAttendu() : QString();
    std::shared_ptr<const engine::ops::CarteFlou> carte =
        attendu.isEmpty() ? nullptr : chargerCarteProfondeurUi(attendu.toStdString());
    // A map is accepted only if both sides are at least 1 and it holds exactly one depth per
    // pixel: 400 by 300 needs 120000 values. The sides are widened before the product so it cannot
    // overflow an int.
    if (carte && (carte->largeur < 1 || carte->hauteur < 1 ||
                  carte->profondeurs.size() != std::size_t(carte->largeur) * std::size_t(carte->hauteur)))
        carte = nullptr;
    const bool prete = carte != nullptr;

    // The order of the tests sets the priority: a running estimation hides a map that is already
    // there, and a ready map counts even if the model is not installed.
    QString texte;
    if (!photo)
        texte = tr("Ouvrez une photo pour estimer sa profondeur.");
    else if (enCours)
        texte = tr("Estimation de la profondeur en cours…");
    else if (prete)
        texte = tr("Carte de profondeur prête.");
    else if (modele)
        texte = tr("Estimez d'abord la profondeur de la photo%1: une seconde environ.").arg(theme::kNbsp);
    else
        texte = QCoreApplication::translate("AideModelesIA",
                                            "Le modèle d'estimation de la profondeur n'est pas installé. Installez-le "
                                            "depuis la section Flou d'objectif, une fois (92 Mo).");

    // The pad is given a null map when none is ready, so it does not keep the map of an earlier
    // photo.
    if (e.pave) {
        e.pave->setCarte(prete ? carte : nullptr);
        e.pave->setReglage(lp);
    }

    const QString libelle =
        modele ? tr("Estimer la profondeur")
               : installe ? tr("Installation en cours…")
                          : ModelInstaller::libelleInstallation(ep.installateur, tr("Installer le modèle (92 Mo)"));
    const bool ongletIA = atmosphereDansOngletEffets() && photo;
    const std::pair<QLabel*, QPushButton*> paires[] = {{e.etatLumiere, e.estimerLumiere},
                                                       {e.etatAtmosphere, e.estimerAtmosphere}};
    for (int i = 0; i < 2; ++i) {
        auto [label, bouton] = paires[i];
        // Index 1 is the atmosphere pair, so the light pair at index 0 is hidden by this loop
        // whatever the state.
        const bool montre = i == 1 && ongletIA;
        if (label) {
            label->setText(texte);
            label->setVisible(montre && enCours);
        }
        if (bouton) {
            // The label shows only during an estimation and the button only when there is neither
            // a map nor an estimation, so the two are never shown together and both are hidden
            // once the map is ready.
            bouton->setVisible(montre && !prete && !enCours);
            bouton->setEnabled(!installe);
            bouton->setText(libelle);
            // Comes last, so that nothing above overwrites what it does to the button.
            if (!modele && !installe) ModelInstaller::retenirSiNonInstallable(ai::kModeleProfondeur, bouton);
        }
    }

    // The controls act through the depth map, so they stay disabled until a valid one is there,
    // and also while an estimation is running.
    const bool actifs = photo && prete && !enCours;
    QWidget* const widgets[] = {e.avantPlan, e.arrierePlan,   e.limitePlans,   e.fonduPlans,  e.chaleurAvant,
                                e.intensite, e.douceur,       e.chaleur,       e.porteeImage, e.porteeProfondeur,
                                e.pave,      e.densite,       e.portee,        e.roue,        e.boutonCouleur,
                                e.pipette,   e.legende,       e.brume};
    for (QWidget* w : widgets)
        if (w) w->setEnabled(actifs);

    majAideAtmosphereMasque(!photo || prete);
    majOutilsLumiere();
    majVueProfondeur();
    selectionsIA_->majZonesCurseurs();
}

}  // namespace vantorel
