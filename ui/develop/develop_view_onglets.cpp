// The edit page's two tabs: the "Standard" section column and the "Effets"
// tab (its cards are the panel's); the header above the tool pages and the
// choice kept under "develop/ongletEdition".

#include "ui/develop/develop_view.h"
#include "ui/develop/barre_onglets.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/segment_onglet.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// choisirOngletEdition stores "ia" or "standard" under this key; changing either word would orphan
// choices already saved.
const QString kCleOnglet = QStringLiteral("develop/ongletEdition");

// Shows a tab hidden before; one never hidden shows with the page, and
// showing it before the page is on screen would polish its whole tree now.
void montrerOnglet(QWidget* onglet) {
    // A child widget never shown also counts as hidden in Qt. The attribute is set only after an
    // explicit show or hide, which tells the two cases apart.
    if (onglet->isHidden() && onglet->testAttribute(Qt::WA_WState_ExplicitShowHide)) onglet->show();
}

}  // namespace

// Builds the bar with its two segments, plus one shortcut action for each tab. All of them are
// kept in the panel's onglets, where choisirOngletEdition finds them; the bar is returned for the
// caller to place.
QWidget* DevelopView::construireEnteteOnglets(QWidget* parent) {
    PanneauEdition& pe = *panneau_;
    const QString nbsp = theme::kNbsp;
    pe.onglets.barreOnglets = new BarreOnglets(parent);
    pe.onglets.barreOnglets->setObjectName(QStringLiteral("editionOnglets"));
    auto* l = new QHBoxLayout(pe.onglets.barreOnglets);
    l->setContentsMargins(8, 0, 8, 0);
    l->setSpacing(0);
    const QKeySequence touche1(Qt::CTRL | Qt::ALT | Qt::Key_1);
    const QKeySequence touche2(Qt::CTRL | Qt::ALT | Qt::Key_2);
    pe.onglets.segmentStandard = new SegmentOnglet(tr("Standard"), pe.onglets.barreOnglets);
    pe.onglets.segmentStandard->setObjectName(QStringLiteral("ongletEditionStandard"));
    pe.onglets.segmentStandard->setToolTip(
        tr("Édition standard%1: les modules de développement, façon Lightroom").arg(nbsp));
    pe.onglets.segmentStandard->setAccessibleName(tr("Édition standard"));
    pe.onglets.segmentStandard->setAccessibleDescription(tr("Raccourci ") + touche1.toString(QKeySequence::NativeText));
    pe.onglets.segmentIA = new SegmentOnglet(tr("Effets"), pe.onglets.barreOnglets);
    pe.onglets.segmentIA->setObjectName(QStringLiteral("ongletEditionIA"));
    pe.onglets.segmentIA->setToolTip(tr("Effets%1: le grain argentique et les modules d'effets").arg(nbsp));
    pe.onglets.segmentIA->setAccessibleName(tr("Effets"));
    pe.onglets.segmentIA->setAccessibleDescription(tr("Raccourci ") + touche2.toString(QKeySequence::NativeText));
    l->addWidget(pe.onglets.segmentStandard, 1);
    l->addWidget(pe.onglets.segmentIA, 1);
    // Set before the connections, so the starting state cannot run choisirOngletEdition and
    // overwrite the saved choice.
    pe.onglets.segmentStandard->setChecked(true);
    connect(pe.onglets.segmentStandard, &SegmentOnglet::clicked, this, [this] { choisirOngletEdition(false); });
    connect(pe.onglets.segmentIA, &SegmentOnglet::clicked, this, [this] { choisirOngletEdition(true); });

    // Each row carries a pointer to the member that will hold its action, so one loop makes both
    // and files them in the right field.
    const std::tuple<QAction* OngletsEdition::*, const char*, QString, QKeySequence, bool> actions[] = {
        {&OngletsEdition::actionStandard, "actionOngletStandard", tr("Édition standard"), touche1, false},
        {&OngletsEdition::actionIA, "actionOngletIA", tr("Effets"), touche2, true}};
    for (const auto& [membre, nom, texte, touche, effets] : actions) {
        auto* a = new QAction(texte, this);
        a->setObjectName(QLatin1String(nom));
        a->setShortcut(touche);
        // The shortcut works while the focus is in this view or one of its children, which also
        // requires the addAction call below.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const bool ongletEffets = effets;  // a structured binding is not captured by every compiler
        connect(a, &QAction::triggered, this, [this, ongletEffets] {
            // The shortcut can be pressed on another tool's page: the edit page is opened first,
            // then its tab is chosen.
            if (moduleActif() != QLatin1String("edit")) onToolRailSelected(QStringLiteral("edit"));
            choisirOngletEdition(ongletEffets);
        });
        addAction(a);
        pe.onglets.*membre = a;
    }
    return pe.onglets.barreOnglets;
}

