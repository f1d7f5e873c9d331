// The creative depth tool's light block: its two tabs, the settings page with the source,
// reach and plane sliders and the light pad, the coupling with a selected
// depth mask both ways, the advanced reaches and the group's normalisation.

#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "engine/model/local_mask.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/barre_onglets.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"
#include "ui/develop/tools/selections_ia/rangee_ia.h"
#include "ui/develop/segment_onglet.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

using Lumiere = engine::DevelopParams::LumiereProfondeur;

// Installs a vertical layout with no margins on w and returns it. creerLigneLumiere finds its
// place through the parent's layout, so a container must pass through here before rows are created
// in it.
QVBoxLayout* colonne(QWidget* w) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    return l;
}

// Rounded to 6 decimals, half away from zero.
double arrondi6(double v) { return std::round(v * 1e6) / 1e6; }

}  // namespace

// Describes one slider row as data: range, default, step, texts and where its value goes. champ is
// a pointer to the Lumiere member the slider writes, couplage says whether an edit is also pushed
// to the selected depth mask, and cible is the address of the tool's pointer that receives the
// finished row. cible is written unconditionally, so it must not be null.
struct OutilProfondeurCreative::LigneLumiere {
    QString libelle;
    const char* nom;
    double min, max, defaut, pas;
    QString aide;
    double Lumiere::*champ;
    bool couplage;
    SliderRow** cible;
};

// A slider of the group, added to its parent's box layout.
SliderRow* OutilProfondeurCreative::creerLigneLumiere(const LigneLumiere& lg, QWidget* parentLigne) {
    auto* row = new SliderRow(lg.libelle, lg.min, lg.max, lg.defaut, lg.pas, parentLigne);
    row->setObjectName(QLatin1String(lg.nom));
    row->setToolTip(lg.aide);
    // Copied out of lg because the slot outlives it: callers pass temporaries or entries of a
    // local array.
    double Lumiere::*const champ = lg.champ;
    const bool couplage = lg.couplage;
    connect(row, &SliderRow::valueChanged, this, [this, champ, couplage](double v) {
        // While synchro() is set, as lireVolumeDepth does around its setValue calls, the sliders
        // are being filled from the parameters and must not write back to them.
        if (synchro() || !session().photo()) return;
        session().params().lumiereProfondeur.*champ = v;
        // Coupling reads only the source and reach values, which normaliserLumiere leaves
        // unchanged in effect, so the pad's handler can make the same two calls in the opposite
        // order.
        if (couplage) couplerMasqueProfondeurLumiere();
        normaliserLumiere();
        editer();
        majEtatProfondeurCreative();
    });
    // The value is already in the parameters from valueChanged; the end of the gesture only passes
    // a label to valider.
    connect(row, &SliderRow::editingFinished, this, [this] {
        if (session().photo()) valider(tr("Lumière en profondeur"));
    });
    // A parent without a box layout still owns the row, but nothing positions it.
    if (auto* l = qobject_cast<QBoxLayout*>(parentLigne->layout())) l->addWidget(row);
    *lg.cible = row;
    return row;
}

// The block's two tabs, settings and mask.
void OutilProfondeurCreative::construireOngletsLumiere(QVBoxLayout* lb) {
    auto* barre = new BarreOnglets(blocLumiere);
    barre->setObjectName(QStringLiteral("lumiereOnglets"));
    auto* lo = new QHBoxLayout(barre);
    lo->setContentsMargins(0, 0, 0, 0);
    lo->setSpacing(0);
    ongletReglages = new SegmentOnglet(tr("Réglages"), barre);
    ongletReglages->setObjectName(QStringLiteral("lumiereOngletReglages"));
    ongletReglages->setToolTip(tr("Intensité, position et couleur de la lumière."));
    ongletReglages->setChecked(true);
    ongletMasque = new SegmentOnglet(tr("Masque"), barre);
    ongletMasque->setObjectName(QStringLiteral("lumiereOngletMasque"));
    ongletMasque->setToolTip(tr("Peignez où la lumière agit."));
    lo->addWidget(ongletReglages, 1);
    lo->addWidget(ongletMasque, 1);
    // Both tabs go through choisirOngletLumiere, where false means the settings page and true the
    // mask page.
    connect(ongletReglages, &SegmentOnglet::clicked, this, [this] { choisirOngletLumiere(false); });
    connect(ongletMasque, &SegmentOnglet::clicked, this, [this] { choisirOngletLumiere(true); });
    lb->addWidget(barre);
}

