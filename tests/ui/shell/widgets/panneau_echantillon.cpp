/*
 * Builds a panel of sample controls in their various states, such as normal, pressed, checked and
 * disabled, and a sample menu. Each row function returns a widget without a parent, which the
 * panel's layouts then adopt. Hover cannot be set while building, as it depends on final
 * positions: survoler only marks a widget, and montrerSurvols later finds the marks and sends the
 * pointer events. It must therefore run once the panel is shown and laid out.
 */
#include "tests/ui/shell/widgets/panneau_echantillon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace arl_echantillon {

namespace {

// Marks a hover sample; montrerSurvols gives it its hover state once shown.
void survoler(QWidget* w) { w->setProperty("echantillonSurvol", true); }

// Where a pointer rests on the sample: a slider's handle, a box's
// indicator (a box stretched by its layout reacts only over its indicator
// and text), else the middle.
QPoint pointSurvol(QWidget* w) {
    const bool caseACocher = qobject_cast<QCheckBox*>(w) != nullptr;
    if (caseACocher || qobject_cast<QRadioButton*>(w)) {
        auto* b = static_cast<QAbstractButton*>(w);
        QStyleOptionButton o;
        o.initFrom(b);
        // initFrom copies what all widgets share, such as rectangle, palette and state, so the
        // text has to be added by hand.
        o.text = b->text();
        const auto element = caseACocher ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator;
        return b->style()->subElementRect(element, &o, b).center();
    }
    if (auto* s = qobject_cast<QSlider*>(w)) {
        // The option QSlider fills for itself (its filler is protected).
        QStyleOptionSlider o;
        o.initFrom(s);
        // initFrom knows nothing of the orientation, so both this flag and the orientation field
        // are filled here.
        if (s->orientation() == Qt::Horizontal) o.state |= QStyle::State_Horizontal;
        // Fixed to left-to-right because upsideDown below already accounts for mirroring; passing
        // the real direction too could mirror the handle twice.
        o.direction = Qt::LeftToRight;
        o.tickPosition = s->tickPosition();
        o.tickInterval = s->tickInterval();
        o.orientation = s->orientation();
        o.minimum = s->minimum();
        o.maximum = s->maximum();
        o.sliderPosition = s->sliderPosition();
        o.sliderValue = s->value();
        o.singleStep = s->singleStep();
        o.pageStep = s->pageStep();
        // True when the minimum lies at the right or the bottom. A plain horizontal slider in a
        // right-to-left layout gives false != true, so true. A plain vertical one gives true as
        // well, since y grows downwards and the minimum is at the bottom.
        o.upsideDown = s->orientation() == Qt::Horizontal
                           ? s->invertedAppearance() != (s->layoutDirection() == Qt::RightToLeft)
                           : !s->invertedAppearance();
        o.subControls = QStyle::SC_All;
        // At value 35 of 0 to 100 the handle is about a third of the way along, so the widget's
        // middle would miss it.
        return s->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, s).center();
    }
    return w->rect().center();
}

QLabel* titre(const QString& texte) {
    auto* l = new QLabel(texte);
    // Several labels share this name, so it marks a kind of label and cannot pick out a single
    // one.
    l->setObjectName("sectionTitle");
    return l;
}

QWidget* ligneBoutons() {
    auto* ligne = new QWidget;
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 0, 0, 0);
    auto* normal = new QPushButton("Normal");
    auto* survol = new QPushButton("Survol");
    survoler(survol);
    auto* appui = new QPushButton("Appui");
    // Gives the pressed look without a mouse, and without emitting pressed or clicked.
    appui->setDown(true);
    auto* focus = new QPushButton("Focus");
    // The row gives no focus itself; the name lets a caller find this button and focus it once the
    // window is shown.
    focus->setObjectName("focusEchantillon");
    auto* defaut = new QPushButton("Exporter");
    defaut->setDefault(true);
    auto* primaire = new QPushButton("Importer");
    // Qt attaches no behaviour to a dynamic property like this one, so it changes the look only if
    // a style or style sheet reads it.
    primaire->setProperty("primaire", true);
    auto* lien = new QPushButton("Lien discret");
    lien->setProperty("lien", true);
    auto* eteint = new QPushButton("Inactif");
    eteint->setEnabled(false);
    for (QWidget* w : {normal, survol, appui, focus, defaut, primaire, lien, eteint}) h->addWidget(w);
    // The stretch takes the spare width, so the buttons are not spread across the row.
    h->addStretch();
    return ligne;
}

