// The masks page's own widgets, step by step, and what follows each list
// update.

#include "ui/develop/tools/masques/page_masques.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ui/develop/aides_panneau.h"
#include "ui/develop/curve_plot.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/masques/mask_layers_panel.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {

namespace {

using Type = engine::LocalMask::Type;
using Op = engine::LocalMask::ComponentOp;

// The tokens live in one global of the theme and come back by reference, so a paint or a style
// function that runs again reads the values held at that moment, not a copy taken when the page
// was built.
const theme::Jetons& jetons() { return theme::detail::gJetons; }

// The text must hold a %1, put where French typography wants a no-break space, as before a colon.
// A bare percent sign such as the one in "(%)" has no digit after it, so arg leaves it alone.
QString avecNbsp(const QString& texte) { return texte.arg(theme::kNbsp); }

// Looks the text up in the context of the list panel, so that the words shared with the list
// ("Inverser", "Masque %1") have one translation in both places. The strings of this page go
// through PageMasques::tr, which uses another context.
QString trListe(const char* texte) { return QCoreApplication::translate("vantorel::MaskLayersPanel", texte); }

// Gives the 8 pixel side inset to rows laid out in the selection block or the brush block, whose
// layouts have no margins. Rows made by ligneReglage do without it, since the content layout made
// in section() already insets them. The widget is returned so that the call can wrap a
// construction.
QWidget* marges(QWidget* w) {
    w->setContentsMargins(8, 0, 8, 0);
    return w;
}

// Returns the row it was given, so that a row can be built, described and stored in one
// expression. An empty text is accepted, for rows that only need an object name; a null name
// leaves the object name unset.
SliderRow* avecInfobulle(SliderRow* ligne, const QString& texte, const char* nom = nullptr) {
    ligne->setToolTip(texte);
    if (nom != nullptr) ligne->setObjectName(QLatin1String(nom));
    return ligne;
}

// The plus on an accent disc of the "new mask" button.
QIcon iconeNouveauMasque() {
    // At a pixel ratio of 2, the 40 by 40 pixels make an icon of 20 by 20 logical units, the icon
    // size of the button that shows it. The coordinates below are logical: the disc goes from 1 to
    // 19 and the plus from 5 to 15, both centred on 10.
    QPixmap pm(40, 40);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it has ended before the pixmap is handed to
        // the icon; a pixmap should not be copied while a painter is still active on it.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(jetons().acc);
        p.drawEllipse(QRectF(1, 1, 18, 18));
        ToolRail::paintToolIcon(p, ToolRail::Add, QRectF(5, 5, 10, 10), Qt::white);
    }
    return QIcon(pm);
}


}  // namespace

// A button with its icon above a short label. The label is kept in libelleCourt_ and not given to
// QPushButton as its text, because sizeHint and paintEvent lay it out themselves below the icon.
BoutonCreationMasque::BoutonCreationMasque(const QString& libelleCourt, QWidget* parent)
    : QPushButton(parent), libelleCourt_(libelleCourt) {
    // The button has no text() of its own, so the property lets code that only knows a QWidget
    // read the label.
    setProperty("libelleCourt", libelleCourt_);
    setIconSize(QSize(22, 22));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

BoutonCreationMasque::~BoutonCreationMasque() = default;

// Keeps the minimum height in step with the font. The base class handles the event first, so that
// the new font or style is in place when sizeHint measures the label.
bool BoutonCreationMasque::event(QEvent* e) {
    const bool resultat = QPushButton::event(e);
    switch (e->type()) {
    case QEvent::Polish:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // Set only when it differs, since a new minimum height asks the parent for another layout.
        // Without this minimum, a larger font could have its label cut by a layout short of room.
        if (sizeHint().height() != minimumSize().height()) setMinimumHeight(sizeHint().height());
        break;
    default:
        break;
    }
    return resultat;
}

// Measures with the label's font, not the widget's, so that it agrees with paintEvent. The wider
// of label and icon sets the width. The 15 pixels of height are the gap of 3 between icon and
// label plus 12 of padding: a 22 pixel icon over a label 14 pixels high gives 51.
QSize BoutonCreationMasque::sizeHint() const {
    const QFontMetricsF fm(policeLibelle());
    const QSize icone = iconSize();
    const int largeur = int(std::ceil(std::max(fm.horizontalAdvance(libelleCourt_), qreal(icone.width())))) + 8;
    const int hauteur = icone.height() + int(std::ceil(fm.ascent() + fm.descent())) + 15;
    return {largeur, hauteur};
}

// Paints in layers: the style's own button background, the accent tint when checked, then icon and
// label. A change to the gap or to the text height here must be made in sizeHint too.
void BoutonCreationMasque::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Emptied so that the style draws only the button itself; an icon left in the option would be
    // drawn a second time, at the style's own place.
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButton, &option, &p, this);

    p.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        QColor fond = jetons().acc;
        fond.setAlphaF(0.28f);
        const qreal rayon = jetons().rayonpetit;
        p.setPen(Qt::NoPen);
        p.setBrush(fond);
        p.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), rayon, rayon);
    }
    const QFont police = policeLibelle();
    const QFontMetricsF fm(police);
    const int t = int(std::ceil(fm.ascent() + fm.descent()));
    const QSize icone = iconSize();
    // Centres the icon, the gap of 3 and the label as one group. With a height of 51, an icon of
    // 22 and a text of 14, y0 is (51 - 22 - 14 - 3) / 2 = 6; the label then ends at 45, which
    // leaves the same 6 below.
    const int y0 = (height() - icone.height() - t - 3) / 2;
    icon().paint(&p, QRect((width() - icone.width()) / 2, y0, icone.width(), icone.height()), Qt::AlignCenter,
                 isEnabled() ? QIcon::Normal : QIcon::Disabled, isChecked() ? QIcon::On : QIcon::Off);
    p.setFont(police);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(QRect(0, y0 + icone.height() + 3, width(), t), Qt::AlignCenter, libelleCourt_);
}

QFont BoutonCreationMasque::policeLibelle() const {
    QFont f = font();
    // QFont refuses a pixel size of zero or less, hence the floor of 1. The family and weight stay
    // those of the widget, so a style sheet can still change them.
    f.setPixelSize(std::max(1, jetons().fontpetite));
    return f;
}

// ---- The page

PageMasques::PageMasques(OutilMasques& outil, Liens liens, QWidget* page, QVBoxLayout* lPage)
    : QObject(page), outil_(outil), liens_(std::move(liens)), page_(page), lPage_(lPage) {}

PageMasques::~PageMasques() = default;

