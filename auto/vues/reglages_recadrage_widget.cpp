/*
 * Builds a form whose controls are the only store of the values: poserReglages writes a record
 * into them and reglages reads one back. A change in a control ends in signaler, which emits the
 * whole record; the format and eye mode combos pass through majVisibilite first. The enChargement
 * flag holds emission back while a record is being written in. Combos carry the enum value as item
 * data, and shares are held as fractions but edited as whole percents, so a round trip rounds them
 * to a hundredth.
 */
#include "auto/vues/reglages_recadrage_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

#include "metadata/formulation_comptes.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {

namespace {

// Linear search by key. An unknown key gives an empty string, which Qt treats as no tooltip, so a
// mistyped key passes silently.
QString aideDe(const QString& cle) {
    for (const recadrageauto::ReglageDecrit& r : recadrageauto::listeDesReglages())
        if (r.cle == cle) return r.aide;
    return QString();
}

QGridLayout* nouvelleGrille(QWidget* parent) {
    auto* g = new QGridLayout(parent);
    g->setContentsMargins(0, 0, 0, 0);
    g->setColumnStretch(0, 1);
    g->setVerticalSpacing(7);
    g->setAlignment(Qt::AlignTop);
    return g;
}

// The label on the next free row, the control on the row below.
QLabel* ajouterReglage(QGridLayout* grille, const QString& texte, QWidget* controle, QWidget* compagnon) {
    // An empty QGridLayout already reports one row, hence the test on count(). Successive settings
    // take rows 0 and 1, then 2 and 3, then 4 and 5.
    const int rangee = grille->count() == 0 ? 0 : grille->rowCount();
    auto* libelle = new QLabel(texte);
    libelle->setWordWrap(true);
    libelle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    libelle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The extra 7 adds to the grid's row spacing of 7, so settings stand 14 apart while a label
    // stays 7 from its own control.
    libelle->setContentsMargins(0, rangee == 0 ? 0 : 7, 0, 0);
    // The buddy is passed separately because the control may be a plain container that is no use
    // as a focus target, as with the proportions row.
    libelle->setBuddy(compagnon);
    controle->setMinimumWidth(0);
    controle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (auto* combo = qobject_cast<QComboBox*>(controle)) {
        // Sizes the combo for 12 characters instead of its longest entry, so a long translated
        // text cannot force the form wider.
        combo->setMinimumContentsLength(12);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    grille->addWidget(libelle, rangee, 0);
    grille->addWidget(controle, rangee + 1, 0);
    return libelle;
}

QComboBox* combo(const char* nom, const QList<std::pair<QString, int>>& entrees, const QString& aide) {
    auto* c = new QComboBox;
    c->setObjectName(QLatin1String(nom));
    for (const auto& [texte, valeur] : entrees) c->addItem(texte, valeur);
    c->setToolTip(aide);
    return c;
}

// The floor of 0.1 keeps both sides above zero, so their ratio stays finite. With one decimal, a
// value such as 2.39 is held as 2.4.
QDoubleSpinBox* proportion(const char* nom) {
    auto* s = new QDoubleSpinBox;
    s->setObjectName(QLatin1String(nom));
    s->setRange(0.1, 100);
    s->setDecimals(1);
    return s;
}

QSpinBox* pourcent(const char* nom, int min, int max, const QString& aide) {
    auto* s = new QSpinBox;
    s->setObjectName(QLatin1String(nom));
    s->setRange(min, max);
    s->setSuffix(suffixePourcentage());
    s->setToolTip(aide);
    return s;
}

// Selects by item data. When no entry carries the value, the first one is taken, so a filled combo
// is not left without current data.
void choisirDonnee(QComboBox* c, int valeur) {
    const int i = c->findData(valeur);
    c->setCurrentIndex(i < 0 ? 0 : i);
}

}  // namespace

// Rounds instead of truncating because the product can fall just short: 0.29 * 100 is 28.999... in
// floating point and must still give 29.
int versPourcent(double part) { return int(std::lround(part * 100.0)); }

ReglagesRecadrageWidget::ReglagesRecadrageWidget(const recadrageauto::Reglages& initial, QWidget* parent)
    : QWidget(parent) {
    using namespace recadrageauto;
    setObjectName(QStringLiteral("recadrageAutoReglages"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(12);
    racine->setAlignment(Qt::AlignTop);

    QList<std::pair<QString, int>> formats;
    // The bounds have to follow the Format enum: a value without an entry here would be shown as
    // the first format by choisirDonnee, and read back as such.
    for (int f = 0; f <= 7; ++f) formats.append({nomDuFormat(Format(f)), f});
    format = combo("recadrageAutoFormat", formats, aideDe(QStringLiteral("format")));
    persoL = proportion("recadrageAutoPersoL");
    persoH = proportion("recadrageAutoPersoH");
    // Wrapping both fields and the slash in one widget lets majVisibilite hide them in a single
    // call.
    rangeeProportions = new QWidget;
    auto* ligne = new QHBoxLayout(rangeeProportions);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(7);
    ligne->addWidget(persoL);
    ligne->addWidget(new QLabel(QStringLiteral("/")));
    ligne->addWidget(persoH);
    // The numbers are cast straight to Orientation in reglages, so they must stay equal to the
    // enum's values whatever the order of the entries.
    orientation = combo("recadrageAutoOrientation",
                        {{tr("Garder celle de la photo"), 0}, {tr("Forcer portrait"), 1}, {tr("Forcer paysage"), 2}},
                        aideDe(QStringLiteral("orientation")));

    auto* principaux = new QWidget;
    QGridLayout* grille = nouvelleGrille(principaux);
    ajouterReglage(grille, tr("Format"), format, format);
    libelleProportions = ajouterReglage(grille, tr("Proportions"), rangeeProportions, persoL);
    ajouterReglage(grille, tr("Orientation"), orientation, orientation);
    racine->addWidget(principaux);

    modeYeux = combo("recadrageAutoModeYeux",
                     {{tr("Hauteur fixe"), 0}, {tr("Repère de composition le plus proche"), 1}},
                     aideDe(QStringLiteral("modeYeux")));
    // These ranges clamp what poserReglages writes: an eye height of 0.05 becomes 5, is raised to
    // 10, and reads back as 0.10.
    yeux = pourcent("recadrageAutoYeux", 10, 90, aideDe(QStringLiteral("hauteurYeux")));
    marge = pourcent("recadrageAutoMarge", 0, 100, aideDe(QStringLiteral("margeVisages")));
    surface = pourcent("recadrageAutoSurface", 20, 100, aideDe(QStringLiteral("surfaceMinimale")));
    auto* section = new CollapsibleSection(QStringLiteral("auto-recadrage-avance"), tr("Placement des visages"),
                                           this, false);
    section->setSousModule(true);
    auto* avance = new QWidget;
    avance->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    QGridLayout* grilleAvance = nouvelleGrille(avance);
    grilleAvance->setContentsMargins(8, 10, 0, 8);
    ajouterReglage(grilleAvance, tr("Placement des yeux"), modeYeux, modeYeux);
    libelleYeux = ajouterReglage(grilleAvance, tr("Ligne des yeux depuis le haut"), yeux, yeux);
    ajouterReglage(grilleAvance, tr("Marge autour des visages"), marge, marge);
    ajouterReglage(grilleAvance, tr("Surface gardée au moins"), surface, surface);
    section->setContent(avance);
    racine->addWidget(section);

    redresser = new QCheckBox(tr("Redresser l'horizon avant de cadrer"));
    redresser->setObjectName(QStringLiteral("recadrageAutoRedresser"));
    redresser->setToolTip(aideDe(QStringLiteral("redresser")));
    garder = new QCheckBox(tr("Ne pas toucher aux photos déjà recadrées"));
    garder->setObjectName(QStringLiteral("recadrageAutoGarder"));
    garder->setToolTip(aideDe(QStringLiteral("garderRecadrages")));
    racine->addWidget(redresser);
    racine->addWidget(garder);

    // Runs before the connections below exist, so construction emits nothing, and it leaves the
    // optional rows correctly shown or hidden.
    poserReglages(initial);

    // Visibility is settled before emission, so a receiver of modifie finds the form already in
    // its new state.
    const auto visibiliteEtSignal = [this] {
        majVisibilite();
        signaler();
    };
    connect(format, &QComboBox::currentIndexChanged, this, visibiliteEtSignal);
    connect(modeYeux, &QComboBox::currentIndexChanged, this, visibiliteEtSignal);
    connect(orientation, &QComboBox::currentIndexChanged, this, &ReglagesRecadrageWidget::signaler);
    for (QDoubleSpinBox* s : {persoL, persoH})
        connect(s, &QDoubleSpinBox::valueChanged, this, &ReglagesRecadrageWidget::signaler);
    for (QSpinBox* s : {yeux, marge, surface})
        connect(s, &QSpinBox::valueChanged, this, &ReglagesRecadrageWidget::signaler);
    for (QCheckBox* c : {redresser, garder}) connect(c, &QCheckBox::toggled, this, &ReglagesRecadrageWidget::signaler);
}

void ReglagesRecadrageWidget::poserReglages(const recadrageauto::Reglages& r) {
    // Once connected, each setter below can fire a change signal; without the flag, receivers
    // would get records mixing old and new values.
    enChargement = true;
    choisirDonnee(format, int(r.format));
    persoL->setValue(r.persoL);
    persoH->setValue(r.persoH);
    choisirDonnee(orientation, int(r.orientation));
    choisirDonnee(modeYeux, int(r.modeYeux));
    yeux->setValue(versPourcent(r.hauteurYeux));
    marge->setValue(versPourcent(r.margeVisages));
    surface->setValue(versPourcent(r.surfaceMinimale));
    redresser->setChecked(r.redresser);
    garder->setChecked(r.garderRecadrages);
    // Called directly because a combo set to the index it already has sends no signal, and during
    // construction nothing is connected yet.
    majVisibilite();
    enChargement = false;
}

recadrageauto::Reglages ReglagesRecadrageWidget::reglages() const {
    using namespace recadrageauto;
    Reglages r;
    r.format = Format(format->currentData().toInt());
    // Read even when the proportions are hidden, so switching to another format and back keeps the
    // numbers typed.
    r.persoL = persoL->value();
    r.persoH = persoH->value();
    r.orientation = Orientation(orientation->currentData().toInt());
    r.modeYeux = ModeYeux(modeYeux->currentData().toInt());
    // Dividing by 100.0 keeps the fraction: 45 gives 0.45, where an integer division would give 0.
    r.hauteurYeux = yeux->value() / 100.0;
    r.margeVisages = marge->value() / 100.0;
    r.surfaceMinimale = surface->value() / 100.0;
    r.redresser = redresser->isChecked();
    r.garderRecadrages = garder->isChecked();
    return r;
}

// Hides each label along with its control, since the two sit in separate grid rows and a lone
// label would stay behind.
void ReglagesRecadrageWidget::majVisibilite() {
    const bool perso = format->currentData().toInt() == int(recadrageauto::Format::Perso);
    rangeeProportions->setVisible(perso);
    libelleProportions->setVisible(perso);
    const bool fixe = modeYeux->currentData().toInt() == int(recadrageauto::ModeYeux::Fixe);
    yeux->setVisible(fixe);
    libelleYeux->setVisible(fixe);
}

// Rebuilds the record from the controls for each emission, so receivers get the complete settings
// and not just the field that changed.
void ReglagesRecadrageWidget::signaler() {
    if (!enChargement) emit modifie(reglages());
}

}  // namespace vantorel

#include "moc_reglages_recadrage_widget.cpp"
