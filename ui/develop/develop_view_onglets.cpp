// The edit page's two tabs: the "Standard" section column and the "Effets"
// tab whose cards borrow the rows of the effect sections kept in the AI
// tab's reserve while it is shown; the header above the tool pages, the
// choice kept under "develop/ongletEdition" and the card order.

#include "ui/develop/develop_view.h"
#include "ui/develop/barre_onglets.h"
#include "ui/develop/carte_ia.h"
#include "ui/develop/construction_differee.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/onglet_ia.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/rangee_ia.h"
#include "ui/develop/segment_onglet.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

const QString kCleOnglet = QStringLiteral("develop/ongletEdition");
constexpr auto kIconeCarte = ToolRail::Icon(42);

// Every widget of a layout's items, in layout order.
QList<QWidget*> widgetsDe(QLayout* layout) {
    QList<QWidget*> widgets;
    if (layout == nullptr) return widgets;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget()) widgets.append(w);
    return widgets;
}

// Shows a tab hidden before; one never hidden shows with the page, and
// showing it before the page is on screen would polish its whole tree now.
void montrerOnglet(QWidget* onglet) {
    if (onglet->isHidden() && onglet->testAttribute(Qt::WA_WState_ExplicitShowHide)) onglet->show();
}

}  // namespace

QWidget* DevelopView::construireEnteteOnglets(QWidget* parent) {
    PanneauEdition& pe = *panneau_;
    const QString nbsp = theme::kNbsp;
    pe.barreOnglets = new BarreOnglets(parent);
    pe.barreOnglets->setObjectName(QStringLiteral("editionOnglets"));
    auto* l = new QHBoxLayout(pe.barreOnglets);
    l->setContentsMargins(8, 0, 8, 0);
    l->setSpacing(0);
    const QKeySequence touche1(Qt::CTRL | Qt::ALT | Qt::Key_1);
    const QKeySequence touche2(Qt::CTRL | Qt::ALT | Qt::Key_2);
    pe.segmentStandard = new SegmentOnglet(tr("Standard"), pe.barreOnglets);
    pe.segmentStandard->setObjectName(QStringLiteral("ongletEditionStandard"));
    pe.segmentStandard->setToolTip(tr("Édition standard%1: les modules de développement, façon Lightroom").arg(nbsp));
    pe.segmentStandard->setAccessibleName(tr("Édition standard"));
    pe.segmentStandard->setAccessibleDescription(tr("Raccourci ") + touche1.toString(QKeySequence::NativeText));
    pe.segmentIA = new SegmentOnglet(tr("Effets"), pe.barreOnglets);
    pe.segmentIA->setObjectName(QStringLiteral("ongletEditionIA"));
    pe.segmentIA->setToolTip(tr("Effets%1: le grain argentique et les modules d'effets").arg(nbsp));
    pe.segmentIA->setAccessibleName(tr("Effets"));
    pe.segmentIA->setAccessibleDescription(tr("Raccourci ") + touche2.toString(QKeySequence::NativeText));
    l->addWidget(pe.segmentStandard, 1);
    l->addWidget(pe.segmentIA, 1);
    pe.segmentStandard->setChecked(true);
    connect(pe.segmentStandard, &SegmentOnglet::clicked, this, [this] { choisirOngletEdition(false); });
    connect(pe.segmentIA, &SegmentOnglet::clicked, this, [this] { choisirOngletEdition(true); });

    const std::tuple<QAction* PanneauEdition::*, const char*, QString, QKeySequence, bool> actions[] = {
        {&PanneauEdition::actionStandard, "actionOngletStandard", tr("Édition standard"), touche1, false},
        {&PanneauEdition::actionIA, "actionOngletIA", tr("Effets"), touche2, true}};
    for (const auto& [membre, nom, texte, touche, effets] : actions) {
        auto* a = new QAction(texte, this);
        a->setObjectName(QLatin1String(nom));
        a->setShortcut(touche);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const bool ongletEffets = effets;  // a structured binding is not captured by every compiler
        connect(a, &QAction::triggered, this, [this, ongletEffets] {
            if (moduleActif() != QLatin1String("edit")) onToolRailSelected(QStringLiteral("edit"));
            choisirOngletEdition(ongletEffets);
        });
        addAction(a);
        pe.*membre = a;
    }
    return pe.barreOnglets;
}

bool DevelopView::ongletEffetsChoisi() const { return panneau_->ongletEffets; }