// The advanced reaches, folded under their row, and the plane sliders that
// stay in view while the reaches are closed.
void OutilProfondeurCreative::construireAvancesLumiere(QVBoxLayout* lp,
                                                       const QList<std::pair<double, QColor>>& degrade) {
    rangeeAvances = new RangeeIA(tr("Réglages avancés"), pageReglages);
    rangeeAvances->setObjectName(QStringLiteral("lumiereAvancesRangee"));
    rangeeAvances->setToolTip(tr("Portées de la lumière et réglages des plans."));
    connect(rangeeAvances, &RangeeIA::clicked, this, [this] {
        // Asks for the opposite of the row's current state; ouvrirAvancesLumiere then updates the
        // row and the container together.
        if (avances) ouvrirAvancesLumiere(!rangeeAvances->ouverte());
    });
    lp->addWidget(rangeeAvances);

    avances = new QWidget(pageReglages);
    avances->setObjectName(QStringLiteral("lumiereAvances"));
    colonne(avances);
    // The two reaches are the only sliders built with coupling on, because they set the radius and
    // the depth band of a selected depth mask.
    creerLigneLumiere({tr("Portée dans l'image"), "lumierePorteeImage", 0, 100, 45, 1,
           tr("Rayon de la zone éclairée autour de la poignée."), &Lumiere::porteeImage, true, &porteeImage},
          avances);
    creerLigneLumiere({tr("Portée en profondeur"), "lumierePorteeProfondeur", 0, 100, 30, 1,
           tr("Jusqu'où, devant et derrière le plan visé, la lumière porte."), &Lumiere::porteeProfondeur, true,
           &porteeProfondeur},
          avances);
    // The plane sliders stay in view while the reaches are closed: made in
    // their own block, which the page lays out after the reaches.
    auto* plansBloc = new QWidget(pageReglages);
    plansBloc->setObjectName(QStringLiteral("lumierePlans"));
    colonne(plansBloc);
    // Array order is display order. None of these sliders is coupled, since the mask holds no
    // plane settings.
    const LigneLumiere plans[] = {
        {tr("Exposition de l'avant-plan"), "lumiereAvantPlan", -2, 2, 0, 0.05,
         tr("Éclaircit ou assombrit les plans proches, en IL."), &Lumiere::avant, false, &avantPlan},
        {tr("Exposition de l'arrière-plan"), "lumiereArrierePlan", -2, 2, 0, 0.05,
         tr("Éclaircit ou assombrit les plans lointains, en IL."), &Lumiere::arriere, false, &arrierePlan},
        {tr("Limite entre les plans"), "lumiereTransition", 0, 100, 50, 1,
         tr("Profondeur de la frontière entre les plans, du plus proche (0) au plus lointain (100)."),
         &Lumiere::transition, false, &limitePlans},
        {tr("Fondu entre les plans"), "lumiereDouceur", 0, 100, 30, 1,
         tr("Largeur du fondu entre l'avant-plan et l'arrière-plan."), &Lumiere::fondu, false, &fonduPlans},
        {tr("Chaleur de l'avant-plan"), "lumiereChaleur", -100, 100, 0, 1, tr("Réchauffe ou refroidit l'avant-plan seul."),
         &Lumiere::chaleurAvant, false, &chaleurAvant},
    };
    for (const LigneLumiere& lg : plans) creerLigneLumiere(lg, plansBloc);
    // Valid only after the loop, which fills chaleurAvant through its cible entry.
    chaleurAvant->setTrackGradient(degrade);
    // The reaches are added before the planes, so they unfold between their row and the plane
    // sliders.
    lp->addWidget(avances);
    lp->addWidget(plansBloc);
    // Starts folded. The call comes last because it acts on both the row and the container.
    ouvrirAvancesLumiere(false);
}

