// The colour panel: mixer, grading with palette schemes, calibration.

#include "ui/develop/color_panel.h"

#include "engine/model/develop_params.h"
#include "platform/fenetre_native.h"
#include "ui/develop/color_wheel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/pile_reglages.h"
#include "ui/develop/schemas_palette.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/color_loupe.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// Builds the panel's three collapsible sections and carries values between their controls and
// engine::DevelopParams. Construction has two stages: buildUi makes the empty sections, then the
// construireContenus coroutine fills them, either straight from the constructor or later on
// demand. Until then the controls are absent, so setParams and applyTo pass over missing ones. A
// user's edit leaves as colorEdited and then colorCommitted, while synchronisation_ silences both
// during setParams. The shadows wheel also drives the midtones and highlights wheels when a
// palette scheme is chosen.
const QString kClePalette = QStringLiteral("develop/paletteSchema");

// A mixer band: nom is the untranslated source text, put through trCouleur when a slider is made,
// and centre is the hue in degrees around which the slider's track is drawn.
struct Bande {
    const char* nom;
    int centre;
    QColor couleur;
};
// The position in this table is the band's index everywhere: slider b is labelled from entry b and
// exchanges its value with hsl[b] in setParams and applyTo. Reordering the entries alone would put
// a band's name on another band's values.
const Bande kBandes[8] = {
    {QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Rouge"), 0, QColor(222, 70, 66)},
    {QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Orange"), 30, QColor(228, 138, 55)},
    {QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Jaune"), 60, QColor(214, 196, 66)},
    {QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Vert"), 120, QColor(92, 176, 88)},
    {QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Aigue-marine"), 180, QColor(74, 178, 184)},
    {QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Bleu"), 240, QColor(66, 108, 200)},
    {QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Violet"), 285, QColor(128, 92, 198)},
    {QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Magenta"), 315, QColor(198, 78, 166)},
};

// Mixer modes, in page order.
enum ModeMelangeur { ModeSaturation = 0, ModeTeinte = 1, ModeLuminance = 2 };

// The table above is built before a translator can be installed, so its names are translated at
// use. The context must stay the one given to QT_TRANSLATE_NOOP, or the lookup falls back to the
// source text.
QString trCouleur(const char* texte) { return QCoreApplication::translate("vantorel::ColorPanel", texte); }

// Brings a hue in whole degrees into 0 to 359. In C++ the remainder keeps the sign, hence the
// second step: -30 stays -30, becomes 330 after adding 360, and the last remainder leaves it; 390
// gives 30 directly and keeps it.
int enveloppe(int h) { return ((h % 360) + 360) % 360; }

// Track colours for a band centred on hue h. Teinte spreads nine stops from h - 30 to h + 30, so
// red (0) runs from 330 through 0 to 30; the wrapping matters because fromHsl refuses a negative
// hue. Saturation goes from grey to strong colour at one lightness, and any other mode goes from
// dark to light.
QList<std::pair<double, QColor>> degradeBande(int mode, int h) {
    if (mode == ModeTeinte) {
        QList<std::pair<double, QColor>> arrets;
        for (int i = 0; i <= 8; ++i)
            arrets.append({i / 8.0, QColor::fromHsl(enveloppe(int(std::lround(h - 30 + 7.5 * i))), 170, 118)});
        return arrets;
    }
    if (mode == ModeSaturation) return {{0.0, QColor::fromHsl(h, 0, 118)}, {1.0, QColor::fromHsl(h, 200, 118)}};
    return {{0.0, QColor::fromHsl(h, 140, 42)}, {1.0, QColor::fromHsl(h, 140, 205)}};
}

// Makes a section whose content holds only an empty column. The column is returned because the
// controls are added later, and its parentWidget() is the content widget, which the filling
// methods use as the parent of what they create.
std::pair<CollapsibleSection*, QVBoxLayout*> nouvelleSection(QWidget* parent, const QString& id,
                                                             const QString& titre) {
    auto* section = new CollapsibleSection(id, titre, parent);
    section->setObjectName(QStringLiteral("section-") + id);
    auto* contenu = new QWidget(section);
    contenu->setObjectName(QStringLiteral("sectionContent-") + id);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(8, 8, 8, 10);
    colonne->setSpacing(6);
    section->setContent(contenu);
    return {section, colonne};
}

// Theme 0 has its own sheet; the other themes share the segment style. The tokens are read at each
// call, so the function itself is handed to reappliquerApparence rather than a finished string. In
// the checked state %6 serves twice, giving border and background the same accent.
QString styleBoutonMode() {
    if (theme::detail::gTheme != 0) return feuilleStyleSegment(QStringLiteral("QPushButton"), QStringLiteral("3px 4px"));
    const theme::Jetons& j = theme::detail::gJetons;
    return QStringLiteral(
               "QPushButton { background:%1; color:%2; border:1px solid %3; border-radius:5px; padding:3px 4px; }"
               "QPushButton:hover { background:%4; color:%5; }"
               "QPushButton:checked { background:%6; color:%7; border:1px solid %6; font-weight:600; }")
        .arg(j.raised.name(), j.txtdim.name(), j.bord.name(), j.hoverbg.name(), j.txt.name(), j.acc.name(),
             j.deep.name());
}

// The sheet's sizes exclude the border: 26 px wide plus 1 px on each side makes 28, and 24 plus 2
// makes 26, which is the setFixedSize(28, 26) of buildPaletteRow. Change both together.
QString styleBoutonSchema() {
    const theme::Jetons& j = theme::detail::gJetons;
    return QStringLiteral(
               "QToolButton { padding:0px; min-width:26px; max-width:26px; min-height:24px; max-height:24px; "
               "background:transparent; border:1px solid transparent; border-radius:3px; }"
               "QToolButton:hover { background:%1; }QToolButton:checked { background:%2; }")
        .arg(j.hoverbg.name(), theme::rgbaCss(j.acc, 0.22));
}

// Brings a hue into 0 up to but not including 360: 420 gives 60 and -30 gives 330. The last test
// catches two cases: a tiny negative remainder that rounds to exactly 360 once 360 is added, and a
// hue that is NaN or infinite. Both give 0.
double teinteEnveloppee(double h) {
    double r = std::fmod(h, 360.0);
    if (r < 0) r += 360.0;
    return std::isfinite(r) && r < 360.0 ? r : 0.0;
}

}  // namespace

// Immediate construction: the same steps as the deferred form, taken through terminer() here
// instead of being left to a caller.
ColorPanel::ColorPanel(QWidget* parent) : QWidget(parent) {
    buildUi();
    EtapesConstruction contenus = construireContenus();
    contenus.terminer();
}

// Deferred construction: only the three empty sections exist on return, and someone else must run
// construireContenus. The panel keeps no copy of the parameters, so values given to setParams
// before the controls exist are not shown by controls made afterwards; setParams has to be called
// again once they are built.
ColorPanel::ColorPanel(QWidget* parent, ContenusDifferes) : QWidget(parent) {
    buildUi();
    // A press that would open a section makes the contents first.
    for (CollapsibleSection* section : sections_) {
        // Both widgets are watched because a press on the chevron is delivered to the chevron
        // first. A filter sees the press before its target does, which leaves time to build the
        // contents before the section reacts.
        section->header()->installEventFilter(this);
        section->chevron()->installEventFilter(this);
    }
}

void ColorPanel::buildUi() {
    disposition_ = new QVBoxLayout(this);
    disposition_->setContentsMargins(0, 0, 0, 0);
    // The 6 px gap between sections is for theme 1 with glass on and not forced opaque. It is
    // evaluated once, when the panel is built.
    const bool verre = theme::detail::gTheme == 1 && theme::detail::gVerre && !verre::detail::gOpaque;
    disposition_->setSpacing(verre ? 6 : 0);
    disposition_->addWidget(buildHslSection());
    disposition_->addWidget(buildGradingSection());
    disposition_->addWidget(buildCalibrationSection());
}

// Fills the sections in slices, suspending five times: after each of the three mixer pages, after
// the second grading wheel and before the calibration. The panel must outlive the coroutine, which
// uses its members after each resumption. The flag tested here is raised only at the very end, so
// a second call returns at once after a finished run, and a started run must finish before another
// begins.
EtapesConstruction ColorPanel::construireContenus() {
    if (contenusConstruits_) co_return;
    for (int page = 0; page < 3; ++page) {
        remplirPageMelangeur(page);
        co_await etapeSuivante();
    }
    pagesMelangeur_->setCurrentIndex(ModeSaturation);
    // The row goes in before the wheels so that it sits above them. It restores the saved scheme
    // without needing a wheel, since it does not move any.
    colonnes_[1]->addWidget(buildPaletteRow(colonnes_[1]->parentWidget()));
    for (int k = 0; k < 4; ++k) {
        remplirColonneGrading(k);
        if (k == 1) co_await etapeSuivante();
    }
    QWidget* contenuGrading = colonnes_[1]->parentWidget();
    fusion_ = makeSlider(tr("Fusion"), 0, 100, 50, 1, tr("Recouvrement entre les plages tonales (blending)"),
                         contenuGrading);
    equilibre_ = makeSlider(tr("Équilibre"), -100, 100, 0, 1, tr("Balance ombres / hautes lumières du color grading"),
                            contenuGrading);
    colonnes_[1]->addWidget(fusion_);
    colonnes_[1]->addWidget(equilibre_);
    co_await etapeSuivante();
    remplirEtalonnage();
    // A loupe is otherwise refreshed only by its wheel's signals or by a change of values, so each
    // one needs a first sample here.
    rafraichirLoupes();
    // From here on presses need no watching. After immediate construction no filter was installed,
    // and removing one that is not there does nothing.
    contenusConstruits_ = true;
    for (CollapsibleSection* section : sections_) {
        section->header()->removeEventFilter(this);
        section->chevron()->removeEventFilter(this);
    }
}

// Asks for the contents at each press until they are complete, so a receiver can get the signal
// more than once. The base class returns false, which lets the press go on to the header or
// chevron and open the section as usual.
bool ColorPanel::eventFilter(QObject* objet, QEvent* e) {
    if (!contenusConstruits_ && e->type() == QEvent::MouseButtonPress) emit contenusDemandes();
    return QWidget::eventFilter(objet, e);
}

// Makes a row wired to the panel's two signals: a change of value gives colorEdited, the end of
// the gesture colorCommitted. Both stay silent while synchronisation_ is set, so showing a photo's
// parameters is not reported as an edit of them.
SliderRow* ColorPanel::makeSlider(const QString& label, double minimum, double maximum, double defaut, double pas,
                                  const QString& aide, QWidget* parent) {
    auto* s = new SliderRow(label, minimum, maximum, defaut, pas, parent);
    s->setToolTip(aide);
    connect(s, &SliderRow::valueChanged, this, [this] {
        if (!synchronisation_) emit colorEdited();
    });
    connect(s, &SliderRow::editingFinished, this, [this] {
        if (!synchronisation_) emit colorCommitted();
    });
    return s;
}

// Makes a wheel wired like a slider, with one step more: the palette is followed before the signal
// goes out, so a listener that calls applyTo already reads the recalculated midtones and
// highlights. The wheel has no parent until it is added to a layout.
ColorWheel* ColorPanel::makeWheel(const QString& aide) {
    auto* roue = new ColorWheel;
    roue->setToolTip(aide);
    connect(roue, &ColorWheel::changed, this, [this, roue] {
        if (synchronisation_) return;
        suivrePaletteSi(roue);
        emit colorEdited();
    });
    connect(roue, &ColorWheel::committed, this, [this, roue] {
        if (synchronisation_) return;
        suivrePaletteSi(roue);
        emit colorCommitted();
    });
    return roue;
}

CollapsibleSection* ColorPanel::buildHslSection() {
    auto [section, colonne] = nouvelleSection(this, QStringLiteral("edition-melangeur-hsl"), tr("Mélangeur HSL"));
    sections_[0] = section;
    colonnes_[0] = colonne;
    auto* rangee = new QWidget;
    rangeeModes_ = new QHBoxLayout(rangee);
    rangeeModes_->setContentsMargins(0, 0, 2, 4);
    rangeeModes_->setSpacing(4);
    auto* groupe = new QButtonGroup(rangee);
    groupe->setExclusive(true);
    struct Mode {
        const char* texte;
        const char* aide;
        const char* nom;
        int page;
    } const modes[] = {
        {QT_TR_NOOP("Saturation"), QT_TR_NOOP("Régler la saturation de chaque bande"), "hslModeSaturation",
         ModeSaturation},
        {QT_TR_NOOP("Teinte"), QT_TR_NOOP("Régler la teinte de chaque bande"), "hslModeTeinte", ModeTeinte},
        {QT_TR_NOOP("Luminance"), QT_TR_NOOP("Régler la luminance de chaque bande"), "hslModeLuminance",
         ModeLuminance},
    };
    // The stack starts empty; remplirPageMelangeur adds its pages later, while the mode buttons
    // are there from the start.
    pagesMelangeur_ = new QStackedWidget;
    QPushButton* parPage[3] = {};
    for (const Mode& m : modes) {
        auto* b = new QPushButton(tr(m.texte), rangee);
        b->setToolTip(tr(m.aide));
        b->setObjectName(QString::fromLatin1(m.nom));
        b->setCheckable(true);
        b->setMinimumHeight(24);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        theme::reappliquerApparence(b, styleBoutonMode);
        // The button's id is its page's index in the stack, which lets idClicked drive
        // setCurrentIndex directly.
        groupe->addButton(b, m.page);
        rangeeModes_->addWidget(b, 1);
        parPage[m.page] = b;
    }
    // This array runs hue, saturation, luminance, whereas the pages run saturation, hue,
    // luminance. A page number therefore cannot index it directly.
    boutonsMode_ = {parPage[ModeTeinte], parPage[ModeSaturation], parPage[ModeLuminance]};
    connect(groupe, &QButtonGroup::idClicked, pagesMelangeur_, &QStackedWidget::setCurrentIndex);
    parPage[ModeSaturation]->setChecked(true);
    colonne->addWidget(rangee);
    colonne->addWidget(pagesMelangeur_);
    return section;
}

// One mode's eight band sliders, in the mixer's pages.
void ColorPanel::remplirPageMelangeur(int page) {
    // Made in place: a subtree moved under a styled parent is re-polished.
    auto* w = new QWidget(pagesMelangeur_);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // Converts from page order to the order of boutonsMode_: page 0 (saturation) takes entry 1,
    // page 1 (hue) entry 0 and page 2 entry 2.
    const QPushButton* bouton = boutonsMode_[page == ModeTeinte ? 0u : page == ModeSaturation ? 1u : 2u];
    const QString texteMode = bouton->text();
    for (int b = 0; b < 8; ++b) {
        const QString nom = trCouleur(kBandes[b].nom);
        // The tooltip joins the mode button's translated text and the band's name, as in
        // "Saturation, bande rouge".
        SliderRow* s = makeSlider(nom, -100, 100, 0, 1, tr("%1, bande %2").arg(texteMode, nom.toLower()), w);
        s->setBandColor(kBandes[b].couleur);
        s->setTrackGradient(degradeBande(page, kBandes[b].centre));
        v->addWidget(s);
        (page == ModeTeinte ? teintes_ : page == ModeSaturation ? saturations_ : luminances_)[std::size_t(b)] = s;
    }
    // The stack numbers pages in order of addition, so the pages must be filled in the order 0, 1,
    // 2 for the button ids to reach the right one.
    pagesMelangeur_->addWidget(w);
}

// Builds the scheme picker: a label with the current scheme's name, then nine buttons whose group
// id is the scheme number. Scheme 0 leaves the wheels independent, as recalerPalette does nothing
// for it.
QWidget* ColorPanel::buildPaletteRow(QWidget* parent) {
    auto* bloc = new QWidget(parent);
    bloc->setObjectName(QStringLiteral("gradingPalette"));
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 1, 0, 1);
    colonne->setSpacing(2);
    auto* haut = new QHBoxLayout;
    haut->setContentsMargins(0, 0, 0, 0);
    haut->setSpacing(6);
    auto* libelle = new QLabel(tr("Palette"), bloc);
    libelle->setObjectName(QStringLiteral("gradingPaletteLibelle"));
    libelle->setFixedWidth(84);
    libelle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    libelle->setToolTip(tr("Choisissez un schéma\u00a0: la roue des ombres règle alors les tons moyens et les hautes "
                           "lumières. Ces deux roues restent réglables à la main."));
    haut->addWidget(libelle);
    nomPalette_ = new QLabel(bloc);
    nomPalette_->setObjectName(QStringLiteral("gradingPaletteNom"));
    nomPalette_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    theme::reappliquerApparence(nomPalette_,
                                [] { return QStringLiteral("color:%1;").arg(theme::detail::gJetons.txtdim.name()); });
    haut->addWidget(nomPalette_, 1);
    colonne->addLayout(haut);

    auto* bas = new QHBoxLayout;
    bas->setContentsMargins(0, 0, 0, 0);
    bas->setSpacing(2);
    groupePalette_ = new QButtonGroup(bloc);
    groupePalette_->setObjectName(QStringLiteral("gradingPaletteSchemas"));
    groupePalette_->setExclusive(true);
    for (int s = 0; s <= 8; ++s) {
        auto* b = new QToolButton(bloc);
        b->setObjectName(QStringLiteral("gradingPaletteSchema%1").arg(s));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(28, 26);
        // Choosing a scheme with the mouse leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(nomSchemaPalette(s));
        // The buttons carry an icon and no text, so a screen reader needs the name given here.
        b->setAccessibleName(nomSchemaPalette(s));
        theme::reappliquerApparence(b, styleBoutonSchema);
        groupePalette_->addButton(b, s);
        bas->addWidget(b);
    }
    bas->addStretch(1);
    colonne->addLayout(bas);
    // The loop above sets no icon; redessinerIconesPalette is what draws them, and it is attached
    // here so that they can be redrawn with the appearance.
    theme::attacherGesteApparence(bloc, [this] { redessinerIconesPalette(); });

    // A missing or non-numeric setting reads as 0, and a number that is not a valid scheme is
    // replaced by 0. The state is set directly rather than through choisirSchemaPalette, so
    // opening the panel neither rewrites the setting nor moves a wheel. Each valid scheme needs a
    // button in the loop above, since button() is used at once.
    const int lu = QSettings().value(kClePalette, 0).toInt();
    schemaPalette_ = engine::schemaPaletteValide(lu) ? lu : 0;
    groupePalette_->button(schemaPalette_)->setChecked(true);
    nomPalette_->setText(nomSchemaPalette(schemaPalette_));
    connect(groupePalette_, &QButtonGroup::idClicked, this, [this](int id) { choisirSchemaPalette(id); });
    return bloc;
}

CollapsibleSection* ColorPanel::buildGradingSection() {
    auto [section, colonne] = nouvelleSection(this, QStringLiteral("edition-color-grading"), tr("Color grading"));
    sections_[1] = section;
    colonnes_[1] = colonne;
    return section;
}

// One wheel of the grading with its title, loupe and luminance row.
void ColorPanel::remplirColonneGrading(int k) {
    QVBoxLayout* colonne = colonnes_[1];
    // The order is shadows, midtones, highlights, global, the same as the wheel arrays of
    // setParams and applyTo. Index 0 also has a role of its own: it is the wheel the palette
    // follows.
    struct Colonne {
        const char* titre;
        const char* nom;
        const char* aideRoue;
        const char* libelleLuminance;
        const char* aideLuminance;
    } const colonnes[] = {
        {QT_TR_NOOP("Ombres"), "gradingColonneOmbres", QT_TR_NOOP("Teinte et saturation des ombres"),
         QT_TR_NOOP("Luminance ombres"), QT_TR_NOOP("Luminance de la plage «\u00a0ombres\u00a0»")},
        {QT_TR_NOOP("Tons moyens"), "gradingColonneTonsMoyens", QT_TR_NOOP("Teinte et saturation des tons moyens"),
         QT_TR_NOOP("Luminance tons moyens"), QT_TR_NOOP("Luminance de la plage «\u00a0tons moyens\u00a0»")},
        {QT_TR_NOOP("Hautes lumières"), "gradingColonneHautesLumieres",
         QT_TR_NOOP("Teinte et saturation des hautes lumières"), QT_TR_NOOP("Luminance hautes lumières"),
         QT_TR_NOOP("Luminance de la plage «\u00a0hautes lumières\u00a0»")},
        {QT_TR_NOOP("Global"), "gradingColonneGlobal", QT_TR_NOOP("Teinte et saturation appliquées à toute l'image"),
         QT_TR_NOOP("Luminance globale"), QT_TR_NOOP("Luminance de la plage «\u00a0global\u00a0»")},
    };
    const Colonne& c = colonnes[k];
    auto* ligne = new QWidget(colonne->parentWidget());
    ligne->setObjectName(QString::fromLatin1(c.nom));
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    ColorWheel* roue = makeWheel(tr(c.aideRoue));
    roue->setFixedSize(64, 64);
    h->addWidget(roue, 0, Qt::AlignVCenter);
    auto* droite = new QWidget(ligne);
    auto* v = new QVBoxLayout(droite);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    const QString titre = tr(c.titre);
    auto* libelle = new QLabel(titre, droite);
    libelle->setObjectName(QStringLiteral("gradingTitre"));
    libelle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    v->addWidget(libelle);
    auto* loupe = new ColorLoupe(ColorLoupe::Panneau, droite);
    // The side of the averaged square is the centre pixel plus the radius on both sides: a radius
    // of 2 would read as 5 pixels.
    const QString aide = tr("Montre la couleur choisie pour «\u00a0%1\u00a0», moyennée sur %2 pixels de côté.")
                             .arg(titre.toLower())
                             .arg(2 * loupe->rayon() + 1);
    loupe->setProperty("aideLoupe", aide);
    loupe->setToolTip(aide);
    v->addWidget(loupe);
    h->addWidget(droite, 1);
    // These connections ignore synchronisation_, so the loupe follows its wheel even when the
    // panel reports no edit. With the loupe as context, they end when it is destroyed.
    connect(roue, &ColorWheel::changed, loupe, [this, roue, loupe] { rafraichirLoupe(roue, loupe); });
    connect(roue, &ColorWheel::committed, loupe, [this, roue, loupe] { rafraichirLoupe(roue, loupe); });
    roues_[std::size_t(k)] = roue;
    loupes_[std::size_t(k)] = loupe;
    colonne->addWidget(ligne);
    luminancesGrading_[std::size_t(k)] =
        makeSlider(tr(c.libelleLuminance), -100, 100, 0, 1, tr(c.aideLuminance), colonne->parentWidget());
    colonne->addWidget(luminancesGrading_[std::size_t(k)]);
}

CollapsibleSection* ColorPanel::buildCalibrationSection() {
    auto [section, colonne] = nouvelleSection(this, QStringLiteral("edition-etalonnage"), tr("Étalonnage"));
    // Kept apart from sections_ because detacherEtalonnage hands this one section over to be
    // placed elsewhere.
    etalonnage_ = section;
    sections_[2] = section;
    colonnes_[2] = colonne;
    return section;
}

// Fills the calibration: the shadow tint, then a choice of primary that shows one page of hue and
// saturation at a time. Red, green and blue keep the same order in the combo box, the pages and
// the slider arrays; setParams and applyTo rely on it for redHue, greenHue and blueHue.
void ColorPanel::remplirEtalonnage() {
    QVBoxLayout* colonne = colonnes_[2];
    QWidget* contenu = colonne->parentWidget();
    teinteOmbres_ =
        makeSlider(tr("Teinte des ombres"), -100, 100, 0, 1, tr("Teinte des ombres (shadow tint)"), contenu);
    teinteOmbres_->setTrackGradient({{0.0, QColor(104, 172, 100)}, {1.0, QColor(196, 100, 188)}});
    colonne->addWidget(teinteOmbres_);
    choixPrimaire_ = new QComboBox(contenu);
    choixPrimaire_->setObjectName(QStringLiteral("calibrationPrimaire"));
    choixPrimaire_->addItems({tr("Rouge"), tr("Vert"), tr("Bleu")});
    colonne->addWidget(choixPrimaire_);
    pagesPrimaires_ = new PileReglages(contenu);
    struct Primaire {
        const char* titre;
        const char* aide;
        int teinte;
    } const primaires[] = {
        {QT_TR_NOOP("Primaire rouge"), QT_TR_NOOP("Étalonnage du primaire rouge"), 0},
        {QT_TR_NOOP("Primaire vert"), QT_TR_NOOP("Étalonnage du primaire vert"), 120},
        {QT_TR_NOOP("Primaire bleu"), QT_TR_NOOP("Étalonnage du primaire bleu"), 240},
    };
    for (int i = 0; i < 3; ++i) {
        const Primaire& p = primaires[i];
        auto* page = new QWidget(pagesPrimaires_);
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        auto* titre = new QLabel(tr(p.titre), page);
        // The title's colour comes from the primary's hue alone (green: 120 / 360, about 0.33), so
        // the lambda captures it by value and does not read the theme.
        const QString couleur = QColor::fromHslF(float(p.teinte / 360.0), 0.55f, 0.62f).name();
        theme::reappliquerApparence(titre, [couleur] { return QStringLiteral("color:%1; font-weight:600;").arg(couleur); });
        v->addWidget(titre);
        const QString aide = tr(p.aide);
        SliderRow* t = makeSlider(tr("Teinte"), -100, 100, 0, 1, aide, page);
        // Nine stops, 11.25 degrees apart, cover 45 degrees on each side of the primary: blue runs
        // from 195 to 285, and red starts at -45, wrapped to 315.
        QList<std::pair<double, QColor>> arrets;
        for (int k = 0; k <= 8; ++k)
            arrets.append({k / 8.0, QColor::fromHsl(enveloppe(int(std::lround(p.teinte - 45 + 11.25 * k))), 170, 118)});
        t->setTrackGradient(arrets);
        SliderRow* s = makeSlider(tr("Saturation"), -100, 100, 0, 1, aide, page);
        s->setTrackGradient({{0.0, QColor::fromHsl(p.teinte, 0, 118)}, {1.0, QColor::fromHsl(p.teinte, 200, 118)}});
        v->addWidget(t);
        v->addWidget(s);
        teintesPrimaires_[std::size_t(i)] = t;
        saturationsPrimaires_[std::size_t(i)] = s;
        pagesPrimaires_->addWidget(page);
    }
    // Connected once both are filled: the combo box and the stack each start on index 0, so they
    // agree without a first signal.
    connect(choixPrimaire_, &QComboBox::currentIndexChanged, pagesPrimaires_, &QStackedWidget::setCurrentIndex);
    colonne->addWidget(pagesPrimaires_);
}

namespace {

// Skips a control that is not built yet, which lets setParams run on a panel whose sections are
// still empty.
void poser(SliderRow* ligne, double valeur) {
    if (ligne != nullptr) ligne->setValue(valeur);
}

// Leaves the field as it was when the control is not built, so the photo's own value survives
// instead of being replaced by a default.
void lire(const SliderRow* ligne, double& champ) {
    if (ligne != nullptr) champ = ligne->value();
}

}  // namespace

// Shows p in the controls without emitting an edit. The palette is not applied either, because the
// wheels' handlers return while synchronisation_ is set: midtones and highlights appear as stored,
// even if they do not match the chosen scheme. The flag is lowered only after the last control is
// set.
void ColorPanel::setParams(const engine::DevelopParams& p) {
    synchronisation_ = true;
    for (std::size_t b = 0; b < 8; ++b) {
        poser(teintes_[b], p.hsl[b].hue);
        poser(saturations_[b], p.hsl[b].sat);
        poser(luminances_[b], p.hsl[b].lum);
    }
    const engine::ColorGradeWheel* roues[4] = {&p.colorGrading.shadows, &p.colorGrading.midtones,
                                              &p.colorGrading.highlights, &p.colorGrading.global};
    for (std::size_t k = 0; k < 4; ++k) {
        if (roues_[k] != nullptr) roues_[k]->setValues(roues[k]->hue, roues[k]->sat);
        poser(luminancesGrading_[k], roues[k]->lum);
    }
    poser(fusion_, p.colorGrading.blending);
    poser(equilibre_, p.colorGrading.balance);
    poser(teinteOmbres_, p.shadowTint);
    poser(teintesPrimaires_[0], p.redHue);
    poser(saturationsPrimaires_[0], p.redSaturation);
    poser(teintesPrimaires_[1], p.greenHue);
    poser(saturationsPrimaires_[1], p.greenSaturation);
    poser(teintesPrimaires_[2], p.blueHue);
    poser(saturationsPrimaires_[2], p.blueSaturation);
    rafraichirLoupes();
    synchronisation_ = false;
}

// Writes the controls' values over p and leaves its other fields alone, so p should already hold
// the photo's full parameters. The chosen scheme is not written; only the wheel values it produced
// are.
void ColorPanel::applyTo(engine::DevelopParams* p) const {
    if (p == nullptr) return;
    for (std::size_t b = 0; b < 8; ++b) {
        lire(teintes_[b], p->hsl[b].hue);
        lire(saturations_[b], p->hsl[b].sat);
        lire(luminances_[b], p->hsl[b].lum);
    }
    engine::ColorGradeWheel* roues[4] = {&p->colorGrading.shadows, &p->colorGrading.midtones,
                                        &p->colorGrading.highlights, &p->colorGrading.global};
    for (std::size_t k = 0; k < 4; ++k) {
        if (roues_[k] != nullptr) {
            roues[k]->hue = roues_[k]->teinte();
            roues[k]->sat = roues_[k]->saturation();
        }
        lire(luminancesGrading_[k], roues[k]->lum);
    }
    lire(fusion_, p->colorGrading.blending);
    lire(equilibre_, p->colorGrading.balance);
    lire(teinteOmbres_, p->shadowTint);
    lire(teintesPrimaires_[0], p->redHue);
    lire(saturationsPrimaires_[0], p->redSaturation);
    lire(teintesPrimaires_[1], p->greenHue);
    lire(saturationsPrimaires_[1], p->greenSaturation);
    lire(teintesPrimaires_[2], p->blueHue);
    lire(saturationsPrimaires_[2], p->blueSaturation);
}

// Puts the widget before the mode buttons. The layout gives it the row as parent, and the row then
// owns it.
void ColorPanel::poserPipetteMelangeur(QWidget* pipette) {
    if (pipette == nullptr || rangeeModes_ == nullptr) return;
    rangeeModes_->insertWidget(0, pipette);
}

// Takes the calibration out of the panel's layout so the caller can place it elsewhere. Removal
// from a layout does not change the parent, so the section stays the panel's child until it is
// placed. A repeated call just returns it again. The panel goes on filling, reading and writing
// its controls, so it must stay alive as long as they are used.
QWidget* ColorPanel::detacherEtalonnage() {
    if (etalonnage_ != nullptr && disposition_ != nullptr && disposition_->indexOf(etalonnage_) >= 0)
        disposition_->removeWidget(etalonnage_);
    return etalonnage_;
}

// Remembers the scheme in the application settings, not in the photo, then recalculates the
// dependent wheels. If they were recalculated, the two signals together report one complete edit;
// scheme 0 or wheels not yet built give none.
void ColorPanel::choisirSchemaPalette(int schema) {
    if (!engine::schemaPaletteValide(schema)) return;
    schemaPalette_ = schema;
    QSettings().setValue(kClePalette, schema);
    if (nomPalette_ != nullptr) nomPalette_->setText(nomSchemaPalette(schema));
    if (groupePalette_ != nullptr) {
        QAbstractButton* b = groupePalette_->button(schema);
        // Checking a button from code does not emit idClicked, so this cannot call the method
        // again.
        if (b != nullptr && !b->isChecked()) b->setChecked(true);
    }
    if (recalerPalette() && !synchronisation_) {
        emit colorEdited();
        emit colorCommitted();
    }
}

// Recomputes the midtones and highlights wheels from the shadows' hue and saturation, and tells
// whether it did. Luminances are left alone. It emits no panel signal itself: the callers do that,
// once all the wheels agree.
bool ColorPanel::recalerPalette() {
    if (schemaPalette_ == 0 || roues_[0] == nullptr || roues_[1] == nullptr || roues_[2] == nullptr) return false;
    engine::ColorGradeWheel reference;
    reference.hue = roues_[0]->teinte();
    reference.sat = roues_[0]->saturation();
    engine::ColorGradeWheel milieu, hautes;
    engine::appliquerPalette(schemaPalette_, reference, milieu, hautes);
    // The scheme's hues are wrapped before they reach the wheels.
    roues_[1]->setValues(teinteEnveloppee(milieu.hue), milieu.sat);
    roues_[2]->setValues(teinteEnveloppee(hautes.hue), hautes.sat);
    rafraichirLoupe(roues_[1], loupes_[1]);
    rafraichirLoupe(roues_[2], loupes_[2]);
    return true;
}

// Only the shadows wheel triggers the palette. The midtones and highlights can thus be adjusted by
// hand, and keep that adjustment until the shadows wheel moves again or a scheme is chosen.
void ColorPanel::suivrePaletteSi(ColorWheel* roue) {
    if (roue != nullptr && roue == roues_[0]) recalerPalette();
}

// Gives the loupe the wheel's disc image and the point chosen on it, rounded to the nearest pixel:
// 31.6 becomes 32.
void ColorPanel::rafraichirLoupe(ColorWheel* roue, ColorLoupe* loupe) {
    if (roue == nullptr || loupe == nullptr) return;
    const QPointF p = roue->positionPoint();
    loupe->poserEchantillon(roue->imageDisque(), QPoint(int(std::lround(p.x())), int(std::lround(p.y()))), 2);
}

void ColorPanel::rafraichirLoupes() {
    for (std::size_t k = 0; k < 4; ++k) rafraichirLoupe(roues_[k], loupes_[k]);
}

// Does nothing before the palette row exists. The ids 0 to 8 are those given in buildPaletteRow.
void ColorPanel::redessinerIconesPalette() {
    if (groupePalette_ == nullptr) return;
    for (int s = 0; s <= 8; ++s)
        if (QAbstractButton* b = groupePalette_->button(s)) b->setIcon(iconeSchemaPalette(s));
}

}  // namespace vantorel

#include "moc_color_panel.cpp"
