// The heal page: the four tool buttons (generative fill first), the retouch
// content (spot list, the selected spot's size, edge and opacity, source and
// variant, the defects view, the sensor dust, delete and modernise) or the
// generative-fill content, and the last tool used, kept under "correcteur/outil".

#include "ui/develop/develop_view.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/pages_outils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The label and tooltip are source strings, translated with tr() when the button is made; nom is
// the widget's object name and is never translated.
struct OutilRetouche {
    const char* libelle;
    const char* nom;
    ToolRail::Icon icone;
    const char* infobulle;
};

// The position in this table is the tool id: it is also the button's id in the group, its index in
// boutonsCorrecteur and the number choisirOutilCorrecteur receives. Entries must not be reordered
// to change the display, which has its own order in buildHealPanel. QT_TRANSLATE_NOOP only marks
// the text, so its context has to stay that of the class whose tr() looks it up.
constexpr OutilRetouche kOutils[4] = {
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Corriger"), "healOutilCorriger", ToolRail::HealSpot,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Corriger%1: la retouche emprunte une source et raccorde sa "
                                                "luminosité et sa couleur aux bords.")},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Cloner"), "healOutilCloner", ToolRail::Copy,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Cloner%1: la retouche copie la source à l'identique.")},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Resynthèse"), "healOutilResynthese", ToolRail::Grain,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Resynthèse%1: reconstruit la zone depuis les pixels de la même "
                                                "image (zones larges ou texturées).")},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Générer"), "healOutilGenerer", ToolRail::Area,
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Générer (N)%1: ")},
};

// Spot modes of the settings by retouch tool: heal, clone, resynthesis.
constexpr int kModeSpot[3] = {1, 0, 2};

// Paints the icon once for the unchecked state and once for the checked one, which Qt picks
// through Off and On. The theme's colours are fixed in the pixmaps, so an icon made before a theme
// change keeps the old ones until it is built again.
QIcon iconeOutilCorrecteur(ToolRail::Icon icone) {
    const auto pixmap = [icone](const QColor& couleur) {
        QPixmap pm(44, 44);
        // Set before the painter is opened, so that drawing uses logical units: at a ratio of 2
        // the 44 pixel pixmap measures 22 units, which the 22 by 22 rectangle fills.
        pm.setDevicePixelRatio(2.0);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        ToolRail::paintToolIcon(p, icone, QRectF(0, 0, 22, 22), couleur);
        return pm;
    };
    const theme::Jetons& j = theme::detail::gJetons;
    QIcon i;
    i.addPixmap(pixmap(j.txt), QIcon::Normal, QIcon::Off);
    i.addPixmap(pixmap(theme::detail::gTheme == 0 ? j.acc : j.acchi), QIcon::Normal, QIcon::On);
    return i;
}

}  // namespace

QString DevelopView::phraseOutilGeneratif() const {
    return tr("Cet outil INVENTE les pixels de la zone effacée\u00a0: ils ne proviennent pas de la photo. Le correcteur, "
              "lui, ne recopie que des pixels réels de la même image.");
}

