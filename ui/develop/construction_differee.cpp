// The develop view's deferred build: the tab order of widgets made after
// the first frame, what is done to a page made after the view's
// constructor, and the builders of the colour panel's and the curve editor's
// contents.

#include "ui/develop/construction_differee.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <utility>

#include "ui/develop/aides_panneau.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/courbes/outil_courbes.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {

QSet<QWidget*> construction_differee::ordreTabulation(QWidget* fenetre) {
    QSet<QWidget*> existants;
    for (QWidget* w = fenetre->nextInFocusChain(); w != fenetre; w = w->nextInFocusChain()) existants.insert(w);
    return existants;
}

QSet<QWidget*> construction_differee::ordreTabulationAvant(QWidget* hotePage) {
    if (!hotePage->property(kProprieteAvantPage).isValid()) return {};
    return ordreTabulation(hotePage->window());
}

// Widgets made after the first frame were appended to the tab order: the
// new ones go back after the widget made just before them in a build at
// once, in their order.
void construction_differee::replacerApres(QWidget* avant, const QList<QWidget*>& hotes,
                                          const QSet<QWidget*>& existants) {
    QWidget* precedent = avant;
    if (precedent == nullptr || hotes.isEmpty()) return;
    QWidget* fenetre = hotes.front()->window();
    if (precedent->window() != fenetre) return;
    // Only widgets that take focus by Tab have a place in it.
    const auto parTab = [](const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; };
    while (precedent != fenetre && !parTab(precedent)) precedent = precedent->previousInFocusChain();
    if (precedent == fenetre) return;
    const auto dedans = [&hotes](const QWidget* w) {
        for (const QWidget* h : hotes)
            if (h->isAncestorOf(w)) return true;
        return false;
    };
    QList<QWidget*> nouveaux;
    for (QWidget* w = fenetre->nextInFocusChain(); w != fenetre; w = w->nextInFocusChain())
        if (!existants.contains(w) && parTab(w) && dedans(w)) nouveaux.append(w);
    for (QWidget* w : std::as_const(nouveaux)) {
        QWidget::setTabOrder(precedent, w);
        precedent = w;
    }
}

void construction_differee::replacerDansOrdreTabulation(QWidget* hotePage, const QSet<QWidget*>& existants) {
    const auto avant = hotePage->property(kProprieteAvantPage).value<QPointer<QWidget>>();
    hotePage->setProperty(kProprieteAvantPage, QVariant());
    replacerApres(avant.data(), {hotePage}, existants);
}

void construction_differee::combosRendentLeFocus(QWidget* hote, QWidget* vue) {
    for (QComboBox* liste : hote->findChildren<QComboBox*>())
        QObject::connect(liste, &QComboBox::activated, vue, [vue] { vue->setFocus(Qt::OtherFocusReason); });
}

void construction_differee::replierSectionsSansEtat(QWidget* hote) {
    for (CollapsibleSection* section : hote->findChildren<CollapsibleSection*>())
        if (!section->aUnEtatPersiste()) section->setExpandedSansPersister(false);
}

// What the constructor does to every widget, for a page made after it.
void construction_differee::commeAuConstructeur(QWidget* page, QWidget* vue) {
    combosRendentLeFocus(page, vue);
    replierSectionsSansEtat(page);
}

// The colour panel's contents, a few rows per step, then what a build at
// once gives them: their place in the tab order and their combo widths.
EtapesConstruction construction_differee::contenusCouleur(PanneauEdition& pe, QWidget* vue, QPointer<QWidget> avant) {
    QWidget* etalonnage = pe.couleur.couleurs->detacherEtalonnage();
    const QSet<QWidget*> existants = construction_differee::ordreTabulation(vue->window());
    for (EtapesConstruction contenus = pe.couleur.couleurs->construireContenus();;) {
        contenus.avancer();
        if (contenus.finie()) break;
        co_await etapeSuivante();
    }
    compacterCombos(pe.couleur.couleurs);
    compacterCombos(etalonnage);
    construction_differee::replacerApres(avant.data(), {pe.couleur.couleurs, etalonnage}, existants);
}

// The curve editor's contents in its steps, then the render curve's rows in
// a step of their own, in the editor's folding section; then what a build at
// once gives them: their place in the tab order and their combo widths.
EtapesConstruction construction_differee::contenusCourbe(PanneauEdition& pe, QWidget* vue, OutilCourbes& outil) {
    const QSet<QWidget*> existants = construction_differee::ordreTabulation(vue->window());
    for (;;) {
        pe.courbe.courbes->avancerContenus();
        if (pe.courbe.courbes->contenusConstruits()) break;
        co_await etapeSuivante();
    }
    co_await etapeSuivante();
    // Their commits are labelled by the section they belong to.
    const QString titre = std::exchange(pe.titreEnCours, QCoreApplication::translate("vantorel::DevelopView", "Courbe"));
    pe.courbe.courbes->ajouterReglagesAvances(outil.construireReglagesRendu());
    pe.titreEnCours = titre;
    compacterCombos(pe.courbe.courbes);
    construction_differee::replacerApres(pe.courbe.courbes, {pe.courbe.courbes}, existants);
}

}  // namespace vantorel
