// The develop view's deferred build: the masks page is made after the first
// frame, one step of its builder per event-loop slice, and at once by any
// entry point that needs it first.

#include "ui/develop/develop_view.h"

#include <QComboBox>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVariant>

#include "ui/develop/construction_differee.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {

namespace {

bool gConstructionDifferee = true;
bool gCompterTranches = false;

}  // namespace

void construction_differee::compterTranchesPourTest(bool oui) { gCompterTranches = oui; }

QSet<QWidget*> construction_differee::ordreTabulationAvant(QWidget* hotePage) {
    QSet<QWidget*> existants;
    if (!hotePage->property(kProprieteAvantPage).isValid()) return existants;
    QWidget* fenetre = hotePage->window();
    for (QWidget* w = fenetre->nextInFocusChain(); w != fenetre; w = w->nextInFocusChain()) existants.insert(w);
    return existants;
}

// Widgets made after the first frame were appended to the tab order: the
// page's new ones go back after the widget made just before the page would
// have been, in their order.
void construction_differee::replacerDansOrdreTabulation(QWidget* hotePage, const QSet<QWidget*>& existants) {
    const auto avant = hotePage->property(kProprieteAvantPage).value<QPointer<QWidget>>();
    hotePage->setProperty(kProprieteAvantPage, QVariant());
    QWidget* precedent = avant.data();
    QWidget* fenetre = hotePage->window();
    if (precedent == nullptr || precedent->window() != fenetre) return;
    // Only widgets that take focus by Tab have a place in it.
    const auto parTab = [](const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; };
    while (precedent != fenetre && !parTab(precedent)) precedent = precedent->previousInFocusChain();
    if (precedent == fenetre) return;
    QList<QWidget*> nouveaux;
    for (QWidget* w = fenetre->nextInFocusChain(); w != fenetre; w = w->nextInFocusChain())
        if (!existants.contains(w) && hotePage->isAncestorOf(w) && parTab(w)) nouveaux.append(w);
    for (QWidget* w : std::as_const(nouveaux)) {
        QWidget::setTabOrder(precedent, w);
        precedent = w;
    }
}

void DevelopView::poserConstructionDiffereePourTest(bool differee) { gConstructionDifferee = differee; }

bool DevelopView::constructionDiffereeActive() { return gConstructionDifferee; }

void DevelopView::terminerConstruction() { avancerConstruction(true); }

void DevelopView::programmerTrancheConstruction() {
    if (trancheProgrammee_ || constructionMasques_.finie()) return;
    trancheProgrammee_ = true;
    QTimer::singleShot(0, this, &DevelopView::trancheConstruction);
}

void DevelopView::trancheConstruction() {
    trancheProgrammee_ = false;
    if (constructionMasques_.finie()) return;
    const qsizetype avant = gCompterTranches ? findChildren<QWidget*>().size() : 0;
    avancerConstruction(false);
    if (gCompterTranches) tranchesConstruction_.push_back(int(findChildren<QWidget*>().size() - avant));
    programmerTrancheConstruction();
}

void DevelopView::avancerConstruction(bool jusquAuBout) {
    // A step that reaches an entry point does not resume itself.
    if (constructionEnCours_ || constructionMasques_.finie()) return;
    constructionEnCours_ = true;
    if (jusquAuBout)
        constructionMasques_.terminer();
    else
        constructionMasques_.avancer();
    constructionEnCours_ = false;
    if (constructionMasques_.finie() && vueConstruite_) apresConstructionMasques();
}

// What the constructor did to every widget after the build, done to the page
// made since, then the page filled from the session as it stands.
void DevelopView::apresConstructionMasques() {
    QWidget* page = disposition_->pilesModules->widget(3);
    for (QComboBox* liste : page->findChildren<QComboBox*>())
        connect(liste, &QComboBox::activated, this, [this] { setFocus(Qt::OtherFocusReason); });
    for (CollapsibleSection* section : page->findChildren<CollapsibleSection*>())
        if (!section->aUnEtatPersiste()) section->setExpandedSansPersister(false);
    reloadMaskList();
    syncMaskControls();
    majPointageMasque();
    majEtatProfondeurCreative();
}

}  // namespace vantorel