// Builds the page and returns the scroll area around it, not the page itself. The widgets'
// pointers are stored in the heal tool's page(), where the mode changes find them later, so the
// heal and fill tools must both exist before this runs.
QWidget* DevelopView::buildHealPanel() {
    ControlesCorrecteur& pg = correcteur_->page();
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* const zonePage = pageOutilDefilante(page);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(8, 0, 8, 12);
    l->setSpacing(10);

    // Tool row, Générer first.
    pg.rangeeOutilsCorrecteur = new QWidget(page);
    pg.rangeeOutilsCorrecteur->setObjectName(QStringLiteral("healOutils"));
    auto* lOutils = new QHBoxLayout(pg.rangeeOutilsCorrecteur);
    lOutils->setContentsMargins(0, 8, 0, 0);
    lOutils->setSpacing(6);
    pg.groupeCorrecteur = new QButtonGroup(pg.rangeeOutilsCorrecteur);
    pg.groupeCorrecteur->setExclusive(true);
    // This is only the order on screen; each button keeps its table index as id, so the first one
    // shown has id 3.
    for (const int id : {3, 0, 1, 2}) {
        const OutilRetouche& o = kOutils[id];
        auto* b = new QToolButton(pg.rangeeOutilsCorrecteur);
        b->setObjectName(QLatin1String(o.nom));
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(22, 22));
        // The single argument replaces both %1 marks, the minimum width and the minimum height.
        b->setStyleSheet(QStringLiteral("QToolButton{padding:0px;min-width:%1px;min-height:%1px;}").arg(44));
        b->setFixedSize(46, 46);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAccessibleName(tr(o.libelle));
        // The argument puts a no-break space before the colon, as French typography wants. The
        // text of tool 3 ends just after its colon, ready for the sentence appended next.
        QString aide = tr(o.infobulle).arg(theme::kNbsp);
        if (id == 3) aide += phraseOutilGeneratif();
        poserAideWidget(b, aide);
        const ToolRail::Icon icone = o.icone;
        // Since the colours are painted into the icon, building it is left to this callback, which
        // can run again when the appearance changes.
        theme::attacherGesteApparence(b, [b, icone] { b->setIcon(iconeOutilCorrecteur(icone)); });
        // A stretch goes before each button except the first shown, which makes three equal gaps
        // between four buttons and keeps the outer two against the edges.
        if (id != 3) lOutils->addStretch(1);
        lOutils->addWidget(b);
        pg.groupeCorrecteur->addButton(b, id);
        pg.boutonsCorrecteur[size_t(id)] = b;
        // clicked comes from the user and not from setChecked, so code that checks a button to
        // reflect the current tool does not start a tool change.
        connect(b, &QToolButton::clicked, this, [this, id] { choisirOutilCorrecteur(id); });
    }
    l->addWidget(pg.rangeeOutilsCorrecteur);

    // Retouch content.
    pg.contenuRetouche = new QWidget(page);
    pg.contenuRetouche->setObjectName(QStringLiteral("healContenu"));
    auto* lc = new QVBoxLayout(pg.contenuRetouche);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(10);
    correcteur_->construireRetouches(pg.contenuRetouche, lc);

    // Defects view.
    lc->addWidget(softDivider(pg.contenuRetouche));
    pg.afficherDefauts = new QCheckBox(tr("Afficher les défauts"), pg.contenuRetouche);
    pg.afficherDefauts->setToolTip(tr("Fait ressortir les poussières et défauts à l'écran."));
    lc->addWidget(pg.afficherDefauts);
    pg.seuilDefauts = new SliderRow(tr("Seuil"), 0, 100, 50, 1, pg.contenuRetouche);
    pg.seuilDefauts->setToolTip(tr("Plus la valeur est basse, plus les moindres écarts ressortent."));
    // Starts disabled to match the unchecked box above; the toggled handler then keeps the slider
    // and the button in step with it.
    pg.seuilDefauts->setEnabled(false);
    lc->addWidget(pg.seuilDefauts);
    pg.retoucherDefauts = new QPushButton(tr("Retoucher les défauts révélés"), pg.contenuRetouche);
    pg.retoucherDefauts->setObjectName(QStringLiteral("healDefectsBtn"));
    pg.retoucherDefauts->setMinimumHeight(22);
    pg.retoucherDefauts->setEnabled(false);
    pg.retoucherDefauts->setToolTip(tr("Ajoute une retouche sur chaque défaut révélé, annulable d'un Cmd+Z."));
    lc->addWidget(pg.retoucherDefauts);
    // The layer's state is set before launchDefectsView, which is called for unchecking as well as
    // for checking. toggled also fires when code changes the box, so this path covers both the
    // user and the program.
    connect(pg.afficherDefauts, &QCheckBox::toggled, this, [this](bool coche) {
        ControlesCorrecteur& p = correcteur_->page();
        calques_->poserDefautsActifs(coche);
        p.seuilDefauts->setEnabled(coche);
        p.retoucherDefauts->setEnabled(coche);
        launchDefectsView();
        update();
    });
    // The slider gives a double and the layer takes an integer, so the value is rounded: 49.6
    // becomes 50, where a plain cast would give 49. The threshold is stored even with the view
    // off, but the defects are recomputed only while it is shown.
    connect(pg.seuilDefauts, &SliderRow::valueChanged, this, [this](double v) {
        calques_->poserSeuilDefauts(int(std::lround(v)));
        if (calques_->defautsActifs()) launchDefectsView();
    });
    connect(pg.retoucherDefauts, &QPushButton::clicked, this, &DevelopView::proposeRevealedDefects);

    correcteur_->poussieres().construire(pg.contenuRetouche, lc);

    pg.supprimerRetouche = new QPushButton(tr("Supprimer la retouche"), pg.contenuRetouche);
    pg.supprimerRetouche->setMinimumHeight(22);
    pg.supprimerRetouche->setToolTip(tr("Retire la retouche sélectionnée (touche Suppr)"));
    lc->addWidget(pg.supprimerRetouche);
    connect(pg.supprimerRetouche, &QPushButton::clicked, this, &DevelopView::deleteSelectedHeal);
    pg.moderniserRetouches = new QPushButton(tr("Moderniser les retouches"), pg.contenuRetouche);
    pg.moderniserRetouches->setObjectName(QStringLiteral("healModernizeBtn"));
    pg.moderniserRetouches->setMinimumHeight(22);
    lc->addWidget(pg.moderniserRetouches);
    connect(pg.moderniserRetouches, &QPushButton::clicked, correcteur_, &OutilCorrecteur::modernizeHeals);
    l->addWidget(pg.contenuRetouche);

    // Generative-fill content.
    pg.contenuGeneratif = remplissage_->construirePanneau();
    // The panel is made by the fill tool; reparenting it gives it to the page, which will delete
    // it along with its other children.
    pg.contenuGeneratif->setParent(page);
    pg.contenuGeneratif->setObjectName(QStringLiteral("genFillContenu"));
    l->addWidget(pg.contenuGeneratif);
    l->addStretch(1);

    // Called once the four buttons and both contents exist, so that it can set their state for the
    // current tool.
    correcteur_->majOutilsCorrecteur();

    // Left until the end, when the page holds all of its widgets.
    compacterCombos(page);
    return zonePage;
}

