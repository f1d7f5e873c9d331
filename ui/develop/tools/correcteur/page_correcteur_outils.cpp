// The heal page: the four tool buttons (generative fill first), the retouch
// content (spot list, the selected spot's size, edge and opacity, source and
// variant, the defects view, the sensor dust, delete and modernise) or the
// generative-fill content, and the tool chosen.

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {

namespace {

// Builds the heal page and carries out the choice of tool. construirePage stacks the row of tool
// buttons, the retouch content and the generative content in one scrolling page, with page_
// holding the widgets that the other methods read back. A click on a tool button goes to
// choisirOutilCorrecteur, which enters or leaves a mode, or changes the mode of the selected spot.
// Work that belongs to the owner goes through the callbacks in operations_, each tested before its
// call. The texts are looked up under the DevelopView context, so the translations must be filed
// there.
QString textePage(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

// The two texts are untranslated sources that go through textePage when the buttons are built. The
// %1 in a tooltip takes the space before the colon.
struct OutilRetouche {
    const char* libelle;
    const char* nom;
    ToolRail::Icon icone;
    const char* infobulle;
};

// The index in this table is the button id, the index in boutonsCorrecteur and, for 0 to 2, the
// index in kModeSpot. Reordering the rows therefore means changing all of these together, along
// with the tests on id 3 for the generative tool.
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

// Draws the icon once per check state, with the colours of the current theme baked into the
// pixels. It must be built again when the theme changes. The pixmap has 44 pixels at a ratio of 2,
// so the painter works in 22 logical units, the same as the button's icon size.
QIcon iconeOutilCorrecteur(ToolRail::Icon icone) {
    const auto pixmap = [icone](const QColor& couleur) {
        QPixmap pm(44, 44);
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

QString OutilCorrecteur::phraseOutilGeneratif() {
    return textePage("Cet outil INVENTE les pixels de la zone effacée\u00a0: ils ne proviennent pas de la photo. Le "
                     "correcteur, lui, ne recopie que des pixels réels de la même image.");
}

// Fills page_ with the row, its exclusive group and the four buttons, so it must run before
// anything that reads the checked tool.
void OutilCorrecteur::construireRangeeOutils(QWidget* page, QVBoxLayout* l) {
    ControlesCorrecteur& pg = page_;
    pg.rangeeOutilsCorrecteur = new QWidget(page);
    pg.rangeeOutilsCorrecteur->setObjectName(QStringLiteral("healOutils"));
    auto* lOutils = new QHBoxLayout(pg.rangeeOutilsCorrecteur);
    lOutils->setContentsMargins(0, 8, 0, 0);
    lOutils->setSpacing(6);
    pg.groupeCorrecteur = new QButtonGroup(pg.rangeeOutilsCorrecteur);
    pg.groupeCorrecteur->setExclusive(true);
    // This is the display order only: generative fill comes first, yet each button keeps its id as
    // an index into kOutils.
    for (const int id : {3, 0, 1, 2}) {
        const OutilRetouche& o = kOutils[id];
        auto* b = new QToolButton(pg.rangeeOutilsCorrecteur);
        b->setObjectName(QLatin1String(o.nom));
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(22, 22));
        b->setStyleSheet(QStringLiteral("QToolButton{padding:0px;min-width:%1px;min-height:%1px;}").arg(44));
        b->setFixedSize(46, 46);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAccessibleName(textePage(o.libelle));
        QString aide = textePage(o.infobulle).arg(theme::kNbsp);
        // The generative tooltip in the table stops after its colon, and this sentence completes
        // it.
        if (id == 3) aide += phraseOutilGeneratif();
        poserAideWidget(b, aide);
        const ToolRail::Icon icone = o.icone;
        // The icon is set nowhere else in this loop. The gesture captures the button and the icon
        // kind by value, because the loop's variables are gone when it runs again.
        theme::attacherGesteApparence(b, [b, icone] { b->setIcon(iconeOutilCorrecteur(icone)); });
        // A stretch goes before each button but the generative one, which is first. The row
        // therefore starts at the left edge, ends at the right edge and shares the spare width
        // between the buttons.
        if (id != 3) lOutils->addStretch(1);
        lOutils->addWidget(b);
        pg.groupeCorrecteur->addButton(b, id);
        pg.boutonsCorrecteur[size_t(id)] = b;
        // Connected to clicked rather than toggled: a button checked from code emits no clicked,
        // so it does not start a change of tool.
        connect(b, &QToolButton::clicked, this, [this, id] { choisirOutilCorrecteur(id); });
    }
    l->addWidget(pg.rangeeOutilsCorrecteur);
}

// The threshold and the retouch button start disabled to match the unchecked box, then follow it.
// The callbacks are looked up when a signal arrives, so they may be set after the page is built.
void OutilCorrecteur::construireDefauts(QWidget* contenu, QVBoxLayout* lc) {
    ControlesCorrecteur& pg = page_;
    lc->addWidget(softDivider(contenu));
    pg.afficherDefauts = new QCheckBox(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Afficher les défauts")), contenu);
    pg.afficherDefauts->setToolTip(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Fait ressortir les poussières et défauts à l'écran.")));
    lc->addWidget(pg.afficherDefauts);
    pg.seuilDefauts = new SliderRow(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Seuil")), 0, 100, 50, 1, contenu);
    pg.seuilDefauts->setToolTip(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Plus la valeur est basse, plus les moindres écarts ressortent.")));
    pg.seuilDefauts->setEnabled(false);
    lc->addWidget(pg.seuilDefauts);
    pg.retoucherDefauts = new QPushButton(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Retoucher les défauts révélés")), contenu);
    pg.retoucherDefauts->setObjectName(QStringLiteral("healDefectsBtn"));
    pg.retoucherDefauts->setMinimumHeight(22);
    pg.retoucherDefauts->setEnabled(false);
    pg.retoucherDefauts->setToolTip(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Ajoute une retouche sur chaque défaut révélé, annulable d'un Cmd+Z.")));
    lc->addWidget(pg.retoucherDefauts);
    // toggled also fires when the box is changed from code, which keeps the two controls and the
    // defects view in step with it.
    connect(pg.afficherDefauts, &QCheckBox::toggled, this, [this](bool coche) {
        page_.seuilDefauts->setEnabled(coche);
        page_.retoucherDefauts->setEnabled(coche);
        if (operations_.montrerDefauts) operations_.montrerDefauts(coche);
    });
    connect(pg.seuilDefauts, &SliderRow::valueChanged, this, [this](double v) {
        // The slider gives a double while the callback takes an integer, so the value is rounded
        // to the nearest: 49.6 gives 50, where a plain cast would give 49.
        if (operations_.seuilDefauts) operations_.seuilDefauts(int(std::lround(v)));
    });
    connect(pg.retoucherDefauts, &QPushButton::clicked, this, [this] {
        if (operations_.retoucherDefauts) operations_.retoucherDefauts();
    });
}

// contenuGeneratif must not be null, as it is used without a test. It becomes a child of the page,
// which then owns it. The caller gets the scroll area, not the page inside it.
QWidget* OutilCorrecteur::construirePage(QWidget* contenuGeneratif) {
    ControlesCorrecteur& pg = page_;
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* const zonePage = pageOutilDefilante(page);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(8, 0, 8, 12);
    l->setSpacing(10);
    construireRangeeOutils(page, l);

    pg.contenuRetouche = new QWidget(page);
    pg.contenuRetouche->setObjectName(QStringLiteral("healContenu"));
    auto* lc = new QVBoxLayout(pg.contenuRetouche);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(10);
    construireRetouches(pg.contenuRetouche, lc);
    construireDefauts(pg.contenuRetouche, lc);
    // The dust object must already exist here. It adds its own block at this place in the column,
    // between the defects and the delete button.
    poussieres_->construire(pg.contenuRetouche, lc);

    pg.supprimerRetouche = new QPushButton(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Supprimer la retouche")), pg.contenuRetouche);
    pg.supprimerRetouche->setMinimumHeight(22);
    pg.supprimerRetouche->setToolTip(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Retire la retouche sélectionnée (touche Suppr)")));
    lc->addWidget(pg.supprimerRetouche);
    connect(pg.supprimerRetouche, &QPushButton::clicked, this, &OutilCorrecteur::deleteSelectedHeal);
    pg.moderniserRetouches = new QPushButton(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Moderniser les retouches")), pg.contenuRetouche);
    pg.moderniserRetouches->setObjectName(QStringLiteral("healModernizeBtn"));
    pg.moderniserRetouches->setMinimumHeight(22);
    lc->addWidget(pg.moderniserRetouches);
    connect(pg.moderniserRetouches, &QPushButton::clicked, this, &OutilCorrecteur::modernizeHeals);
    l->addWidget(pg.contenuRetouche);

    pg.contenuGeneratif = contenuGeneratif;
    pg.contenuGeneratif->setParent(page);
    pg.contenuGeneratif->setObjectName(QStringLiteral("genFillContenu"));
    l->addWidget(pg.contenuGeneratif);
    l->addStretch(1);

    // Comes after both contents and the buttons are in page_, since it brings the page in line
    // with the current tool.
    majOutilsCorrecteur();
    compacterCombos(page);
    return zonePage;
}

// Takes a button id from 0 to 3 and ignores others. There are three cases: go to generative fill,
// enter heal mode with a retouch tool, or change tool while heal mode is already on.
void OutilCorrecteur::choisirOutilCorrecteur(int id) {
    if (id < 0 || id > 3) return;
    ControlesCorrecteur& p = page_;
    // Read once before any mode is left or entered, so the branches below judge the state at the
    // time of the click.
    const bool remplissage = operations_.remplissageActif && operations_.remplissageActif();
    if (id == 3) {
        if (!remplissage) {
            // Heal mode is left before fill is entered, so the two are not active together. When
            // fill is already on, the click changes no mode.
            quitter();
            if (operations_.entrerRemplissage) operations_.entrerRemplissage();
        }
    } else if (remplissage || (p.contenuGeneratif != nullptr && p.contenuGeneratif->isVisible()) || !actif_) {
        // Recorded before the entry callback so that the callback can already see the chosen tool,
        // then set again below so that the choice holds whatever entering did to it.
        p.outilRetouche = id;
        if (operations_.entrerDepuisPage) operations_.entrerDepuisPage();
        // Tested after the callback, because entering may not have happened. The selection is
        // dropped so that the tool just chosen applies to new spots and does not alter an old one.
        if (actif_) {
            selection_ = -1;
            p.outilRetouche = id;
            reloadHealList();
            syncHealControls();
            emit repeindre();
        }
    } else {
        p.outilRetouche = id;
        auto& spots = session().params().heals;
        // A spot already in the wanted mode is left alone, which avoids an empty history step. For
        // example, with a spot of mode 1 selected, id 0 maps to 1 and changes nothing, while id 1
        // maps to 0, rewrites the spot and commits. Without a valid selection the tool is just
        // remembered.
        if (selection_ >= 0 && selection_ < int(spots.size()) && spots[size_t(selection_)].mode != kModeSpot[id]) {
            spots[size_t(selection_)].mode = kModeSpot[id];
            reloadHealList();
            syncHealControls();
            emit renduDemande();
            session().commit(textePage(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Correcteur")));
            emit repeindre();
        }
    }
    // Reached in each case, even when no mode changed, because the click has already moved the
    // check mark in the exclusive group.
    majOutilsCorrecteur();
}

// Reads the answer from the buttons themselves, not from outilRetouche, which has no value for
// generative fill here. Gives -1 when none is checked; null entries are skipped.
int OutilCorrecteur::outilCoche() const {
    for (int i = 0; i < 4; ++i)
        if (page_.boutonsCorrecteur[size_t(i)] != nullptr && page_.boutonsCorrecteur[size_t(i)]->isChecked()) return i;
    return -1;
}

// An index outside the list, such as -1, clears the selection. A valid one is stored before
// activerDepuisListe runs, so the callback finds the new selection in place.
void OutilCorrecteur::selectHeal(int index) {
    if (index < 0 || index >= int(session().params().heals.size())) {
        selection_ = -1;
    } else {
        selection_ = index;
        if (operations_.activerDepuisListe) operations_.activerDepuisListe();
    }
    lacher();
    syncHealControls();
    emit repeindre();
}

}  // namespace vantorel