bool DevelopView::ongletEffetsChoisi() const { return panneau_->onglets.ongletEffets; }

void DevelopView::choisirOngletEdition(bool effets) {
    PanneauEdition& pe = *panneau_;
    // The AI tab's sections move to the masks page when it is made.
    if (effets) terminerConstruction();
    // Compared before the field is overwritten. Scrolling is saved and restored only on a real
    // change, so a second click on the same tab does not replace the stored position.
    const bool change = pe.onglets.ongletEffets != effets;
    pe.onglets.ongletEffets = effets;
    // Needed for the shortcuts, which reach this point without a click on a segment.
    if (pe.onglets.segmentStandard != nullptr && pe.onglets.segmentIA != nullptr)
        (effets ? pe.onglets.segmentIA : pe.onglets.segmentStandard)->setChecked(true);
    if (pe.ongletStandard != nullptr && pe.onglets.ongletIA != nullptr) {
        QScrollBar* barre = pe.zone != nullptr ? pe.zone->verticalScrollBar() : nullptr;
        const QStackedWidget* pile = disposition_->pilesModules;
        if (effets) {
            // Read before the column is hidden: a shorter page reduces the scroll range and would
            // pull the value down with it.
            if (change && barre != nullptr) pe.zone->setProperty("defilementStandard", barre->value());
            pe.ongletStandard->hide();
            // The tab is active only while the edit page, index 0 of the stack, is in front.
            // Having no stack counts as being on it.
            pe.onglets.ongletIA->setActif(pile == nullptr || pile->currentIndex() == 0);
            profondeurCreative().majEtatProfondeurCreative();
            montrerOnglet(pe.onglets.ongletIA);
            if (change && barre != nullptr) barre->setValue(0);
        } else {
            // The old tab is hidden before the other is shown, so the two never add up in the
            // page's height.
            pe.onglets.ongletIA->hide();
            pe.onglets.ongletIA->setActif(false);
            profondeurCreative().majEtatProfondeurCreative();
            montrerOnglet(pe.ongletStandard);
            if (change && barre != nullptr) {
                // The page's height changed (the sections' states above too):
                // lay it out, pending requests first, before scrolling back.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                if (pe.page != nullptr && pe.page->layout() != nullptr) pe.page->layout()->activate();
                pe.zone->widget()->adjustSize();
                // Without a stored position the property reads as 0, the top of the page.
                const int voulu = pe.zone->property("defilementStandard").toInt();
                barre->setValue(voulu);
                // A scroll bar clamps to its range: asking for 900 when the maximum is 600 gives
                // 600, and the difference shows that the page is still too short.
                if (barre->value() != voulu) {
                    // Sections laid out later still grow the page: follow its
                    // range back to the position, for a moment.
                    auto* suivi = new QObject(barre);
                    // The helper object is the connection's context, so deleting it ends the
                    // tracking. Ranges still too short are ignored; the first one that reaches the
                    // position restores it.
                    connect(barre, &QScrollBar::rangeChanged, suivi, [barre, voulu, suivi](int, int max) {
                        if (max < voulu) return;
                        barre->setValue(voulu);
                        suivi->deleteLater();
                    });
                    // Gives up after one second, so that a page that stays short does not pull the
                    // user's scrolling back later. With the helper as context, the timer does
                    // nothing if it is already gone.
                    QTimer::singleShot(1000, suivi, [suivi] { suivi->deleteLater(); });
                }
            }
        }
    }
    // Written on each call, even when the tab is unchanged or its widgets are not built yet.
    QSettings().setValue(kCleOnglet, effets ? QStringLiteral("ia") : QStringLiteral("standard"));
}

void DevelopView::majEnteteOnglets() {
    PanneauEdition& pe = *panneau_;
    const QStackedWidget* pile = disposition_->pilesModules;
    // Index 0 is the edit page; without a stack it is the only page and counts as shown.
    const bool pageEdition = pile == nullptr || pile->currentIndex() == 0;
    if (pe.onglets.barreOnglets != nullptr && pile != nullptr) pe.onglets.barreOnglets->setVisible(pageEdition);
    // Concerns the effects tab only when it is the chosen one, as choisirOngletEdition deactivates
    // it when leaving. Comparing with actif() avoids refreshing the depth state when nothing
    // changed.
    if (pe.onglets.ongletIA != nullptr && pe.onglets.ongletEffets && pe.onglets.ongletIA->actif() != pageEdition) {
        pe.onglets.ongletIA->setActif(pageEdition);
        profondeurCreative().majEtatProfondeurCreative();
    }
}

void DevelopView::construireOngletIA(QWidget* racine) { panneau_->construireOngletEffets(racine); }

void DevelopView::ordonnerCartesIA() { panneau_->ordonnerCartesEffets(); }

}  // namespace vantorel