// Three cases: generative fill, entering heal mode with the tool chosen, or changing tool inside
// heal mode. Only the last can alter an existing spot. The buttons are refreshed at the end of
// each case, even when nothing had to change.
void DevelopView::choisirOutilCorrecteur(int id) {
    // Ids outside 0 to 3 are dropped here; with 3 handled next, the rest can index the three
    // entries of kModeSpot.
    if (id < 0 || id > 3) return;
    ControlesCorrecteur& p = correcteur_->page();
    if (id == 3) {
        if (!remplissage_->actif()) {
            // Heal mode is left before fill is entered, so that the two are not active together.
            if (correcteur_->actif()) leaveHealMode();
            remplissage_->entrer();
        }
    } else if (remplissage_->actif() || (p.contenuGeneratif != nullptr && p.contenuGeneratif->isVisible()) ||
               !correcteur_->actif()) {
        // Written before enterHealMode, which syncs the controls for the tool in use.
        p.outilRetouche = id;
        leaveCropMode(true);
        enterHealMode();
        // Entry may not have taken place, hence the test. The selection is cleared so that the
        // tool applies to the next spot and does not convert an old one, and the tool is written
        // again so that the choice holds whatever the entry or the deselection did to it.
        if (correcteur_->actif()) {
            correcteur_->selectionner(-1);
            p.outilRetouche = id;
            reloadHealList();
            syncHealControls();
            update();
        }
    } else {
        p.outilRetouche = id;
        // The selection can be -1 for none, so it is checked against both ends of the list before
        // it is used as an index.
        const int sel = correcteur_->selection();
        // A reference, so the change of mode below is made in the session's settings and not in a
        // copy.
        auto& spots = session_.params().heals;
        if (sel >= 0 && sel < int(spots.size()) && spots[size_t(sel)].mode != kModeSpot[id]) {
            // Tool ids and stored modes differ: heal is id 0 but mode 1, clone is id 1 but mode 0.
            // Choosing clone with a heal spot selected therefore writes 0 over 1, while choosing
            // heal again finds 1 already there and skips the render and the commit.
            spots[size_t(sel)].mode = kModeSpot[id];
            reloadHealList();
            syncHealControls();
            scheduleRender();
            // Committed after the new mode is in the settings, and only if it changed, so that
            // pressing the same tool again adds no step to the history.
            onParamsCommitted(tr("Correcteur"));
            update();
        }
    }
    correcteur_->majOutilsCorrecteur();
}

}  // namespace vantorel