// Builds the whole block and returns it. The order of addWidget calls is the order on screen, and
// each container is created before the helper that uses it as a parent: blocLumiere before the
// tabs, pageReglages before the advanced part.
QWidget* OutilProfondeurCreative::construireBlocLumiere(QWidget* parent) {
    blocLumiere = new QWidget(parent);
    blocLumiere->setObjectName(QStringLiteral("lumiereProfondeurBloc"));
    QVBoxLayout* lb = colonne(blocLumiere);

    construireOngletsLumiere(lb);

    pageReglages = new QWidget(blocLumiere);
    pageReglages->setObjectName(QStringLiteral("lumierePageReglages"));
    QVBoxLayout* lp = colonne(pageReglages);
    lb->addWidget(pageReglages);

    etatLumiere = hintLabel(QString(), pageReglages);
    lp->addWidget(etatLumiere);
    estimerLumiere = new QPushButton(tr("Estimer la profondeur"), pageReglages);
    estimerLumiere->setObjectName(QStringLiteral("lumiereProfondeurBlocEstimer"));
    estimerLumiere->setMinimumHeight(22);
    estimerLumiere->setToolTip(tr("Calcule localement la carte de profondeur, partagée avec le flou d'objectif."));
    connect(estimerLumiere, &QPushButton::clicked, this, [this] { estimerProfondeurCreative(); });
    lp->addWidget(estimerLumiere);

    // Blue to yellow over the track, from position 0 to 1, shared by the two warmth sliders.
    const QList<std::pair<double, QColor>> degrade = {{0.0, QColor(86, 118, 190)}, {1.0, QColor(214, 186, 96)}};

    creerLigneLumiere({tr("Intensité"), "lumiereIntensite", 0, 100, 0, 1,
                       tr("Force de la lumière placée dans la scène."), &Lumiere::intensite, false, &intensite},
                      pageReglages);

    placer = new QPushButton(tr("Placer la lumière dans la photo"), pageReglages);
    placer->setObjectName(QStringLiteral("lumierePlacerPhoto"));
    placer->setCheckable(true);
    placer->setToolTip(tr("Cliquez dans la photo pour placer la lumière. Échap pour quitter."));
    // Placing the light and the lens blur's own tool exclude each other. Switching on clears
    // profondeur_.outil and sets outil to 3, and flouCoupe remembers whether a blur tool was
    // really active, so the blur panel is refreshed only in that case.
    connect(placer, &QPushButton::toggled, this, [this](bool on) {
        if (synchro()) return;
        bool flouCoupe = false;
        if (on) {
            flouCoupe = profondeur_.outil != 0;
            profondeur_.outil = 0;
            outil = 3;
        } else if (outil == 3) {
            // Reached only if placement is still the current tool, so unchecking the button after
            // another tool has taken over does not cancel that tool.
            outil = 0;
        }
        majOutilsLumiere();
        if (flouCoupe) profondeur_.majEtatFlouObjectif();  // the lens blur's buttons and cursor follow
    });
    lp->addWidget(placer);

    pave = new PaveLumiere(pageReglages);
    connect(pave, &PaveLumiere::sourceDeplacee, this, [this](double x, double y, double profondeur) {
        if (synchro() || !session().photo()) return;
        Lumiere& l = session().params().lumiereProfondeur;
        l.sourceX = x;
        l.sourceY = y;
        // A negative depth means the pad gives only a position, and the stored depth is kept.
        if (profondeur >= 0) l.sourceProfondeur = profondeur;  // false for NaN too
        normaliserLumiere();
        couplerMasqueProfondeurLumiere();
        editer();
    });
    connect(pave, &PaveLumiere::sourceValidee, this, [this] {
        if (synchro() || !session().photo()) return;
        const engine::LocalMask* m = (liens_.masqueSelectionne ? liens_.masqueSelectionne() : nullptr);
        // The label follows the coupling: with a depth mask selected the move also changed that
        // mask, so the step is named after it.
        valider(m && m->type == engine::LocalMask::Type::Depth
                              ? tr("Masque Depth · position dans la scène")
                              : tr("Lumière en profondeur · position de la lumière"));
        majEtatProfondeurCreative();
    });
    lp->addWidget(pave);
    lp->addWidget(profondeur_.caseVueProfondeur(pageReglages, "lumiereVueProfondeur"));

    // Bound to douceurSource, the softness of the light's edge; the object name lumiereDouceur
    // belongs to the fade between planes.
    creerLigneLumiere({tr("Douceur"), "lumiereDouceurSource", 0, 100, 50, 1,
           tr("Largeur de la transition entre la zone éclairée et le reste."), &Lumiere::douceurSource, false,
           &douceur},
          pageReglages);
    creerLigneLumiere({tr("Chaleur"), "lumiereChaleurSource", -100, 100, 0, 1,
                       tr("Couleur de la lumière, du bleu au jaune."), &Lumiere::chaleurSource, false, &chaleur},
                      pageReglages)
        ->setTrackGradient(degrade);

    construireAvancesLumiere(lp, degrade);

    pageMasque = new QWidget(blocLumiere);
    pageMasque->setObjectName(QStringLiteral("lumierePageMasque"));
    colonne(pageMasque);
    construirePageMasqueLumiere(pageMasque);
    lb->addWidget(pageMasque);

    // Needs both pages and both tabs to exist, hence its place after the mask page.
    choisirOngletLumiere(false);
    // The filter sits on the host widget rather than on this block, so filtrerEvenementLumiere
    // sees the host's events. liens_.hote must be set before the block is built.
    liens_.hote->installEventFilter(
        new FiltreFlouObjectif(liens_.hote, [this](QEvent* ev) { return filtrerEvenementLumiere(ev); }));
    return blocLumiere;
}