void DevelopView::choisirOngletEdition(bool effets) {
    PanneauEdition& pe = *panneau_;
    // The AI tab's sections move to the masks page when it is made.
    if (effets) terminerConstruction();
    const bool change = pe.ongletEffets != effets;
    pe.ongletEffets = effets;
    if (pe.segmentStandard != nullptr && pe.segmentIA != nullptr) (effets ? pe.segmentIA : pe.segmentStandard)->setChecked(true);
    if (pe.ongletStandard != nullptr && pe.ongletIA != nullptr) {
        QScrollBar* barre = pe.zone != nullptr ? pe.zone->verticalScrollBar() : nullptr;
        const QStackedWidget* pile = disposition_->pilesModules;
        if (effets) {
            if (change && barre != nullptr) pe.zone->setProperty("defilementStandard", barre->value());
            pe.ongletStandard->hide();
            pe.ongletIA->setActif(pile == nullptr || pile->currentIndex() == 0);
            majEtatProfondeurCreative();
            montrerOnglet(pe.ongletIA);
            if (change && barre != nullptr) barre->setValue(0);
        } else {
            pe.ongletIA->hide();
            pe.ongletIA->setActif(false);
            majEtatProfondeurCreative();
            montrerOnglet(pe.ongletStandard);
            if (change && barre != nullptr) {
                // The page's height changed (the sections' states above too):
                // lay it out, pending requests first, before scrolling back.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                if (pe.page != nullptr && pe.page->layout() != nullptr) pe.page->layout()->activate();
                pe.zone->widget()->adjustSize();
                const int voulu = pe.zone->property("defilementStandard").toInt();
                barre->setValue(voulu);
                if (barre->value() != voulu) {
                    // Sections laid out later still grow the page: follow its
                    // range back to the position, for a moment.
                    auto* suivi = new QObject(barre);
                    connect(barre, &QScrollBar::rangeChanged, suivi, [barre, voulu, suivi](int, int max) {
                        if (max < voulu) return;
                        barre->setValue(voulu);
                        suivi->deleteLater();
                    });
                    QTimer::singleShot(1000, suivi, [suivi] { suivi->deleteLater(); });
                }
            }
        }
    }
    QSettings().setValue(kCleOnglet, effets ? QStringLiteral("ia") : QStringLiteral("standard"));
}

void DevelopView::majEnteteOnglets() {
    PanneauEdition& pe = *panneau_;
    const QStackedWidget* pile = disposition_->pilesModules;
    const bool pageEdition = pile == nullptr || pile->currentIndex() == 0;
    if (pe.barreOnglets != nullptr && pile != nullptr) pe.barreOnglets->setVisible(pageEdition);
    if (pe.ongletIA != nullptr && pe.ongletEffets && pe.ongletIA->actif() != pageEdition) {
        pe.ongletIA->setActif(pageEdition);
        majEtatProfondeurCreative();
    }
}

namespace {

// The cards that borrow an edit section's rows, in their order.
struct CarteEmpruntee {
    const char* cle;
    const char* section;
    QString titre;
    QString description;
    QList<QWidget*> repli;
};

QList<CarteEmpruntee> cartesEmpruntees(const PanneauEdition& pe) {
    const auto trVue = [](const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); };
    return {
        {"grain", "edition-grain", trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Grain argentique")),
         trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                 "Le grain de pellicule de Ardelune, réglé à l'aperçu et à l'export.")),
         {pe.presetGrain, pe.grainIntensite, pe.grainTaille, pe.grainRugosite, pe.grainTons, pe.grainCouleur}},
        {"diffusion", "edition-diffusion", trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Diffusion")),
         trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                 "Diffuse les hautes lumières, comme un filtre de diffusion devant l'objectif.")),
         {}},
        {"halation", "edition-halation", trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Halation")),
         trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Halo rouge autour des hautes lumières, comme sur pellicule.")),
         {}},
        {"vignettage", "edition-vignettage", trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Vignettage")),
         trVue(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Assombrit ou éclaircit les bords de l'image.")),
         {pe.vignetteIntensite, pe.vignetteMilieu, pe.vignetteFondu, pe.vignetteRondeur, pe.vignetteHautesLumieres}},
    };
}

// None while the section's rows are not made.
CarteIA* carteEmpruntee(PanneauEdition& pe, QWidget* racine, const CarteEmpruntee& c) {
    auto* contenu = racine->findChild<QWidget*>(QStringLiteral("sectionContent-") + QLatin1String(c.section));
    QList<QWidget*> lignes = widgetsDe(contenu != nullptr ? contenu->layout() : nullptr);
    if (lignes.isEmpty()) lignes = c.repli;
    lignes.removeAll(nullptr);
    if (lignes.isEmpty()) return nullptr;
    return pe.ongletIA->ajouterCarteEmpruntee(QLatin1String(c.cle), c.titre, kIconeCarte, c.description, lignes);
}

}  // namespace