// Hides QObject::tr: the texts of this class are looked up in the context of the develop view, not
// in one named after PageMasques. A string moved to another context loses its translation until
// the catalogues follow.
QString PageMasques::tr(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

// Read from the session at each call and never cached here, because the list changes through undo,
// deletion and reordering without passing through this page.
int PageMasques::nombreMasques() const { return int(outil_.session().params().masks.size()); }

// The guard to pass before indexing masks with the tool's selection, which is a plain integer and
// can be -1 or past the end. With an empty list it is false for every index. Whether mask mode is
// on plays no part.
bool PageMasques::selectionValide() const {
    return outil_.selectionne() >= 0 && outil_.selectionne() < nombreMasques();
}

// The type whose controls and title are shown: that of the selected component when there is one,
// else that of the mask itself. In a linear mask whose brush component 1 is selected the answer is
// Brush; with the component at -1 or out of range it is Linear.
engine::LocalMask::Type PageMasques::typeForme(const engine::LocalMask& m) const {
    const int c = outil_.composantSelectionne();
    return c >= 0 && c < int(m.components.size()) ? m.components[std::size_t(c)].type : m.type;
}

// Closes an edit as one history step. The rows call it on editingFinished only, so that a drag
// through many values leaves one step and not one for each value.
void PageMasques::commitMasque() const { outil_.commitMasque(tr("Masque")); }

// The counterpart of commitMasque while a control moves: it goes to the owner through a link that
// may be unset, in which case nothing happens.
void PageMasques::editionEnDirect() const {
    if (liens_.editionEnDirect) liens_.editionEnDirect();
}

// Copies the tool's overlay state into the hidden box without emitting toggled. With the signal
// on, the box's handler would run, and that handler itself ends by calling this method.
void PageMasques::refleter(bool etat) const {
    const QSignalBlocker bloque(superposition_);
    superposition_->setChecked(etat);
}

// A range row of the masks page: live edit while it moves, commit on release.
SliderRow* PageMasques::lignePlage(const QString& libelle, double min, double max, double defaut) {
    // The row becomes a child of hoteSel_, so construireBlocSelection must have run. It is not put
    // in any layout here: the caller places it, and a row later added to a section's layout moves
    // to that section's content.
    auto* ligne = new SliderRow(libelle, min, max, defaut, 1, hoteSel_);
    marges(ligne);
    connect(ligne, &SliderRow::valueChanged, this, [this] { editionEnDirect(); });
    connect(ligne, &SliderRow::editingFinished, this, [this] { commitMasque(); });
    return ligne;
}

// An adjustment row of the light section and those after it, made in the
// content that holds it, so that no move restyles it.
SliderRow* PageMasques::ligneReglage(QWidget* hote, const QString& libelle, double min, double max, double defaut,
                                     double pas) {
    // Same pair of connections as lignePlage, without the side margins, and with a step chosen by
    // the caller since exposure needs a finer one than the others.
    auto* ligne = new SliderRow(libelle, min, max, defaut, pas, hote);
    connect(ligne, &SliderRow::valueChanged, this, [this] { editionEnDirect(); });
    connect(ligne, &SliderRow::editingFinished, this, [this] { commitMasque(); });
    return ligne;
}

// Appends a hidden collapsible section to the selection block and returns it with the layout its
// rows go in. The order of the calls is therefore the order on the page, except for the sections
// that are moved afterwards. The content widget is reached as the parentWidget of the returned
// layout.
std::pair<CollapsibleSection*, QVBoxLayout*> PageMasques::section(const char* id, const QString& titre,
                                                                 const char* nom) {
    auto* section = new CollapsibleSection(QLatin1String(id), titre, hoteSel_, false);
    // The object name is a key and not just a label: ajouterAuStandard finds the sections by it
    // among the direct children of hoteSel_.
    section->setObjectName(QLatin1String(nom));
    auto* contenu = new QWidget(section);
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(8, 8, 8, 10);
    l->setSpacing(6);
    section->setContent(contenu);
    section->hide();
    lSel_->addWidget(section);
    return std::pair{section, l};
}

// First of the building steps: it makes the button, the creation area and its layout, which
// construirePlage completes. The area is not yet in the page's layout at the end of this method;
// construirePlage puts it there.
void PageMasques::construireCreation() {
    // A reference into the tool's state. Storing a control there is what lets the tool fill it
    // from the settings and read it back, so a row kept only in a local variable would take no
    // part in that exchange.
    ControlesMasque& cm = outil_.controlesMasque();
    // ---- The list caption and the "new mask" button
    cm.legendeListe = flatCaption(tr("Masques"), page_);
    cm.legendeListe->setObjectName(QStringLiteral("maskListCaption"));
    cm.legendeListe->setToolTip(
        avecNbsp(tr("Chaque composante ajoute ou retranche une zone%1; le masque final les combine toutes.")));
    lPage_->addWidget(cm.legendeListe);

    creerNouveau_ = new QPushButton(tr("Créer un nouveau masque"), page_);
    creerNouveau_->setObjectName(QStringLiteral("maskCreateNewBtn"));
    creerNouveau_->setMinimumHeight(40);
    creerNouveau_->setCursor(Qt::PointingHandCursor);
    creerNouveau_->setToolTip(tr("Choisir le type du prochain masque"));
    creerNouveau_->setIconSize(QSize(20, 20));
    // The icon is painted with the accent colour, so it is given to the theme as an action to
    // carry out and not set once. The button is captured by value, which leaves the action
    // independent of the page object.
    theme::attacherGesteApparence(creerNouveau_, [b = creerNouveau_] { b->setIcon(iconeNouveauMasque()); });
    // Passed as a function for the same reason: the colours are read from the tokens each time the
    // sheet is built.
    theme::reappliquerApparence(creerNouveau_, [] {
        return QStringLiteral("QPushButton{background:transparent;border:0;text-align:left;padding:4px 0 4px 2px;"
                              "color:%1;}QPushButton:hover{color:%2;}")
            .arg(jetons().txt.name(), jetons().acc.name());
    });
    lPage_->addWidget(creerNouveau_);

    // ---- The creation area
    creation_ = new QWidget(page_);
    creation_->setObjectName(QStringLiteral("maskCreation"));
    lCreation_ = new QVBoxLayout(creation_);
    lCreation_->setContentsMargins(0, 0, 0, 0);
    lCreation_->setSpacing(8);
    lCreation_->addWidget(flatCaption(tr("Nouveau masque"), creation_));

    auto* formes = new QWidget(creation_);
    formes->setObjectName(QStringLiteral("maskFormes"));
    auto* lFormes = new QHBoxLayout(formes);
    lFormes->setContentsMargins(0, 0, 0, 0);
    lFormes->setSpacing(8);
    // One creation button per entry. The visible label is short to fit under the icon ("Radial"),
    // so the name given to assistive tools is a separate, fuller one ("Dégradé radial").
    struct Forme {
        const char* libelle;
        const char* nom;  // object name, none when null
        ToolRail::Icon icone;
        const char* nomAccessible;
        const char* infobulle;
        Type type;
        bool objet;  // the object brush instead of a new mask of `type`
    };
    // The table is static and built once, so it holds marked source strings and leaves the
    // translation to tr() in the loop. For the object entry the type has no effect, since the
    // click handler tests `objet` first.
    static const Forme kFormes[] = {
        {QT_TR_NOOP("Pinceau"), nullptr, ToolRail::Brush, QT_TR_NOOP("Pinceau"),
         QT_TR_NOOP("Peignez sur l'image pour créer un masque pinceau (Alt\u00a0: gomme)."), Type::Brush, false},
        {QT_TR_NOOP("Linéaire"), nullptr, ToolRail::LinearGradient, QT_TR_NOOP("Dégradé linéaire"),
         QT_TR_NOOP("Glissez sur l'image pour poser un masque en dégradé linéaire."), Type::Linear, false},
        {QT_TR_NOOP("Radial"), nullptr, ToolRail::RadialGradient, QT_TR_NOOP("Dégradé radial"),
         QT_TR_NOOP("Glissez sur l'image pour poser un masque en dégradé radial."), Type::Radial, false},
        {QT_TR_NOOP("Objet"), "maskObjetBtn", ToolRail::Scribble, QT_TR_NOOP("Objet au pinceau"),
         QT_TR_NOOP("Peignez grossièrement l'objet sur la photo%1: un modèle local sur cet ordinateur en trouve le "
                    "contour. Échap pour annuler."),
         Type::Brush, true},
    };
    for (const Forme& f : kFormes) {
        auto* b = new BoutonCreationMasque(tr(f.libelle), formes);
        if (f.nom != nullptr) b->setObjectName(QLatin1String(f.nom));
        // Copied out of the table entry so that the action stored with the theme captures a plain
        // value.
        const ToolRail::Icon icone = f.icone;
        theme::attacherGesteApparence(b, [b, icone] { b->setIcon(iconeOutilRail(icone)); });
        b->setAccessibleName(tr(f.nomAccessible));
        const QString aide = tr(f.infobulle);
        // Only the object entry has a %1 to fill; calling arg on a text without a marker makes Qt
        // print a warning, hence the test.
        b->setToolTip(aide.contains(QLatin1String("%1")) ? aide.arg(theme::kNbsp) : aide);
        b->setAccessibleDescription(b->toolTip());
        lFormes->addWidget(b, 1);
        const Type type = f.type;
        const bool objet = f.objet;
        // A click leads to one of three paths. The object brush goes to the owner, if the link is
        // set. Linear and radial only arm the gradient tool, and the mask waits for the drag on
        // the photo. The plain brush adds its mask at once, ready for the strokes.
        connect(b, &QPushButton::clicked, this, [this, type, objet] {
            if (objet) {
                if (liens_.objetAuPinceau) liens_.objetAuPinceau();
            } else if (type == Type::Linear || type == Type::Radial) {
                // The index -1 names no existing mask, so the drag makes a new one; lierListe
                // passes a real index to draw a component into that mask.
                outil_.armerDegrade(type, -1, Op::Add);
            } else {
                outil_.addMask(type);
            }
        });
    }
    lCreation_->addWidget(formes);
}

// Completes the creation area with the range button and its menu, then places the area in the page
// and connects the button that opens it. It needs creation_, lCreation_ and creerNouveau_ from
// construireCreation.
void PageMasques::construirePlage() {
    auto* plage = new QPushButton(tr("Plage"), creation_);
    plage->setObjectName(QStringLiteral("maskPlageBtn"));
    plage->setMinimumHeight(22);
    plage->setToolTip(tr("Masque des pixels d'une plage de couleur, de luminance ou de profondeur."));
    poserIconeBouton(plage, ToolRail::LuminanceRange);
    auto* menuPlage = new QMenu(plage);
    menuPlage->setObjectName(QStringLiteral("maskPlageMenu"));
    // A QMenu does not show the tool tips of its actions unless told to, and the explanations set
    // below would stay unseen.
    menuPlage->setToolTipsVisible(true);
    struct EntreePlage {
        const char* libelle;
        ToolRail::Icon icone;
        const char* infobulle;
        Type type;
    };
    static const EntreePlage kPlages[] = {
        {QT_TR_NOOP("Plage de couleur"), ToolRail::ColourRange,
         QT_TR_NOOP("Crée un masque qui sélectionne les pixels selon leur teinte."), Type::Color},
        {QT_TR_NOOP("Plage de luminance"), ToolRail::LuminanceRange,
         QT_TR_NOOP("Crée un masque qui sélectionne les pixels selon leur clarté."), Type::Luminance},
    };
    for (const EntreePlage& e : kPlages) {
        QAction* a = menuPlage->addAction(iconeOutilRail(e.icone), tr(e.libelle));
        a->setToolTip(tr(e.infobulle));
        const Type type = e.type;
        connect(a, &QAction::triggered, this, [this, type] { outil_.addMask(type); });
    }
    // setMenu makes a click open the menu but does not take ownership of it; the menu is freed
    // because it was created as a child of the button.
    plage->setMenu(menuPlage);
    lCreation_->addWidget(plage);
    // Added here, between the "new mask" button and the list that construireListe appends next.
    // The order of the building steps fixes the order on the page.
    lPage_->addWidget(creation_);

    connect(creerNouveau_, &QPushButton::clicked, creation_, [this] {
        // isVisibleTo asks whether the area itself is hidden, whatever its ancestors are.
        // isVisible would answer false whenever the page is not on screen, and the click would
        // then always open.
        const bool visible = creation_->isVisibleTo(creation_->parentWidget());
        // Remembers that the area was opened or closed by hand. suivreListe reads it at each list
        // update, which would otherwise have no way to tell whether to leave the area open.
        creation_->setProperty("creationDemandee", !visible);
        creation_->setVisible(!visible);
    });
}

// The panel is stored twice: in the tool's controls, for the tool to fill, and in panneau_, whose
// signals suivreListe and lierListe connect. Both of these must come after this step.
void PageMasques::construireListe() {
    ControlesMasque& cm = outil_.controlesMasque();
    // ---- The mask list
    cm.panneau = new MaskLayersPanel(page_);
    panneau_ = cm.panneau;
    lPage_->addWidget(panneau_);
}

// Creates the block that holds everything about the selected mask and sets hoteSel_ and lSel_. The
// later steps build their rows in these two, so none of them can run before this one.
void PageMasques::construireBlocSelection() {
    ControlesMasque& cm = outil_.controlesMasque();
    // ---- Everything of the selected mask, from the overlay switch down, in one block
    // made in it. The brush's eraser state stays the page's own hidden child.
    auto* gomme = new QCheckBox(tr("Gomme (Alt)"), page_);
    // Never laid out nor shown: the box only carries a state. It must exist before
    // construirePinceau, which connects the erase button to it.
    gomme->hide();
    cm.gommePinceau = gomme;
    auto* bloc = new QWidget(page_);
    bloc->setObjectName(QStringLiteral("maskReglagesSelection"));
    auto* lBlocSelection = new QVBoxLayout(bloc);
    lBlocSelection->setContentsMargins(0, 0, 0, 0);
    lBlocSelection->setSpacing(6);
    cm.blocSelection = bloc;
    // The same widget has two roles for the tool, the selection's block and the container that
    // folds, so hiding it for either one hides all that is below the list.
    cm.conteneurReplie = bloc;
    lPage_->addWidget(bloc);
    hoteSel_ = bloc;
    lSel_ = lBlocSelection;

    // ---- The overlay switch (kept hidden; it mirrors the overlay state)
    superposition_ = new QCheckBox(tr("Afficher l'incrustation"), hoteSel_);
    superposition_->setObjectName(QStringLiteral("maskOverlayToggle"));
    superposition_->setToolTip(tr("Afficher ou masquer la zone du masque sélectionné"));
    superposition_->hide();
    // Turns a change of the box into a change of the tool's overlay, then sets the box back to
    // what the tool really holds. Without any mask the second part alone runs, and the box returns
    // to the tool's state.
    connect(superposition_, &QCheckBox::toggled, this, [this](bool on) {
        const int n = nombreMasques();
        if (n > 0) {
            int cible = outil_.selectionne();
            // With no valid selection the last mask is taken: for 3 masks and a selection of -1
            // the target is 2.
            if (cible < 0 || cible >= n) cible = n - 1;
            // basculerAffichageMasque flips the display, so it is called only when box and tool
            // disagree; otherwise a box catching up with the tool would switch the overlay the
            // other way.
            if (on != outil_.superposition()) outil_.basculerAffichageMasque(cible);
        }
        refleter(outil_.superposition());
    });
    lSel_->addWidget(superposition_);
}

// Builds the header with the shape's name and its invert box, the two refinement rows of the
// combined mask, and the operation of the selected component.
void PageMasques::construireForme() {
    ControlesMasque& cm = outil_.controlesMasque();
    // ---- Shape and component controls
    entete_ = new QWidget(hoteSel_);
    entete_->setObjectName(QStringLiteral("maskShapeHeader"));
    auto* lEntete = new QHBoxLayout(entete_);
    lEntete->setContentsMargins(0, 8, 0, 0);
    titreForme_ = new QLabel(entete_);
    titreForme_->setObjectName(QStringLiteral("maskShapeTitle"));
    titreForme_->setTextFormat(Qt::PlainText);
    lEntete->addWidget(titreForme_, 1);
    inverser_ = new QCheckBox(trListe("Inverser"), entete_);
    inverser_->setObjectName(QStringLiteral("maskShapeInvert"));
    lEntete->addWidget(inverser_);
    cm.teteForme = entete_;
    lSel_->addWidget(entete_);
    // Listens to clicked, which only a user action emits, so filling the box in suivreListe does
    // not invert anything. The box acts on the selected component when there is one and on the
    // whole mask otherwise, the same choice suivreListe makes when it sets the box.
    connect(inverser_, &QCheckBox::clicked, this, [this](bool coche) {
        if (!selectionValide()) return;
        const engine::LocalMask& m = outil_.session().params().masks[std::size_t(outil_.selectionne())];
        const int c = outil_.composantSelectionne();
        if (!m.components.empty() && c >= 0 && c < int(m.components.size()))
            outil_.setComponentInverted(outil_.selectionne(), c, coche);
        else
            outil_.setMaskInverted(outil_.selectionne(), coche);
    });

    // Refinement of the combined mask.
    cm.featherRadius = new SliderRow(tr("Contour progressif"), 0, 100, 0, 1, hoteSel_);
    // "Contour" has a translation context of its own, because the word can need a different
    // translation here than elsewhere in the develop page.
    cm.edgeAmount = new SliderRow(QCoreApplication::translate("vantorel::PageMasques::MaskEdge", "Contour"), -100,
                                  100, 0, 1, hoteSel_);
    avecInfobulle(cm.featherRadius, tr("Adoucit le bord du masque composé, sans le retracer."), "maskFeatherRow");
    avecInfobulle(cm.edgeAmount, tr("Étend ou contracte le masque composé avant son contour progressif."),
                  "maskEdgeRow");
    for (SliderRow* ligne : {cm.featherRadius, cm.edgeAmount}) {
        marges(ligne);
        ligne->hide();
        // The live edit goes first; the thumbnails and the highlight of the field are asked for
        // only once the new value has been passed on. These rows change the mask's area, which the
        // adjustment rows do not, hence the two extra calls.
        connect(ligne, &SliderRow::valueChanged, this, [this] {
            editionEnDirect();
            outil_.actualiserVignettesMasques();
            outil_.pulseMaskField();
        });
        connect(ligne, &SliderRow::editingFinished, this, [this] { commitMasque(); });
        lSel_->addWidget(ligne);
    }

    // Operation of the selected component.
    auto* rangeeOperation = new QWidget(hoteSel_);
    rangeeOperation->setObjectName(QStringLiteral("compOpRow"));
    auto* lOperation = new QHBoxLayout(rangeeOperation);
    lOperation->setContentsMargins(0, 0, 0, 0);
    lOperation->addWidget(new QLabel(tr("Opération"), rangeeOperation));
    auto* operation = new QComboBox(rangeeOperation);
    operation->setObjectName(QStringLiteral("compOpCombo"));
    // The positions are decoded by number in the handler below (1 subtract, 2 intersect, anything
    // else add), so the order of the items must not change without it.
    operation->addItems({tr("Ajouter"), tr("Soustraire"), tr("Intersecter")});
    operation->setToolTip(
        tr("Choisit si la composante sélectionnée s'ajoute au masque, s'en retranche ou l'intersecte."));
    lOperation->addWidget(operation, 1);
    cm.operationComposante = operation;
    cm.blocComposante = rangeeOperation;
    lSel_->addWidget(rangeeOperation);
    connect(operation, &QComboBox::activated, this, [this](int i) {
        // The selection can be gone by the time the box is used, and while controls are being
        // filled a change is not an edit. Both cases leave the settings as they are.
        if (outil_.enSynchronisation() || !selectionValide()) return;
        engine::LocalMask& m = outil_.session().params().masks[std::size_t(outil_.selectionne())];
        const int c = outil_.composantSelectionne();
        if (m.components.empty() || c < 0 || c >= int(m.components.size())) return;
        // Written straight into the session's settings, not through a method of the tool, so the
        // handler does the follow-up itself: the list is reloaded, the edit passed on, the step
        // committed and the canvas repainted. The write comes first because the list is refilled
        // from these settings.
        m.components[std::size_t(c)].op = i == 1 ? Op::Sub : i == 2 ? Op::Inter : Op::Add;
        outil_.reloadMaskList();
        editionEnDirect();
        commitMasque();
        emit outil_.repeindre();
    });
}

// Makes the rows that belong to one kind of mask each: radial edge, luminance, colour and depth.
// All are created at once and start hidden, so changing the selection only shows and hides rows
// and builds none. The values are percentages, except the hue and its width, in degrees.
void PageMasques::construirePlages() {
    ControlesMasque& cm = outil_.controlesMasque();
    // Radial, luminance, colour and depth ranges.
    cm.feather = avecInfobulle(lignePlage(tr("Fondu du bord"), 0, 100, 50),
                               tr("Part du rayon qui fond vers le bord. À 0, le bord est net."),
                               "maskRadialFeatherRow");
    cm.lumMin = avecInfobulle(lignePlage(tr("Min"), 0, 100, 0),
                              tr("Luminance minimale sélectionnée (%)"), "maskLuminanceMinRow");
    cm.lumMax = avecInfobulle(lignePlage(tr("Max"), 0, 100, 100), tr("Luminance maximale sélectionnée (%)"));
    cm.lumFeather = avecInfobulle(lignePlage(tr("Adoucir"), 0, 50, 10),
                                  tr("Adoucissement des bornes de luminance (%)"));
    cm.hueDeg = avecInfobulle(lignePlage(tr("Teinte"), 0, 360, 0), tr("Teinte cible sélectionnée (degrés)"));
    cm.hueRange = avecInfobulle(lignePlage(tr("Largeur"), 5, 120, 30),
                                tr("Largeur angulaire autour de la teinte (degrés)"));
    cm.satMin = avecInfobulle(lignePlage(tr("Saturation min"), 0, 100, 10),
                              tr("Saturation minimale (ignore les gris, %)"));
    cm.profondeurMin = avecInfobulle(lignePlage(tr("Proche"), 0, 100, 0),
                                     tr("Début de la zone, côté proche (0 = le plus proche)."), "maskDepthNearRow");
    cm.profondeurMax = avecInfobulle(lignePlage(tr("Loin"), 0, 100, 40),
                                     tr("Fin de la zone, côté lointain (100 = le plus loin)."), "maskDepthFarRow");
    cm.profondeurFondu = avecInfobulle(lignePlage(tr("Fondu"), 0, 50, 10),
                                       tr("Largeur du passage progressif à chaque bord de la zone."),
                                       "maskDepthFeatherRow");
    for (SliderRow* ligne : {cm.feather, cm.lumMin, cm.lumMax, cm.lumFeather, cm.hueDeg, cm.hueRange, cm.satMin,
                             cm.profondeurMin, cm.profondeurMax, cm.profondeurFondu}) {
        ligne->hide();
        lSel_->addWidget(ligne);
    }
    // A second connection on the same signal. Qt calls slots in the order they were connected, so
    // the highlight comes after the live edit set up in lignePlage. The luminance and colour rows
    // do not ask for it.
    for (SliderRow* ligne : {cm.feather, cm.profondeurMin, cm.profondeurMax, cm.profondeurFondu})
        connect(ligne, &SliderRow::valueChanged, this, [this] { outil_.pulseMaskField(); });
}

void PageMasques::construirePinceau() {
    ControlesMasque& cm = outil_.controlesMasque();
    // Brush: the eraser state, the paint and erase buttons, and the next dabs' settings.
    auto* blocPinceau = new QWidget(hoteSel_);
    blocPinceau->setObjectName(QStringLiteral("maskBrushBlock"));
    auto* lBloc = new QVBoxLayout(blocPinceau);
    lBloc->setContentsMargins(0, 0, 0, 0);
    // Takes the spacing of the page's layout, so that the rows inside this nested block stand as
    // far apart as rows laid directly on the page.
    lBloc->setSpacing(lPage_->spacing());
    auto* rangeePinceau = new QWidget(blocPinceau);
    auto* lPinceau = new QHBoxLayout(rangeePinceau);
    lPinceau->setContentsMargins(0, 0, 0, 0);
    lPinceau->setSpacing(8);
    auto* peindre = new QPushButton(tr("Ajouter"), rangeePinceau);
    peindre->setObjectName(QStringLiteral("brushAddBtn"));
    peindre->setToolTip(tr("Les coups ajoutent de la pondération au masque"));
    auto* effacer = new QPushButton(tr("Supprimer"), rangeePinceau);
    effacer->setObjectName(QStringLiteral("brushSubBtn"));
    effacer->setToolTip(tr("Le pinceau efface le masque au lieu de peindre (ou maintenez Alt)."));
    auto* groupe = new QButtonGroup(rangeePinceau);
    // Exclusive, so one of the two buttons stays checked and pressing either one releases the
    // other.
    groupe->setExclusive(true);
    for (auto [bouton, icone] : {std::pair{peindre, ToolRail::BrushAdd}, std::pair{effacer, ToolRail::Eraser}}) {
        bouton->setCheckable(true);
        bouton->setMinimumHeight(22);
        bouton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        poserIconeBouton(bouton, icone);
        groupe->addButton(bouton);
        lPinceau->addWidget(bouton, 1);
    }
    peindre->setChecked(true);
    // One connection serves both directions: pressing "Ajouter" unchecks the erase button, whose
    // toggled(false) clears the eraser state. The paint button was checked before this point,
    // which matches the box's initial unchecked state.
    connect(effacer, &QPushButton::toggled, cm.gommePinceau, &QAbstractButton::setChecked);
    lBloc->addWidget(rangeePinceau);
    // The four brush rows are connected to nothing here, unlike the other rows: they describe the
    // dabs to come, not the selected mask, so moving them is neither a live edit nor a history
    // step.
    cm.taillePinceau = avecInfobulle(new SliderRow(tr("Taille"), 1, 40, 5, 0.5, blocPinceau),
                                     tr("Rayon du pinceau (% de la largeur)"));
    cm.duretePinceau = avecInfobulle(new SliderRow(tr("Dureté"), 0, 100, 50, 1, blocPinceau),
                                     tr("Netteté du bord de la touche (%)"));
    cm.fluxPinceau = avecInfobulle(new SliderRow(tr("Débit"), 1, 100, 100, 1, blocPinceau),
                                   avecNbsp(tr("Débit%1: accumulation du poids par passage (%)")));
    cm.densitePinceau = avecInfobulle(new SliderRow(tr("Densité"), 1, 100, 100, 1, blocPinceau),
                                      avecNbsp(tr("Densité%1: plafond d'opacité atteignable par le trait (%)")));
    for (SliderRow* ligne : {cm.taillePinceau, cm.duretePinceau, cm.fluxPinceau, cm.densitePinceau})
        lBloc->addWidget(marges(ligne));
    cm.blocPinceau = blocPinceau;
    blocPinceau->hide();
    lSel_->addWidget(blocPinceau);
    lSel_->addWidget(softDivider(hoteSel_));
}

void PageMasques::construireLumiere() {
    ControlesMasque& cm = outil_.controlesMasque();
    // ---- Adjustment sections
    titreReglages_ = flatCaption(QString(), hoteSel_);
    titreReglages_->setObjectName(QStringLiteral("maskAdjustmentTitle"));
    // This label shows the mask's name, which the user types. As plain text, a name such as
    // "<b>ciel</b>" appears as written and is not read as markup.
    titreReglages_->setTextFormat(Qt::PlainText);
    titreReglages_->hide();
    lSel_->addWidget(titreReglages_);

    cm.opacite = avecInfobulle(new SliderRow(tr("Quantité"), 0, 100, 100, 1, hoteSel_),
                               tr("Dose l'effet du masque sélectionné"), "maskOpacityRow");
    marges(cm.opacite);
    connect(cm.opacite, &SliderRow::valueChanged, this, [this] { editionEnDirect(); });
    connect(cm.opacite, &SliderRow::editingFinished, this, [this] { commitMasque(); });
    lSel_->addWidget(cm.opacite);

    // Plain names: a structured binding is not captured by every compiler.
    const auto sectionLumiere = section("masque-reglages", tr("Lumière"), "maskLightSection");
    lumiere_ = sectionLumiere.first;
    auto* const lLumiere = sectionLumiere.second;
    // The rows are made directly in the section's content widget, found as the owner of the layout
    // that section() returned.
    QWidget* const hoteLumiere = lLumiere->parentWidget();
    lumiere_->setHeaderToolTip(tr("Réglages appliqués à travers le masque sélectionné"));
    auto* aide = hintLabel(tr("Sélectionnez ou créez un masque"), lumiere_);
    cm.aucunMasque = aide;
    lLumiere->addWidget(aide);
    // Exposure goes from -4 to 4 by steps of 0.05, while the rows that follow share a scale of
    // -100 to 100 by whole steps. All of them rest at 0.
    cm.exposure = ligneReglage(hoteLumiere, tr("Exposition"), -4, 4, 0, 0.05);
    cm.exposure->setObjectName(QStringLiteral("maskExposureRow"));
    cm.contrast = ligneReglage(hoteLumiere, tr("Contraste"), -100, 100, 0, 1);
    cm.highlights = ligneReglage(hoteLumiere, tr("Hautes lumières"), -100, 100, 0, 1);
    cm.shadows = ligneReglage(hoteLumiere, tr("Ombres"), -100, 100, 0, 1);
    for (SliderRow* ligne : {cm.exposure, cm.contrast, cm.highlights, cm.shadows}) lLumiere->addWidget(ligne);
}

void PageMasques::construireCouleurEtCourbe() {
    ControlesMasque& cm = outil_.controlesMasque();
    auto [couleur, lCouleur] =
        section("masque-couleur-details", tr("Couleur et détails"), "maskColorSection");
    QWidget* const hoteCouleur = lCouleur->parentWidget();
    // The empty tool tip is there only because the helper takes the text before the object name;
    // the row has no help of its own.
    cm.saturation = avecInfobulle(ligneReglage(hoteCouleur, tr("Saturation"), -100, 100, 0, 1), QString(),
                                  "maskSaturationRow");
    cm.temperature = ligneReglage(hoteCouleur, tr("Température"), -100, 100, 0, 1);
    cm.clarity = avecInfobulle(ligneReglage(hoteCouleur, tr("Clarté"), -100, 100, 0, 1), QString(), "maskClarityRow");
    for (SliderRow* ligne : {cm.saturation, cm.temperature, cm.clarity}) lCouleur->addWidget(ligne);

    auto [courbe, lCourbe] = section("masque-courbe", tr("Courbe du calque"), "maskCurveSection");
    cm.courbe = new CurvePlot(courbe);
    cm.courbe->setObjectName(QStringLiteral("maskCurvePlot"));
    cm.courbe->setToolTip(tr("Règle la courbe de ce calque (double-cliquez un point pour le supprimer)."));
    // The curve follows the same rule as the rows: edited while a point moves, committed once at
    // the end.
    connect(cm.courbe, &CurvePlot::edited, this, [this] { editionEnDirect(); });
    connect(cm.courbe, &CurvePlot::committed, this, [this] { commitMasque(); });
    lCourbe->addWidget(cm.courbe);
}

// A hue band (target and width, in degrees) and the three shifts applied to it. The target and the
// width do nothing visible by themselves while the three shifts are at 0, their default.
void PageMasques::construireCorrectionCiblee() {
    ControlesMasque& cm = outil_.controlesMasque();
    auto [ciblee, lCiblee] =
        section("masque-correction-ciblee", tr("Correction ciblée du calque"), "maskTargetedSection");
    QWidget* const hoteCiblee = lCiblee->parentWidget();
    cm.tcHue = avecInfobulle(ligneReglage(hoteCiblee, tr("Teinte cible"), 0, 360, 0, 1),
                             tr("Teinte visée par la correction (degrés)"));
    cm.tcRange = avecInfobulle(ligneReglage(hoteCiblee, tr("Largeur"), 5, 120, 30, 1),
                               tr("Largeur angulaire autour de la teinte (degrés)"));
    cm.tcHueShift = avecInfobulle(ligneReglage(hoteCiblee, tr("Décalage teinte"), -100, 100, 0, 1),
                                  tr("Décale la teinte de la plage (±60 degrés)"), "maskTargetedHueShiftRow");
    cm.tcSatShift = avecInfobulle(ligneReglage(hoteCiblee, tr("Décalage saturation"), -100, 100, 0, 1),
                                  tr("Sature (+) ou désature (−) la plage"));
    cm.tcLumShift = avecInfobulle(ligneReglage(hoteCiblee, tr("Décalage luminosité"), -100, 100, 0, 1),
                                  tr("Éclaircit (+) ou assombrit (−) la plage"));
    for (SliderRow* ligne : {cm.tcHue, cm.tcRange, cm.tcHueShift, cm.tcSatShift, cm.tcLumShift})
        lCiblee->addWidget(ligne);
}

// The names of the sections to gather under "Standard", in their order on the page. They must
// match the object names given in construireLumiere, construireCouleurEtCourbe and
// construireCorrectionCiblee, because ajouterAuStandard silently skips a name it does not find.
const std::vector<const char*>& PageMasques::sousSectionsStandard() {
    static const std::vector<const char*> noms = {"maskLightSection", "maskColorSection", "maskCurveSection",
                                                  "maskTargetedSection"};
    return noms;
}

// First of three steps that wrap existing sections in a parent one: this prepares the empty
// parent, ajouterAuStandard moves one section per call, and finirStandard puts the parent in the
// page. The sections must already exist.
void PageMasques::commencerStandard() {
    // Noted before any section is moved: once the light section has left the layout, indexOf would
    // return -1. The light section is the first of the group, so removing it and those after it
    // does not shift this position.
    indexLumiere_ = lSel_->indexOf(lumiere_);
    standard_ = new CollapsibleSection(QStringLiteral("masque-standard"), tr("Standard"), hoteSel_, false);
    standard_->setObjectName(QStringLiteral("maskStandardSection"));
    auto* contenuStandard = new QWidget(standard_);
    lStandard_ = new QVBoxLayout(contenuStandard);
    lStandard_->setContentsMargins(0, 0, 0, 0);
    lStandard_->setSpacing(0);
}

// Moves one section out of the selection block into the content of "Standard", keeping the order
// of the calls.
void PageMasques::ajouterAuStandard(const char* nom) {
    // Only direct children of the block are searched. A moved section becomes a child of the
    // content widget, so a second call with the same name finds nothing and returns.
    auto* sousSection = hoteSel_->findChild<CollapsibleSection*>(QLatin1String(nom), Qt::FindDirectChildrenOnly);
    if (sousSection == nullptr) return;
    // Taking it out of the layout changes neither its parent nor its visibility; the addWidget
    // that follows gives it its new parent.
    lSel_->removeWidget(sousSection);
    lStandard_->addWidget(sousSection);
    sousSection->setSousModule(true);
    // Shown with "Standard"; a long title indented as a sub-module may
    // be cut at its end rather than widen the page past the panel.
    sousSection->show();
    if (auto* titre = sousSection->findChild<QLabel*>(QStringLiteral("sectionTitle"))) titre->setMinimumWidth(1);
}

void PageMasques::finirStandard() {
    // The content is handed over once it is filled. lStandard_ was created on that widget, so its
    // parentWidget is the content itself.
    standard_->setContent(lStandard_->parentWidget());
    standard_->hide();
    // Takes the place the light section had. If light, colour, curve and targeted correction stood
    // at 20 to 23, removing them leaves 20 free and "Standard" goes there.
    lSel_->insertWidget(indexLumiere_, standard_);
}

// Builds the effects section and places it just below "Standard", which must therefore be in the
// layout already: finirStandard has to run first.
void PageMasques::construireEffets() {
    ControlesMasque& cm = outil_.controlesMasque();
    auto [effets, lEffets] = section("masque-effets", tr("Effets"), "maskEffetsSection");
    QWidget* const hoteEffets = lEffets->parentWidget();
    cm.grainAmount = avecInfobulle(ligneReglage(hoteEffets, tr("Grain"), 0, 100, 0, 1),
                                   tr("Grain ajouté dans la zone du masque, par-dessus le grain global"),
                                   "maskEffetGrainRow");
    cm.grainSize = avecInfobulle(ligneReglage(hoteEffets, tr("Taille du grain"), 0, 100, 25, 1), QString(),
                                 "maskEffetGrainTailleRow");
    cm.halation = avecInfobulle(ligneReglage(hoteEffets, tr("Halation"), 0, 100, 0, 1),
                                tr("Halo rouge autour des hautes lumières, dans la zone du masque"),
                                "maskEffetHalationRow");
    cm.diffusion = avecInfobulle(ligneReglage(hoteEffets, tr("Diffusion"), 0, 100, 0, 1),
                                 tr("Lueur douce des hautes lumières, dans la zone du masque"),
                                 "maskEffetDiffusionRow");
    cm.atmosphereDensite =
        avecInfobulle(ligneReglage(hoteEffets, tr("Atmosphère"), 0, 100, 0, 1), QString(), "maskEffetAtmosphereRow");
    cm.atmosphereEtendue = avecInfobulle(ligneReglage(hoteEffets, tr("Portée de l'atmosphère"), 0, 100, 86, 1),
                                         QString(), "maskEffetAtmospherePorteeRow");
    for (SliderRow* ligne : {cm.grainAmount, cm.grainSize, cm.halation, cm.diffusion, cm.atmosphereDensite,
                             cm.atmosphereEtendue})
        lEffets->addWidget(ligne);
    // The two atmosphere rows were created with empty help; the tool writes it, once both exist,
    // as for a photo whose depth map is available. The tool calls the same method again with the
    // real answer.
    outil_.majAideAtmosphereMasque(true);
    cm.deflou = avecInfobulle(ligneReglage(hoteEffets, tr("Défloutage"), 0, 100, 0, 1),
                              tr("Corrige un flou de bougé dans la zone du masque. Le calcul se fait à l'export et "
                                 "dans l'aperçu du défloutage."),
                              "maskEffetDeflouRow");
    lEffets->addWidget(cm.deflou);
    // section() has appended the effects at the end of the block, so they are taken out and put
    // back at the right place: with "Standard" at 20, they go to 21.
    lSel_->removeWidget(effets);
    lSel_->insertWidget(lSel_->indexOf(standard_) + 1, effets);
}

// Limits the mask by luminance whatever its shape, unlike lumMin and lumMax in construirePlages,
// which define a luminance mask. The defaults, 0 and 100, span the whole scale.
void PageMasques::construireLuminanceAvancee() {
    ControlesMasque& cm = outil_.controlesMasque();
    auto [luminanceAvancee, lLuminanceAvancee] =
        section("masque-luminance-avancee", tr("Plage de luminance"), "maskAdvancedLuminanceSection");
    cm.rangeLumMin = avecInfobulle(lignePlage(tr("Plage lum. min"), 0, 100, 0),
                                   tr("Ne garde le masque que là où la luminance dépasse ce seuil."),
                                   "maskCommonLuminanceMinRow");
    cm.rangeLumMax = avecInfobulle(lignePlage(tr("Plage lum. max"), 0, 100, 100),
                                   tr("Ne garde le masque que là où la luminance reste sous ce seuil."),
                                   "maskCommonLuminanceMaxRow");
    // lignePlage made these rows children of the selection block; adding them to this layout moves
    // them to the section's content, so they fold with it.
    lLuminanceAvancee->addWidget(cm.rangeLumMin);
    lLuminanceAvancee->addWidget(cm.rangeLumMax);
}

void PageMasques::suivreListe() {
    // ---- What follows each list update
    connect(panneau_, &MaskLayersPanel::layersUpdated, this,
            [this](int n, int selection, int) {
                // The count and selection of the previous update are kept as properties of the
                // creation area. Before the first update they are unset and read as 0, so a photo
                // that opens with 2 masks counts as an increase and closes the area.
                const int dernierCompte = creation_->property("dernierCompte").toInt();
                const int derniereSelection = creation_->property("derniereSelection").toInt();
                // With no mask the area is shown whatever was asked for by hand, since creating
                // one is all the page can offer then.
                if (n == 0) {
                    creation_->show();
                } else if (n > dernierCompte || (selection >= 0 && selection != derniereSelection)) {
                    creation_->setProperty("creationDemandee", false);
                    creation_->hide();
                } else {
                    creation_->setVisible(creation_->property("creationDemandee").toBool());
                }
                // Stored after the comparisons above; written earlier, they would compare the new
                // values with themselves and no change would be seen.
                creation_->setProperty("dernierCompte", n);
                creation_->setProperty("derniereSelection", selection);
                superposition_->hide();
                refleter(n >= 1 && outil_.superposition());

                outil_.actualiserVignettesMasques();

                // Header and title of the selected mask.
                const bool valide = selectionValide();
                entete_->setVisible(outil_.selectionne() >= 0 && valide);
                titreReglages_->setVisible(valide);
                if (valide) {
                    const engine::LocalMask& m = outil_.session().params().masks[std::size_t(outil_.selectionne())];
                    const int c = outil_.composantSelectionne();
                    const bool composante = c >= 0 && c < int(m.components.size());
                    titreForme_->setText(MaskLayersPanel::libelleType(int(typeForme(m))));
                    const QSignalBlocker bloque(inverser_);
                    // Shows the inversion that a click on the box would change: the component's
                    // own when one is selected, else the mask's.
                    inverser_->setChecked(composante ? m.components[std::size_t(c)].invert : m.inverted);
                    // A mask without a name is called by its position counted from 1, so the mask
                    // at index 0 reads "Masque 1".
                    titreReglages_->setText(m.name.empty() ? trListe("Masque %1").arg(outil_.selectionne() + 1)
                                                          : QString::fromStdString(m.name));
                }

                // Gradients and depth masks have no header or refinement rows,
                // hidden once the sync that showed them has run.
                QTimer::singleShot(0, this, [this] {
                    // Everything is read again here: this runs on a later turn of the event loop,
                    // and a mask may have been deleted or another selected since. A reference kept
                    // from the outer function could point into a list that has changed.
                    if (!selectionValide()) return;
                    const engine::LocalMask& m = outil_.session().params().masks[std::size_t(outil_.selectionne())];
                    const Type t = typeForme(m);
                    // The gradients are judged by the shape on show, depth by the mask itself. A
                    // brush component selected in a linear mask keeps its rows, while a mask of
                    // type depth hides them whichever component is selected.
                    if (t != Type::Linear && t != Type::Radial && m.type != Type::Depth) return;
                    const ControlesMasque& c = outil_.controlesMasque();
                    // The casts give the mixed pointers one type, which a braced list in a range
                    // loop needs.
                    for (QWidget* w : {c.teteForme, static_cast<QWidget*>(c.feather),
                                       static_cast<QWidget*>(c.featherRadius), static_cast<QWidget*>(c.edgeAmount)})
                        if (w != nullptr) w->hide();
                });
            });
}

// Connects what the user does in the list to the tool. Signals whose arguments fit go straight to
// the tool's methods, which ignore an invalid index; the others pass through a lambda that checks
// or translates them.
void PageMasques::lierListe() {
    // ---- The list's other signals
    connect(panneau_, &MaskLayersPanel::layerSelected, this, [this](int i) {
        // A click on a row goes through the same call as the overlay switch, so clicking can also
        // hide the overlay. The box is updated last, from the state the tool ends up with.
        outil_.basculerAffichageMasque(i);
        creation_->setProperty("creationDemandee", false);
        creation_->hide();
        refleter(outil_.superposition());
    });
    connect(panneau_, &MaskLayersPanel::visibilityToggled, &outil_, &OutilMasques::setMaskVisible);
    connect(panneau_, &MaskLayersPanel::nameEdited, &outil_, &OutilMasques::renameMask);
    connect(panneau_, &MaskLayersPanel::duplicateRequested, &outil_, &OutilMasques::duplicateMask);
    connect(panneau_, &MaskLayersPanel::deleteRequested, this, [this](int i) {
        if (i >= 0 && i < nombreMasques()) outil_.deleteMaskAt(i);
    });
    connect(panneau_, &MaskLayersPanel::reordered, this, [this](const QList<int>& ordre) { outil_.reorderMasks(ordre); });
    connect(panneau_, &MaskLayersPanel::invertToggled, &outil_, &OutilMasques::setMaskInverted);
    connect(panneau_, &MaskLayersPanel::componentSelected, this, [this](int i, int c) {
        // The index comes from the rows on display, so it is checked against the session's list
        // before it is used to read it.
        if (i < 0 || i >= nombreMasques()) return;
        if (i != outil_.selectionne()) outil_.selectMask(i);
        const int composantes = int(outil_.session().params().masks[std::size_t(i)].components.size());
        // The mask is selected first, then its component. An index outside the mask's components
        // becomes -1, which means the mask as a whole: with 2 components, 0 and 1 are kept and 2
        // gives -1.
        outil_.selectionnerComposant(c >= 0 && c < composantes ? c : -1);
        outil_.syncMaskControls();
        emit outil_.repeindre();
    });
    connect(panneau_, &MaskLayersPanel::componentInvertToggled, &outil_, &OutilMasques::setComponentInverted);
    connect(panneau_, &MaskLayersPanel::componentDeleteRequested, &outil_, &OutilMasques::deleteComponentAt);
    connect(panneau_, &MaskLayersPanel::componentAddRequested, this, [this](int i, int type, int op) {
        // The type arrives as a plain number and is converted to the enumeration below, so any
        // value outside 0 to 4 is dropped first.
        if (i < 0 || type < 0 || type > 4 || i >= nombreMasques()) return;
        if (i != outil_.selectionne()) outil_.selectMask(i);
        // Here 1 subtracts and any other value adds; an intersection is chosen afterwards in the
        // operation box of the selected component.
        const Op operationComposante = op == 1 ? Op::Sub : Op::Add;
        // Types above 1 are added to the selected mask at once, which is why mask i is selected
        // just before. Types 0 and 1 are drawn by a drag on the photo, so the tool is only armed,
        // with i as the mask that will receive the component.
        if (type > 1)
            outil_.addMaskComponent(Type(type), operationComposante);
        else
            outil_.armerDegrade(Type(type), i, operationComposante);
    });
    // A row opened or closed by hand is reported to the tool, which keeps the folds of each photo.
    connect(panneau_, &MaskLayersPanel::expansionToggled, &outil_, &OutilMasques::noterRepliMasque);
}

}  // namespace vantorel