// Keeps the row's open state and the container's visibility in step; before the container exists
// it does nothing.
void OutilProfondeurCreative::ouvrirAvancesLumiere(bool ouvert) {
    if (!avances) return;
    if (rangeeAvances) rangeeAvances->setOuverte(ouvert);
    avances->setVisible(ouvert);
}

// Light to mask: copies source and reaches into the selected mask if it is a depth mask.
// lireVolumeDepth is the reverse path.
void OutilProfondeurCreative::couplerMasqueProfondeurLumiere() {
    if (synchro()) return;
    engine::LocalMask* m = (liens_.masqueSelectionne ? liens_.masqueSelectionne() : nullptr);
    if (!m || m->type != engine::LocalMask::Type::Depth) return;
    const Lumiere& l = session().params().lumiereProfondeur;
    // The floor of 1 keeps the band from collapsing to zero width, and the same floor below keeps
    // the radius above zero, which lireVolumeDepth requires.
    const double p = std::clamp(l.porteeProfondeur, 1.0, 100.0);
    const double r = std::clamp(l.porteeImage, 1.0, 100.0);
    // The reach is the full width of the band in percent, half on each side: depth 0.5 with reach
    // 30 gives 0.35 to 0.65. The ends are not clamped, so depth 0.1 gives -0.05 to 0.25 and the
    // midpoint still yields the source depth.
    m->depth.min = l.sourceProfondeur - p / 200.0;
    m->depth.max = l.sourceProfondeur + p / 200.0;
    m->depth.volume.x = l.sourceX;
    m->depth.volume.y = l.sourceY;
    m->depth.volume.radius = r / 100.0;
    if (liens_.pulserChampMasque) liens_.pulserChampMasque();
}

void OutilProfondeurCreative::normaliserLumiere() {
    Lumiere& l = session().params().lumiereProfondeur;
    Lumiere sansCarte = l;
    // The depth map and its fingerprint are left out of the comparison, so a group that differs
    // from the defaults only by its map counts as untouched and is reset whole, map included.
    // Otherwise the map is attached once a strength, exposure or foreground warmth has an effect;
    // a moved source at zero intensity keeps its values and leaves the map fields alone.
    sansCarte.carte.clear();
    sansCarte.empreinteCarte.clear();
    if (sansCarte == Lumiere{})
        l = Lumiere{};
    else if (l.intensite > 0 || l.avant != 0 || l.arriere != 0 || l.chaleurAvant != 0)
        profondeur_.poserCarteProfondeur(&l.carte, &l.empreinteCarte);
}

void OutilProfondeurCreative::lireVolumeDepth() {
    const engine::LocalMask* m = liens_.masqueSelectionne ? liens_.masqueSelectionne() : nullptr;
    // A radius of zero, below zero or NaN means there is no volume to read, and the light keeps
    // its settings.
    if (m == nullptr || m->type != engine::LocalMask::Type::Depth || !(m->depth.volume.radius > 0)) return;
    engine::DevelopParams::LumiereProfondeur& l = session().params().lumiereProfondeur;
    l.sourceX = m->depth.volume.x;
    l.sourceY = m->depth.volume.y;
    // Inverse of the coupling: a band of 0.35 to 0.65 gives depth 0.5 and, two lines down, reach
    // 30. Rounding removes the binary residue of the subtraction and scaling.
    l.sourceProfondeur = arrondi6(std::clamp((m->depth.min + m->depth.max) / 2, 0.0, 1.0));
    l.porteeImage = arrondi6(std::clamp(m->depth.volume.radius * 100, 1.0, 100.0));
    l.porteeProfondeur = arrondi6(std::clamp((m->depth.max - m->depth.min) * 100, 1.0, 100.0));
    // A reference, so that the assignment below reaches the shared flag the slots test.
    bool& synchronisation = synchro();
    const bool avant = synchronisation;
    synchronisation = true;
    if (porteeImage) porteeImage->setValue(l.porteeImage);
    if (porteeProfondeur) porteeProfondeur->setValue(l.porteeProfondeur);
    if (pave) pave->setReglage(l);
    // Restores the earlier value instead of false, so a call made inside a wider synchronisation
    // does not end it early.
    synchronisation = avant;
}

}  // namespace vantorel
