// The edit page's colour sections: the colour panel with its saturation
// picker and calibration, the targeted colour and harmonisation sections
// with the harmonisation's rows and lines.

#include "ui/develop/tools/couleur/outil_couleur.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/develop/aides_panneau.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/pile_reglages.h"
#include "ui/develop/tools/couleur/widgets_couleur.h"
#include "ui/develop/tools/pipettes/etat_harmonisation.h"
#include "ui/develop/tools/pipettes/harmonisation_photos.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

using widgets_couleur::bouton22;
using widgets_couleur::rangee;

OutilCouleur::OutilCouleur(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {}

OutilCouleur::~OutilCouleur() = default;

// Returns the earlier value so that the caller can restore it afterwards. With no flag linked it
// returns false, and the restoring call does nothing either.
bool OutilCouleur::poserSynchronisation(bool actif) const {
    if (liens_.synchronisation == nullptr) return false;
    return std::exchange(*liens_.synchronisation, actif);
}

void OutilCouleur::modifier() const {
    if (liens_.modifier) liens_.modifier();
}

void OutilCouleur::valider(const QString& libelle) const {
    if (liens_.valider) liens_.valider(libelle);
}

void OutilCouleur::rendre() const {
    if (liens_.rendre) liens_.rendre();
}

// Gives null when the link is unset. construireLignesHarmonisation uses the returned row directly,
// while construireLignesCiblees ignores it and finds its rows by id.
SliderRow* OutilCouleur::creerLigne(const char* id) const { return liens_.creerLigne ? liens_.creerLigne(id) : nullptr; }

// With the link unset, both functions are dropped and the section is not made.
void OutilCouleur::sectionDifferee(const QString& id, std::function<QList<QWidget*>()> construire,
                                   std::function<void()> apres) const {
    if (liens_.sectionDifferee) liens_.sectionDifferee(id, std::move(construire), std::move(apres));
}

void OutilCouleur::aSynchroniser(const QString& id) const {
    if (liens_.lignesASynchroniser) liens_.lignesASynchroniser(id);
}

void OutilCouleur::terminerLignes(const QString& id) const {
    if (liens_.terminerLignes) liens_.terminerLignes(id);
}

// Makes the colour section and its calibration at once and hands the other two over for a build
// now or later. The order of the calls sets the order in the column and in pe.sections. Links must
// be set beforehand: without a panel nothing is built, and an unset link leaves its part out.
void OutilCouleur::construireSections() {
    if (panneau() == nullptr) return;
    PanneauEdition& pe = *panneau();
    const QString nbsp = theme::kNbsp;

    // Colour: the panel in a plain container, with its on-image picker.
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Couleur");
    // Made here but shown in the colour panel's mixer, to which poserPipetteMelangeur hands it
    // further down.
    pe.couleur.pipetteTsl = new QPushButton(pe.page);
    pe.couleur.pipetteTsl->setObjectName(QStringLiteral("targetHslBtn"));
    pe.couleur.pipetteTsl->setCheckable(true);
    poserBoutonIconeSeule(pe.couleur.pipetteTsl, ToolRail::Eyedropper,
                          QCoreApplication::translate("vantorel::DevelopView", "Glissez horizontalement sur une couleur pour régler sa saturation (Alt\u00a0: luminance). "
                             "Échap pour quitter."));
    connect(pe.couleur.pipetteTsl, &QPushButton::clicked, this, [this] {
        if (liens_.pipetteTsl) liens_.pipetteTsl();
    });
    auto* conteneur = new QWidget(pe.ongletStandard);
    auto* lConteneur = new QVBoxLayout(conteneur);
    lConteneur->setContentsMargins(0, 0, 0, 0);
    lConteneur->setSpacing(0);
    // Its contents wait for the first frame while its sections are closed.
    pe.couleur.couleurs = (liens_.differee && liens_.differee()) ? new ColorPanel(conteneur, ColorPanel::ContenusDifferes{})
                                               : new ColorPanel(conteneur);
    // A section the user left open shows its rows in the first frame.
    if (!pe.couleur.couleurs->contenusConstruits())
        for (auto* s : pe.couleur.couleurs->findChildren<CollapsibleSection*>(QString(), Qt::FindDirectChildrenOnly))
            if (s->isExpanded()) {
                // The contents are built as a whole, so the first open section found is enough:
                // all the steps are run to their end and the search stops.
                EtapesConstruction contenus = pe.couleur.couleurs->construireContenus();
                contenus.terminer();
                break;
            }
    // Qt's focus chain is a ring, so the widget before the window is the last in tab order at this
    // point. It is noted before the sections below add theirs, to give contents made later their
    // place in the order. The QPointer turns null if that widget is destroyed in the meantime.
    const QPointer<QWidget> avantContenus(liens_.hote ? liens_.hote()->window()->previousInFocusChain() : nullptr);
    pe.couleur.couleurs->poserPipetteMelangeur(pe.couleur.pipetteTsl);
    lConteneur->addWidget(pe.couleur.couleurs);
    // Two guards: a panel being filled from the settings is not an edit, and without a photo there
    // is nothing to edit.
    connect(pe.couleur.couleurs, &ColorPanel::colorEdited, this, [this] {
        if (!synchronisation() && session().photo()) modifier();
    });
    // The end of a gesture commits under one label; the previews on the way go through colorEdited
    // above.
    connect(pe.couleur.couleurs, &ColorPanel::colorCommitted, this, [this] { valider(QCoreApplication::translate("vantorel::DevelopView", "Couleur")); });
    pe.colonne->addWidget(conteneur);
    // The id is the key by which the section is known; the title is the one set at the start of
    // this block.
    pe.sections.append({QStringLiteral("edition-couleur"), pe.titreEnCours, conteneur});

    // Calibration, when the panel hands it out.
    if (QWidget* etalonnage = pe.couleur.couleurs->detacherEtalonnage()) {
        // The object name is "section-" followed by the id entered in pe.sections just below; keep
        // the two in step.
        etalonnage->setObjectName(QStringLiteral("section-edition-etalonnage"));
        pe.colonne->addWidget(etalonnage);
        pe.sections.append({QStringLiteral("edition-etalonnage"), QCoreApplication::translate("vantorel::DevelopView", "Étalonnage"), etalonnage});
    }
    // Asked again because the loop above may already have built the contents for an open section;
    // in that case nothing is left to postpone.
    if (!pe.couleur.couleurs->contenusConstruits() && liens_.differerContenus) liens_.differerContenus(avantContenus);

    // Targeted colour and harmonisation: their rows wait for the first frame
    // while their sections are closed.
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Couleur ciblée");
    // The first function makes the rows and the second fills them from the session. They are
    // separate because the second needs the widgets in place, whenever the build happens. Both
    // capture this, so the tool must still exist when they run.
    sectionDifferee(QStringLiteral("edition-couleur-ciblee"), [this] { return construireLignesCiblees(); },
                              [this] { apresLignesCiblees(); });

    // Harmonisation: a reference zone or a model photo.
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Harmonisation");
    // Same split as for the targeted colour: the rows first, then the strength value and the
    // lines.
    sectionDifferee(QStringLiteral("edition-harmonisation"), [this] { return construireLignesHarmonisation(); },
                              [this] { apresLignesHarmonisation(); });
    // The tooltip sits on the section's header, so it can be set while the rows are still waiting.
    // An unset link, an unknown section or a widget of another type all end in null and skip it.
    if (auto* s = qobject_cast<CollapsibleSection*>(liens_.section ? liens_.section(QStringLiteral("edition-harmonisation")) : nullptr))
        s->setHeaderToolTip(
            QCoreApplication::translate("vantorel::DevelopView", "Rendre plusieurs photos cohérentes entre elles, sans reprendre les curseurs photo par photo. "
               "«\u00a0Normaliser\u00a0» égalise exposition et balance des blancs sur une zone précise que vous choisissez%1; "
               "«\u00a0" "Accord au modèle\u00a0» rapproche l'ambiance générale (luminosité, contraste, couleurs) d'une photo de "
               "celle d'une photo modèle.")
                .arg(nbsp));
}

// Builds two stacked pages, zone and model, with a box that chooses between them. The buttons and
// lines are kept in pe.harmonisation because majInfoHarmonisation later enables them and writes
// their text.
QList<QWidget*> OutilCouleur::construireLignesHarmonisation() {
    PanneauEdition* const panneauEdition = panneau();
    if (panneauEdition == nullptr) return {};
    PanneauEdition& pe = *panneauEdition;
    const QString nbsp = theme::kNbsp;
    pe.harmonisation.modeHarmonisation = new QComboBox(pe.parentLignes());
    pe.harmonisation.modeHarmonisation->setObjectName(QStringLiteral("harmonisationMode"));
    // The order of the entries must match the order in which the pages are added below: index 0 is
    // the reference zone, index 1 the model photo.
    pe.harmonisation.modeHarmonisation->addItems({QCoreApplication::translate("vantorel::DevelopView", "Zone de référence"), QCoreApplication::translate("vantorel::DevelopView", "Photo modèle")});
    pe.harmonisation.pagesHarmonisation = new PileReglages(pe.parentLignes());
    pe.harmonisation.pagesHarmonisation->setObjectName(QStringLiteral("harmonisationPages"));
    // Connected straight to the stack: changing the mode turns the page and touches neither the
    // settings nor the render.
    connect(pe.harmonisation.modeHarmonisation, &QComboBox::currentIndexChanged, pe.harmonisation.pagesHarmonisation,
            &QStackedWidget::setCurrentIndex);

    QLabel* legendeNorm = flatCaption(QCoreApplication::translate("vantorel::DevelopView", "Normaliser (exposition + balance)"), nullptr);
    legendeNorm->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView", "Prélevez une zone fixe (fond, charte), puis «\u00a0Normaliser\u00a0» la cale sur les autres photos."));
    pe.harmonisation.pipetteNormalisation = new QPushButton;
    pe.harmonisation.pipetteNormalisation->setObjectName(QStringLiteral("normMemBtn"));
    pe.harmonisation.pipetteNormalisation->setCheckable(true);
    poserBoutonIconeSeule(pe.harmonisation.pipetteNormalisation, ToolRail::Eyedropper,
                          QCoreApplication::translate("vantorel::DevelopView", "Cliquez une zone de référence (gris, fond de studio)\u00a0: son exposition et sa balance "
                             "APRÈS vos réglages deviennent la cible. Échap pour sortir"));
    pe.harmonisation.pipetteNormalisation->setAccessibleName(QCoreApplication::translate("vantorel::DevelopView", "Pipette de normalisation"));
    // The button is checkable, so Qt flips its state before this runs; the picker itself is
    // started or left through the link.
    connect(pe.harmonisation.pipetteNormalisation, &QPushButton::clicked, this, [this] {
        if (liens_.pipetteNormalisation) liens_.pipetteNormalisation();
    });
    QPushButton* normaliser =
        bouton22(QCoreApplication::translate("vantorel::DevelopView", "Normaliser"), QCoreApplication::translate("vantorel::DevelopView", "Règle température, teinte et exposition pour ramener la zone sur la cible "
                                      "mémorisée."));
    // The harmonisation object is fetched at each click and tested, so the button does nothing
    // while it is not available.
    connect(normaliser, &QPushButton::clicked, this, [this] {
        if (HarmonisationPhotos* h = harmonisation()) h->appliquerNormalisation();
    });
    pe.harmonisation.normaliser = normaliser;
    QWidget* rangeeNorm = rangee(nullptr, {{pe.harmonisation.pipetteNormalisation, 1}, {normaliser, 1}});
    pe.harmonisation.infoNormalisation = hintLabel(QString(), nullptr);
    // First page added, so it answers to index 0 of the mode box.
    ajouterPageEmpilee(pe.harmonisation.pagesHarmonisation,
                       {legendeNorm, rangeeNorm, pe.harmonisation.infoNormalisation});

    QLabel* legendeAccord = flatCaption(QCoreApplication::translate("vantorel::DevelopView", "Accord au modèle"), nullptr);
    legendeAccord->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView", "«\u00a0" "Définir\u00a0» mémorise l'ambiance de cette photo, «\u00a0" "Accorder\u00a0» en rapproche une autre."));
    QPushButton* definir = bouton22(QCoreApplication::translate("vantorel::DevelopView", "Définir"), QCoreApplication::translate("vantorel::DevelopView", "Mémorise le rendu de la photo affichée comme modèle d'accord."));
    // Stores a model; the settings of the photo change through the next button, which applies it.
    connect(definir, &QPushButton::clicked, this, [this] {
        if (HarmonisationPhotos* h = harmonisation()) h->memoriserModele();
    });
    QPushButton* accorder = bouton22(QCoreApplication::translate("vantorel::DevelopView", "Accorder"), QCoreApplication::translate("vantorel::DevelopView", "Rapproche le rendu de cette photo du modèle mémorisé."));
    connect(accorder, &QPushButton::clicked, this, [this] {
        if (HarmonisationPhotos* h = harmonisation()) h->appliquerAccord();
    });
    QWidget* rangeeAccord = rangee(nullptr, {{definir, 1}, {accorder, 1}});
    pe.harmonisation.definirAccord = definir;
    pe.harmonisation.accorder = accorder;
    // Set again although construireSections already did so: this may run after the first frame,
    // when the panel's current title can belong to another section.
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Harmonisation");
    // Made through the settings table like the other sliders, so apresLignesHarmonisation can find
    // it again by this id.
    SliderRow* intensite = creerLigne("matchLook.strength");
    intensite->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Dose l'accord%1: 100 = statistiques du modèle, 0 = rendu d'origine").arg(nbsp));
    QPushButton* retirer = bouton22(QCoreApplication::translate("vantorel::DevelopView", "Retirer l'accord"), QString());
    connect(retirer, &QPushButton::clicked, this, [this] {
        if (HarmonisationPhotos* h = harmonisation()) h->retirerAccord();
    });
    pe.harmonisation.retirerAccord = retirer;
    pe.harmonisation.infoAccord = hintLabel(QString(), nullptr);
    // Second page, index 1 of the mode box.
    ajouterPageEmpilee(pe.harmonisation.pagesHarmonisation,
                       {legendeAccord, rangeeAccord, intensite, retirer, pe.harmonisation.infoAccord});
    // Two widgets are enough for the section: the others are inside the stack's pages.
    return {pe.harmonisation.modeHarmonisation, pe.harmonisation.pagesHarmonisation};
}

// Shows the session in the rows once they are made: the strength first, then the lines and button
// states.
void OutilCouleur::apresLignesHarmonisation() {
    if (panneau() == nullptr) return;
    PanneauEdition& pe = *panneau();
    if (SliderRow* intensite = pe.ligne("matchLook.strength")) {
        // The flag is up during setValue so that showing the stored strength does not count as an
        // edit, and then returns to its earlier value.
        const bool avant = poserSynchronisation(true);
        intensite->setValue(session().params().matchLook.strength);
        poserSynchronisation(avant);
    }
    majInfoHarmonisation();
}

// Refreshes the lines and button states from two sources: the memorised zone and model, which
// belong to the harmonisation object, and the match applied to the current settings. Call it after
// either changes.
void OutilCouleur::majInfoHarmonisation() {
    if (panneau() == nullptr) return;
    PanneauEdition& pe = *panneau();
    // Unlike the targeted colour syncs this does not return when the rows are missing. It reports
    // the section as waiting, and each widget below is tested on its own.
    if (pe.harmonisation.infoNormalisation == nullptr) aSynchroniser(QStringLiteral("edition-harmonisation"));
    // A default state for h to refer to when there is no harmonisation object; static, so it
    // outlives the reference and is made once.
    static const EtatHarmonisation aucune;
    const EtatHarmonisation& h = harmonisation() != nullptr ? harmonisation()->etat() : aucune;
    const bool photo = session().photo().has_value();
    if (pe.harmonisation.infoNormalisation != nullptr)
        pe.harmonisation.infoNormalisation->setText(
            h.zoneMemorisee ? QCoreApplication::translate("vantorel::DevelopView", "Cible\u00a0: %1, zone (%2 %, %3 %)")
                                  .arg(h.photoZone)
                                  .arg(int(h.zoneX * 100))
                                  .arg(int(h.zoneY * 100))
                            : QCoreApplication::translate("vantorel::DevelopView", "Aucune zone mémorisée. Ouvrez la photo modèle puis cliquez une zone de référence à "
                                 "la pipette."));
    // Both are needed: a memorised target to aim at and an open photo to adjust.
    if (pe.harmonisation.normaliser != nullptr) pe.harmonisation.normaliser->setEnabled(h.zoneMemorisee && photo);
    const engine::MatchLook& accord = session().params().matchLook;
    if (pe.harmonisation.infoAccord != nullptr) {
        // The two sentences are independent. A photo whose settings hold a match can show that no
        // model is memorised and still report an active match, with the model name saved in those
        // settings.
        QString texte = h.modeleMemorise ? QCoreApplication::translate("vantorel::DevelopView", "Modèle\u00a0: %1.").arg(h.nomModele)
                                         : QCoreApplication::translate("vantorel::DevelopView", "Aucun modèle mémorisé. Ouvrez la photo modèle puis «\u00a0" "Définir comme "
                                              "modèle\u00a0».");
        // The name in brackets is left out when refName is empty, so the sentence then ends right
        // after "actif".
        if (accord.enabled)
            texte += QCoreApplication::translate("vantorel::DevelopView", " Accord actif%1.")
                         .arg(accord.refName.empty() ? QString()
                                                     : QCoreApplication::translate("vantorel::DevelopView", " (modèle %1)").arg(QString::fromStdString(accord.refName)));
        pe.harmonisation.infoAccord->setText(texte);
    }
    // Depends on the memorised model, whereas the strength row and the remove button below depend
    // on a match being active in the settings.
    if (pe.harmonisation.accorder != nullptr) pe.harmonisation.accorder->setEnabled(h.modeleMemorise && photo);
    // The strength has something to act on once a match is enabled; until then the row is shown
    // but disabled.
    if (pe.ligne("matchLook.strength") != nullptr) pe.ligne("matchLook.strength")->setEnabled(accord.enabled);
    if (pe.harmonisation.retirerAccord != nullptr) pe.harmonisation.retirerAccord->setEnabled(accord.enabled);
}

// ---- Links to the page

void OutilCouleur::relier(const HoteOutils& hote, PanneauEdition& panneau,
                          std::function<void(QPointer<QWidget>)> differerContenus) {
    // Copied to a local so that the last link holds the pointer itself and not a reference to
    // hote.
    QWidget* vue = hote.vue;
    // Replaces all the links at once. The functions of hote are copied, so hote need not outlive
    // this call, but the panel and the sync flag are held by reference and address and must
    // outlive the use of the links. Designated initialisers have to follow the order of the fields
    // in Liens. The pickers are fetched through curseurs() and pipettes() at each use, so they
    // need not exist yet.
    poserLiens({.panneau = [&panneau] { return &panneau; },
                .synchronisation = &hote.synchronisation(),
                .creerLigne = [&panneau](const char* id) { return panneau.creerLigneEdition(id); },
                .sectionDifferee =
                    [differee = hote.sectionDifferee](const QString& id, std::function<QList<QWidget*>()> construire,
                                                      std::function<void()> apres) {
                        // The host's function takes a fourth argument that the tool has no use
                        // for, hence this wrapper instead of a plain copy.
                        differee(id, std::move(construire), std::move(apres), nullptr);
                    },
                .section = [&panneau](const QString& id) { return panneau.section(id); },
                .lignesASynchroniser = hote.lignesASynchroniser,
                .terminerLignes = hote.terminerLignes,
                .differee = [] { return ConstructionPanneau::differee(); },
                .differerContenus = std::move(differerContenus),
                .modifier = hote.editer,
                .valider = [this](const QString& libelle) { session().commit(libelle); },
                .rendre = [this] { demanderRenduReglages(); },
                .pipetteTsl = [curseurs = hote.curseurs] { curseurs().armerOutilCible(2); },
                .pipetteCiblee = [curseurs = hote.curseurs] { curseurs().basculerCiblee(); },
                .pipetteNormalisation = [curseurs = hote.curseurs] { curseurs().basculerHarmonisation(); },
                .harmonisation = [pipettes = hote.pipettes] { return &pipettes().harmonisationPhotos(); },
                .hote = [vue] { return vue; }});
}

}  // namespace vantorel

#include "moc_outil_couleur.cpp"