QWidget* ligneOutils() {
    auto* ligne = new QWidget;
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 0, 0, 0);
    auto* outil = new QToolButton;
    outil->setText("Outil");
    auto* coche = new QToolButton;
    coche->setText("Coché");
    // Must come before setChecked, which does nothing on a button that is not checkable.
    coche->setCheckable(true);
    coche->setChecked(true);
    auto* survol = new QToolButton;
    survol->setText("Survol");
    survoler(survol);
    auto* annuler = new QPushButton("Annuler");
    annuler->setProperty("arAnnuler", true);
    // A braced list in a range-for needs one element type, and the row mixes two classes, hence
    // the casts to QWidget.
    for (QWidget* w : {static_cast<QWidget*>(outil), static_cast<QWidget*>(coche), static_cast<QWidget*>(survol),
                       static_cast<QWidget*>(annuler)})
        h->addWidget(w);
    h->addStretch();
    return ligne;
}

QWidget* ligneChamps() {
    auto* ligne = new QWidget;
    auto* g = new QGridLayout(ligne);
    g->setContentsMargins(0, 0, 0, 0);
    auto* champ = new QLineEdit("Plage, Bretagne");
    auto* vide = new QLineEdit;
    // Shown only because the field is empty. For the same reason the clear button enabled next
    // stays hidden until text is typed.
    vide->setPlaceholderText("Rechercher…");
    vide->setClearButtonEnabled(true);
    auto* eteint = new QLineEdit("Inactif");
    eteint->setEnabled(false);
    auto* combo = new QComboBox;
    combo->addItems({"Date de capture", "Nom de fichier", "Note", "Couleur"});
    auto* comboEteint = new QComboBox;
    comboEteint->addItem("Inactif");
    comboEteint->setEnabled(false);
    auto* nombre = new QSpinBox;
    nombre->setRange(0, 100);
    nombre->setValue(42);
    g->addWidget(champ, 0, 0);
    g->addWidget(vide, 0, 1);
    g->addWidget(eteint, 0, 2);
    g->addWidget(combo, 1, 0);
    g->addWidget(comboEteint, 1, 1);
    g->addWidget(nombre, 1, 2);
    return ligne;
}

QWidget* ligneCases() {
    auto* ligne = new QWidget;
    auto* g = new QGridLayout(ligne);
    g->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* texte;
        Qt::CheckState etat;
        bool survol;
        bool actif;
    } cases[] = {
        {"Non cochée", Qt::Unchecked, false, true}, {"Survol", Qt::Unchecked, true, true},
        {"Cochée", Qt::Checked, false, true},        {"Mixte", Qt::PartiallyChecked, false, true},
        {"Inactive", Qt::Unchecked, false, false},   {"Cochée inactive", Qt::Checked, false, false},
    };
    int col = 0;
    for (const auto& c : cases) {
        auto* box = new QCheckBox(QString::fromUtf8(c.texte));
        // Only the mixed box cycles through three states when clicked; the others keep two.
        box->setTristate(c.etat == Qt::PartiallyChecked);
        box->setCheckState(c.etat);
        box->setEnabled(c.actif);
        if (c.survol) survoler(box);
        g->addWidget(box, 0, col++);
    }
    const struct {
        const char* texte;
        bool coche;
        bool survol;
        bool actif;
    } radios[] = {
        {"Non choisi", false, false, true}, {"Survol", false, true, true},     {"Choisi", true, false, true},
        {"Inactif", false, false, false},   {"Choisi inactif", true, false, false},
    };
    // The radios start again at column 0 in the second row of the grid: five of them under six
    // boxes, so the last column stays empty there.
    col = 0;
    for (const auto& r : radios) {
        // Radio buttons exclude one another among siblings, so under a shared parent "Choisi" and
        // "Choisi inactif" could not both stay checked.
        auto* conteneur = new QWidget;  // one exclusive group per radio
        auto* h = new QHBoxLayout(conteneur);
        h->setContentsMargins(0, 0, 0, 0);
        auto* radio = new QRadioButton(QString::fromUtf8(r.texte));
        radio->setChecked(r.coche);
        radio->setEnabled(r.actif);
        if (r.survol) survoler(radio);
        h->addWidget(radio);
        g->addWidget(conteneur, 1, col++);
    }
    return ligne;
}