void DevelopView::construireOngletIA(QWidget* racine) {
    PanneauEdition& pe = *panneau_;
    pe.ongletIA = new OngletIA(racine);
    pe.ongletIA->setObjectName(QStringLiteral("ongletIA"));
    pe.ongletIA->hide();
    if (pe.accent != nullptr && pe.reserveIA != nullptr && pe.reserveIA->layout() != nullptr) {
        pe.accent->setParent(pe.reserveIA);
        pe.reserveIA->layout()->addWidget(pe.accent);
    }

    const QList<CarteEmpruntee> cartes = cartesEmpruntees(pe);
    for (int i = 0; i < 3; ++i) carteEmpruntee(pe, racine, cartes[i]);
    carteAtmosphere();
    carteEmpruntee(pe, racine, cartes[3]);

    const QString nbsp = theme::kNbsp;
    const std::tuple<const char*, QString, QString, QString> prevues[] = {
        {"grain-physique", tr("Grain physique (à venir)"), tr("Grain de cristaux simulés, à l'export."),
         tr("Prévu%1: un mode de grain calculé à l'export, cristal par cristal, pour des noirs et blancs façon Tri-X "
            "ou Delta 3200. Le grain ci-dessus reste celui de l'aperçu.")},
        {"look-film", tr("Look film (à venir)"), tr("Base, couleur, texture et cadre de pellicule, en un module."),
         tr("Prévu%1: un point de départ parmi les simulations, saturation soustractive, richesse, sans blanchiment, "
            "bloom, grain par format, cadre de pellicule et export en .cube.")},
        {"overlays", tr("Overlays optiques (à venir)"), tr("Reflets, prismes et halos posés sur la photo."),
         tr("Prévu%1: une image d'effet lumineux posée en mode Écran ou Éclaircir, avec opacité, teinte, position et "
            "rotation.")},
    };
    for (const auto& [cle, titre, description, corps] : prevues) {
        auto* texte = new QLabel(corps.arg(nbsp));
        texte->setObjectName(QStringLiteral("effetPrevu-") + QLatin1String(cle));
        texte->setWordWrap(true);
        theme::reappliquerApparence(texte, [] {
            const theme::Jetons& j = theme::detail::gJetons;
            return theme::feuilleStyleTexte(QStringLiteral("QLabel"), j.txtdim, j.fontbase, QString());
        });
        CarteIA* carte = pe.ongletIA->ajouterCarte(QLatin1String(cle), titre, kIconeCarte, description, texte);
        if (carte != nullptr) carte->setProperty("effetPrevu", true);
    }
    ordonnerCartesIA();
}

// The atmosphere block is made after the first frame: its card joins the
// others then, in their order on screen and in the tab order.
void DevelopView::ajouterCarteAtmosphere() {
    PanneauEdition& pe = *panneau_;
    if (pe.ongletIA == nullptr) return;
    const QSet<QWidget*> existants = construction_differee::ordreTabulation(window());
    CarteIA* carte = carteAtmosphere();
    if (carte == nullptr) return;
    ordonnerCartesIA();
    // Before the vignetting card's header, which may have been made after the tab too.
    if (CarteIA* suivante = pe.ongletIA->carte(QStringLiteral("vignettage")))
        construction_differee::replacerApres(suivante->entete()->previousInFocusChain(), {carte}, existants);
}

// A card made after the tab goes where a build at once puts it: before the
// next card among the tab's children and in the tab order.
void DevelopView::ajouterCarteLignes(const QString& id) {
    PanneauEdition& pe = *panneau_;
    if (pe.ongletIA == nullptr || pe.page == nullptr) return;
    const QList<CarteEmpruntee> cartes = cartesEmpruntees(pe);
    for (qsizetype i = 0; i < cartes.size(); ++i) {
        if (id != QLatin1String(cartes[i].section) || pe.ongletIA->carte(QLatin1String(cartes[i].cle)) != nullptr)
            continue;
        const QSet<QWidget*> existants = construction_differee::ordreTabulation(window());
        CarteIA* carte = carteEmpruntee(pe, pe.page, cartes[i]);
        if (carte == nullptr) return;
        const char* suivante = i + 1 < cartes.size() ? cartes[i + 1].cle : "grain-physique";
        if (CarteIA* apres = pe.ongletIA->carte(QLatin1String(suivante))) {
            carte->stackUnder(apres);
            construction_differee::replacerApres(apres->entete()->previousInFocusChain(), {carte}, existants);
        }
        ordonnerCartesIA();
        return;
    }
}

// The atmosphere card borrows the block's rows: none before the block is made.
CarteIA* DevelopView::carteAtmosphere() {
    PanneauEdition& pe = *panneau_;
    if (pe.blocAtmosphere == nullptr || pe.blocAtmosphere->layout() == nullptr) return nullptr;
    return pe.ongletIA->ajouterCarteEmpruntee(
        QStringLiteral("atmosphere"), tr("Atmosphère"), kIconeCarte,
        tr("Brouillard des plans lointains, guidé par la carte de profondeur de la photo."),
        widgetsDe(pe.blocAtmosphere->layout()));
}

void DevelopView::ordonnerCartesIA() {
    if (panneau_->ongletIA == nullptr) return;
    panneau_->ongletIA->ordonner({QStringLiteral("grain"), QStringLiteral("diffusion"), QStringLiteral("halation"),
                                  QStringLiteral("atmosphere"), QStringLiteral("vignettage"),
                                  QStringLiteral("grain-physique"), QStringLiteral("look-film"),
                                  QStringLiteral("overlays")});
}

}  // namespace vantorel