QWidget* ligneCurseurs() {
    auto* ligne = new QWidget;
    auto* g = new QGridLayout(ligne);
    g->setContentsMargins(0, 0, 0, 0);
    auto* curseur = new QSlider(Qt::Horizontal);
    curseur->setRange(0, 100);
    curseur->setValue(60);
    auto* survol = new QSlider(Qt::Horizontal);
    survol->setRange(0, 100);
    // The handle's place follows from this value, so the hover point worked out in montrerSurvols
    // moves with it.
    survol->setValue(35);
    survoler(survol);
    auto* eteint = new QSlider(Qt::Horizontal);
    eteint->setRange(0, 100);
    eteint->setValue(50);
    eteint->setEnabled(false);
    auto* progression = new QProgressBar;
    progression->setRange(0, 100);
    progression->setValue(64);
    g->addWidget(new QLabel("Exposition"), 0, 0);
    g->addWidget(curseur, 0, 1);
    g->addWidget(new QLabel("Contraste"), 1, 0);
    g->addWidget(survol, 1, 1);
    g->addWidget(new QLabel("Inactif"), 2, 0);
    g->addWidget(eteint, 2, 1);
    g->addWidget(new QLabel("Export"), 3, 0);
    g->addWidget(progression, 3, 1);
    return ligne;
}

} // namespace

// The panel has no parent, so the caller owns it; what is added below becomes its descendants and
// is deleted with it.
QWidget* construirePanneau() {
    auto* panneau = new QWidget;
    panneau->setObjectName("infoPanel");
    // Asks Qt to paint the background that the style defines for this bare widget.
    panneau->setAttribute(Qt::WA_StyledBackground, true);
    auto* v = new QVBoxLayout(panneau);
    v->setContentsMargins(16, 12, 16, 16);
    v->setSpacing(8);
    v->addWidget(titre("BOUTONS"));
    v->addWidget(ligneBoutons());
    v->addWidget(ligneOutils());
    v->addWidget(titre("CHAMPS"));
    v->addWidget(ligneChamps());
    v->addWidget(titre("CASES ET BOUTONS RADIO"));
    v->addWidget(ligneCases());
    auto* onglets = new QTabWidget;
    auto* page = new QWidget;
    auto* pv = new QVBoxLayout(page);
    auto* groupe = new QGroupBox("Réglages de base");
    auto* gv = new QVBoxLayout(groupe);
    gv->addWidget(ligneCurseurs());
    pv->addWidget(groupe);
    // The first tab added becomes the current one, so the sliders are visible. The two empty pages
    // only supply unselected tabs.
    onglets->addTab(page, "Développement");
    onglets->addTab(new QWidget, "Métadonnées");
    onglets->addTab(new QWidget, "Export");
    v->addWidget(onglets);
    v->addStretch();
    return panneau;
}

void montrerSurvols(QWidget* panneau) {
    // The search goes through all levels, so it also reaches the slider inside the group box of
    // the tab page.
    for (QWidget* w : panneau->findChildren<QWidget*>()) {
        if (!w->property("echantillonSurvol").toBool()) continue;
        // Depends on the widget's present size, so a call before the layout has run would aim at
        // the wrong place.
        const QPointF local = pointSurvol(w);
        const QPointF global = w->mapToGlobal(local);
        // The real pointer is elsewhere, so the flag is set by hand. QStyleOption::initFrom turns
        // it into State_MouseOver when the widget paints itself.
        w->setAttribute(Qt::WA_UnderMouse, true);
        QEnterEvent entree(local, local, global);
        QCoreApplication::sendEvent(w, &entree);
        // The old position (-1, -1) lies outside the widget, as for a pointer that has just come
        // in.
        QHoverEvent survol(QEvent::HoverEnter, local, global, QPointF(-1, -1));
        QCoreApplication::sendEvent(w, &survol);
        // Follows the enter event at the same point, since controls with several parts, such as
        // sliders, use the position to decide which part is hovered.
        QHoverEvent deplacement(QEvent::HoverMove, local, global, local);
        QCoreApplication::sendEvent(w, &deplacement);
        // No button is held, so this reads as a plain move and not as a drag that would change a
        // value.
        QMouseEvent mouvement(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &mouvement);
        // Only schedules the repaint, so the hover look appears once events are processed.
        w->update();
    }
}

// The menu is returned unopened and belongs to the parent; with a null parent the caller has to
// delete it. Its actions belong to the menu.
QMenu* construireMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction("Ouvrir le catalogue…");
    menu->addAction("Importer des photos…");
    menu->addSeparator();
    auto* coche = menu->addAction("Afficher la pellicule");
    coche->setCheckable(true);
    coche->setChecked(true);
    auto* eteinte = menu->addAction("Fusionner en HDR");
    eteinte->setEnabled(false);
    menu->addAction("Exporter…");
    return menu;
}

} // namespace arl_echantillon
