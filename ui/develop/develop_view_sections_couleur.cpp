// The edit page's colour sections: the colour panel with its saturation
// picker, the calibration it hands out, the targeted colour corrections and
// harmonisation; the targeted list and the selected correction's controls.

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/pipettes/harmonisation_photos.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/pile_reglages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The sliders of the selected correction, in the panel's order: their
// settings field and the element's member.
struct LigneCiblee {
    // Key under which creerLigneEdition makes the row and pe.ligne finds it again; the two must
    // use the same text.
    const char* id;
    // Pointer to member: t.*champ reads or writes this field on whichever correction is selected,
    // so one loop serves every row.
    double engine::TargetedColor::*champ;
};

// This table drives the creation of the rows, their order in the section, and the copying of
// values both ways between controls and settings. A new entry is therefore picked up by all of
// these loops. The rows that are shown or hidden with skin tones are listed by id in
// syncTargetedControls as well, so an entry of that kind has to be added there too.
constexpr LigneCiblee kLignesCiblees[] = {
    {"targetedColor.hueShift", &engine::TargetedColor::hueShift},
    {"targetedColor.satShift", &engine::TargetedColor::satShift},
    {"targetedColor.lumShift", &engine::TargetedColor::lumShift},
    {"targetedColor.uniHue", &engine::TargetedColor::uniHue},
    {"targetedColor.uniChroma", &engine::TargetedColor::uniChroma},
    {"targetedColor.uniLum", &engine::TargetedColor::uniLum},
    {"targetedColor.hueRange", &engine::TargetedColor::hueRange},
    {"targetedColor.satRange", &engine::TargetedColor::satRange},
    {"targetedColor.lumRange", &engine::TargetedColor::lumRange},
    {"targetedColor.softness", &engine::TargetedColor::softness},
    {"targetedColor.variance", &engine::TargetedColor::variance},
};

// Lays widgets side by side and takes ownership of them by making them children of the row. The
// number paired with each is its stretch: 0 keeps the natural width, 1 shares the room left over.
// The parent may be null when a page adopts the row later.
QWidget* rangee(QWidget* parent, const QList<std::pair<QWidget*, int>>& widgets) {
    auto* r = new QWidget(parent);
    auto* l = new QHBoxLayout(r);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    for (const auto& [w, etirement] : widgets) {
        w->setParent(r);
        l->addWidget(w, etirement);
    }
    return r;
}

// The button has no parent yet; the row or page it is put in becomes its owner. An empty help text
// sets no tooltip, which leaves the caller free to attach its own.
QPushButton* bouton22(const QString& texte, const QString& aide) {
    auto* b = new QPushButton(texte);
    b->setMinimumHeight(22);
    if (!aide.isEmpty()) b->setToolTip(aide);
    return b;
}

QWidget* pageHarmonisation(const QList<QWidget*>& widgets) {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    for (QWidget* w : widgets) l->addWidget(w);
    l->addStretch(1);
    return page;
}

}  // namespace

// Only the colour panel is created here, and even its contents may come later. The targeted and
// harmonisation sections merely register a function that builds their rows and one that fills
// them. Until those have run, the widget pointers in pe.ciblee and pe.harmonisation can be null,
// which is why the methods further down test them first. titreEnCours is set anew before each
// section, as it is shared by all of them.
void DevelopView::construireSectionsCouleur() {
    PanneauEdition& pe = *panneau_;
    const QString nbsp = theme::kNbsp;

    // Colour: the panel in a plain container, with its on-image picker.
    pe.titreEnCours = tr("Couleur");
    pe.couleur.pipetteTsl = new QPushButton(pe.page);
    pe.couleur.pipetteTsl->setObjectName(QStringLiteral("targetHslBtn"));
    pe.couleur.pipetteTsl->setCheckable(true);
    poserBoutonIconeSeule(pe.couleur.pipetteTsl, ToolRail::Eyedropper,
                          tr("Glissez horizontalement sur une couleur pour régler sa saturation (Alt\u00a0: luminance). "
                             "Échap pour quitter."));
    // Connected to clicked, not toggled: clicked comes from the user, so code can check or uncheck
    // the button without arming the tool again.
    connect(pe.couleur.pipetteTsl, &QPushButton::clicked, this, [this] { armTargetTool(2); });
    auto* conteneur = new QWidget(pe.ongletStandard);
    auto* lConteneur = new QVBoxLayout(conteneur);
    lConteneur->setContentsMargins(0, 0, 0, 0);
    lConteneur->setSpacing(0);
    // Its contents wait for the first frame while its sections are closed.
    pe.couleur.couleurs = ConstructionPanneau::differee() ? new ColorPanel(conteneur, ColorPanel::ContenusDifferes{})
                                               : new ColorPanel(conteneur);
    // A section the user left open shows its rows in the first frame.
    if (!pe.couleur.couleurs->contenusConstruits())
        for (auto* s : pe.couleur.couleurs->findChildren<CollapsibleSection*>(QString(), Qt::FindDirectChildrenOnly))
            if (s->isExpanded()) {
                // One open section is enough, because the contents are built for the whole panel;
                // they are finished here in one go and the search stops. The deferred branch
                // further down then has nothing left to do.
                EtapesConstruction contenus = pe.couleur.couleurs->construireContenus();
                contenus.terminer();
                break;
            }
    // The focus chain is circular, so the widget before the window is the last one in tab order at
    // this moment. It is noted before the later sections add theirs and handed to the deferred
    // construction. The QPointer turns null if that widget is destroyed in the meantime.
    const QPointer<QWidget> avantContenus(window()->previousInFocusChain());
    pe.couleur.couleurs->poserPipetteMelangeur(pe.couleur.pipetteTsl);
    lConteneur->addWidget(pe.couleur.couleurs);
    // Values written into the panel by code, with the flag raised, or without an open photo must
    // not count as edits.
    connect(pe.couleur.couleurs, &ColorPanel::colorEdited, this, [this] {
        if (!synchronisationControles_ && session_.photo()) onParamsEdited();
    });
    connect(pe.couleur.couleurs, &ColorPanel::colorCommitted, this, [this] { onParamsCommitted(tr("Couleur")); });
    pe.colonne->addWidget(conteneur);
    pe.sections.append({QStringLiteral("edition-couleur"), pe.titreEnCours, conteneur});

    // Calibration, when the panel hands it out.
    if (QWidget* etalonnage = pe.couleur.couleurs->detacherEtalonnage()) {
        etalonnage->setObjectName(QStringLiteral("section-edition-etalonnage"));
        pe.colonne->addWidget(etalonnage);
        pe.sections.append({QStringLiteral("edition-etalonnage"), tr("Étalonnage"), etalonnage});
    }
    // The remaining contents are queued as a construction stage. If the panel asks for them
    // earlier, contenusDemandes has them finished at once.
    if (!pe.couleur.couleurs->contenusConstruits()) {
        construction_->poser(ConstructionPanneau::Etape::Couleurs, construireContenusCouleur(avantContenus));
        connect(pe.couleur.couleurs, &ColorPanel::contenusDemandes, this, &DevelopView::terminerContenusCouleur);
    }

    // Targeted colour and harmonisation: their rows wait for the first frame
    // while their sections are closed.
    pe.titreEnCours = tr("Couleur ciblée");
    // The first function only creates widgets and returns them in display order; the second loads
    // the values once they are there. The harmonisation section below follows the same pattern.
    sectionAuxLignesDifferees(QStringLiteral("edition-couleur-ciblee"), &DevelopView::construireLignesCiblees,
                              [this] { apresLignesCiblees(); });

    // Harmonisation: a reference zone or a model photo.
    pe.titreEnCours = tr("Harmonisation");
    sectionAuxLignesDifferees(QStringLiteral("edition-harmonisation"), &DevelopView::construireLignesHarmonisation,
                              [this] { apresLignesHarmonisation(); });
    // The section itself exists before its rows, so its header can take the tooltip now. The cast
    // gives null, and the tooltip is skipped, if the widget is missing or is not a collapsible
    // section.
    if (auto* s = qobject_cast<CollapsibleSection*>(sectionWidget(QStringLiteral("edition-harmonisation"))))
        s->setHeaderToolTip(
            tr("Rendre plusieurs photos cohérentes entre elles, sans reprendre les curseurs photo par photo. "
               "«\u00a0Normaliser\u00a0» égalise exposition et balance des blancs sur une zone précise que vous choisissez%1; "
               "«\u00a0" "Accord au modèle\u00a0» rapproche l'ambiance générale (luminosité, contraste, couleurs) d'une photo de "
               "celle d'une photo modèle.")
                .arg(nbsp));
}

// Creates the widgets without loading any value; apresLignesCiblees does that afterwards. The
// methods that sync these controls each test one pointer to learn whether the rows exist, so all
// the widgets must be made in this one pass. aideCiblee is made last, and syncTargetedControls
// relies on that: when it is set, the others are too.
QList<QWidget*> DevelopView::construireLignesCiblees() {
    PanneauEdition& pe = *panneau_;
    pe.ciblee.ajouterCiblee = bouton22(tr("Ajouter"), QString());
    pe.ciblee.ajouterCiblee->setObjectName(QStringLiteral("tcAddBtn"));
    pe.ciblee.ajouterCiblee->setCheckable(true);
    poserIconeBouton(pe.ciblee.ajouterCiblee, ToolRail::Eyedropper);
    poserAideWidget(pe.ciblee.ajouterCiblee,
                    tr("Cliquez une couleur de l'image pour créer une correction ciblée. Échap pour sortir."));
    connect(pe.ciblee.ajouterCiblee, &QPushButton::clicked, this, &DevelopView::toggleTargetedPicker);
    pe.ciblee.supprimerCiblee = bouton22(tr("Supprimer"), tr("Supprime la correction sélectionnée"));
    connect(pe.ciblee.supprimerCiblee, &QPushButton::clicked, this, &DevelopView::deleteSelectedTargeted);
    QWidget* boutons = rangee(pe.parentLignes(), {{pe.ciblee.ajouterCiblee, 1}, {pe.ciblee.supprimerCiblee, 0}});
    pe.ciblee.listeCiblees = new QListWidget(pe.parentLignes());
    pe.ciblee.listeCiblees->setFixedHeight(84);
    styleListesPlates(pe.ciblee.listeCiblees);
    // A list row is an index into targetedColors, since reloadTargetedList adds one item per
    // correction in order; -1 means no row. The order of the two calls matters. With correction 0
    // isolated, choosing row 1 first unticks the box, because the isolation points at 0, and the
    // second call then reads the unticked box and sets the isolation to -1. Moving to another
    // correction thus ends the isolation.
    connect(pe.ciblee.listeCiblees, &QListWidget::currentRowChanged, this, [this](int ligne) {
        if (synchronisationControles_) return;
        panneau_->ciblee.cibleeSelection = ligne;
        syncTargetedControls();
        syncTargetedIsolation();
    });
    pe.ciblee.pastilleCiblee = new QLabel;
    pe.ciblee.pastilleCiblee->setFixedSize(24, 24);
    pe.ciblee.pastilleCiblee->setToolTip(tr("Couleur échantillonnée de la correction"));
    // The style is passed as a function, not as text, so the theme's colour is looked up each time
    // it is called. This is the neutral swatch shown while no correction is selected.
    theme::reappliquerApparence(pe.ciblee.pastilleCiblee, [] {
        if (theme::detail::gTheme == 0) return QStringLiteral("background:#3a3a42; border-radius:4px;");
        return QStringLiteral("background:%1; border-radius:%2px;").arg(theme::detail::gJetons.island.name()).arg(4);
    });
    pe.ciblee.isolerPlage = new QCheckBox(tr("Isoler la plage"));
    pe.ciblee.isolerPlage->setToolTip(tr("Montre la plage sélectionnée en couleur et le reste de l'image en gris."));
    // toggled also fires when code sets the box, as syncTargetedControls does; the flag keeps that
    // from writing the isolation back.
    connect(pe.ciblee.isolerPlage, &QCheckBox::toggled, this, [this] {
        if (!synchronisationControles_) syncTargetedIsolation();
    });
    QWidget* pastilles = rangee(pe.parentLignes(), {{pe.ciblee.pastilleCiblee, 0}, {pe.ciblee.isolerPlage, 1}});
    pe.ciblee.tonsChair = new QCheckBox(tr("Tons chair (uniformiser)"), pe.parentLignes());
    pe.ciblee.tonsChair->setToolTip(
        tr("Rapproche teinte, chroma et luminosité de la couleur prélevée, pour unifier une peau."));
    // The switch is a complete action, so it is edited and committed at once. syncTargetedControls
    // must come last: it sets the box from the stored correction and swaps the shift rows for the
    // evening-out rows, so the settings have to hold the new state by then.
    connect(pe.ciblee.tonsChair, &QCheckBox::toggled, this, [this] {
        if (synchronisationControles_) return;
        if (session_.photo()) onParamsEdited();
        onParamsCommitted(tr("Couleur ciblée"));
        syncTargetedControls();
    });
    // The rows have to exist before pe.ligne can find them for the tooltips just below and for the
    // final list.
    for (const LigneCiblee& l : kLignesCiblees) creerLigneEdition(l.id);
    pe.ligne("targetedColor.softness")->setToolTip(
        tr("Adoucit les bords de la plage, de 0 (sélection nette) à 100 (fondu progressif)."));
    pe.ligne("targetedColor.variance")
        ->setToolTip(tr("Resserre la sélection sur la couleur exacte ou l'élargit aux nuances voisines."));
    pe.ciblee.aideCiblee = hintLabel(tr("Aucune correction ciblée."), pe.parentLignes());
    pe.ciblee.aideCiblee->setObjectName(QStringLiteral("tcHint"));
    QList<QWidget*> widgets = {boutons, pe.ciblee.listeCiblees, pastilles, pe.ciblee.tonsChair};
    for (const LigneCiblee& l : kLignesCiblees) widgets << pe.ligne(l.id);
    widgets << pe.ciblee.aideCiblee;
    return widgets;
}

// Runs once the rows exist, and brings in corrections and a selection that were set while there
// was nothing to show them.
void DevelopView::apresLignesCiblees() {
    reloadTargetedList();
    syncTargetedControls();
}

// Builds two stacked pages and the combo box that chooses between them. Many widgets start without
// a parent and are adopted by the row or page they are placed in. The information labels start
// empty; apresLignesHarmonisation calls updateHarmonizeInfo once everything is there.
QList<QWidget*> DevelopView::construireLignesHarmonisation() {
    PanneauEdition& pe = *panneau_;
    const QString nbsp = theme::kNbsp;
    pe.harmonisation.modeHarmonisation = new QComboBox(pe.parentLignes());
    pe.harmonisation.modeHarmonisation->setObjectName(QStringLiteral("harmonisationMode"));
    pe.harmonisation.modeHarmonisation->addItems({tr("Zone de référence"), tr("Photo modèle")});
    pe.harmonisation.pagesHarmonisation = new PileReglages(pe.parentLignes());
    pe.harmonisation.pagesHarmonisation->setObjectName(QStringLiteral("harmonisationPages"));
    // The combo index is used directly as the page index, so the pages must be added in the order
    // of the combo entries: 0 for the reference zone, 1 for the model photo.
    connect(pe.harmonisation.modeHarmonisation, &QComboBox::currentIndexChanged, pe.harmonisation.pagesHarmonisation,
            &QStackedWidget::setCurrentIndex);

    QLabel* legendeNorm = flatCaption(tr("Normaliser (exposition + balance)"), nullptr);
    legendeNorm->setToolTip(
        tr("Prélevez une zone fixe (fond, charte), puis «\u00a0Normaliser\u00a0» la cale sur les autres photos."));
    pe.harmonisation.pipetteNormalisation = new QPushButton;
    pe.harmonisation.pipetteNormalisation->setObjectName(QStringLiteral("normMemBtn"));
    pe.harmonisation.pipetteNormalisation->setCheckable(true);
    poserBoutonIconeSeule(pe.harmonisation.pipetteNormalisation, ToolRail::Eyedropper,
                          tr("Cliquez une zone de référence (gris, fond de studio)\u00a0: son exposition et sa balance "
                             "APRÈS vos réglages deviennent la cible. Échap pour sortir"));
    // The button shows only an icon, so a screen reader needs this name.
    pe.harmonisation.pipetteNormalisation->setAccessibleName(tr("Pipette de normalisation"));
    connect(pe.harmonisation.pipetteNormalisation, &QPushButton::clicked, this, &DevelopView::toggleNormalizePicker);
    QPushButton* normaliser =
        bouton22(tr("Normaliser"), tr("Règle température, teinte et exposition pour ramener la zone sur la cible "
                                      "mémorisée."));
    connect(normaliser, &QPushButton::clicked, this, [this] { pipettes_->harmonisationPhotos().appliquerNormalisation(); });
    pe.harmonisation.normaliser = normaliser;
    QWidget* rangeeNorm = rangee(nullptr, {{pe.harmonisation.pipetteNormalisation, 1}, {normaliser, 1}});
    pe.harmonisation.infoNormalisation = hintLabel(QString(), nullptr);
    ajouterPageEmpilee(pe.harmonisation.pagesHarmonisation,
                       {legendeNorm, rangeeNorm, pe.harmonisation.infoNormalisation});

    QLabel* legendeAccord = flatCaption(tr("Accord au modèle"), nullptr);
    legendeAccord->setToolTip(
        tr("«\u00a0" "Définir\u00a0» mémorise l'ambiance de cette photo, «\u00a0" "Accorder\u00a0» en rapproche une autre."));
    QPushButton* definir = bouton22(tr("Définir"), tr("Mémorise le rendu de la photo affichée comme modèle d'accord."));
    connect(definir, &QPushButton::clicked, this, [this] { pipettes_->harmonisationPhotos().memoriserModele(); });
    QPushButton* accorder = bouton22(tr("Accorder"), tr("Rapproche le rendu de cette photo du modèle mémorisé."));
    connect(accorder, &QPushButton::clicked, this, [this] { pipettes_->harmonisationPhotos().appliquerAccord(); });
    QWidget* rangeeAccord = rangee(nullptr, {{definir, 1}, {accorder, 1}});
    pe.harmonisation.definirAccord = definir;
    pe.harmonisation.accorder = accorder;
    // These rows can be built long after the section was registered, when another section has
    // changed the shared title. It is set again before the slider row is created.
    pe.titreEnCours = tr("Harmonisation");
    SliderRow* intensite = creerLigneEdition("matchLook.strength");
    intensite->setToolTip(tr("Dose l'accord%1: 100 = statistiques du modèle, 0 = rendu d'origine").arg(nbsp));
    QPushButton* retirer = bouton22(tr("Retirer l'accord"), QString());
    connect(retirer, &QPushButton::clicked, this, [this] { pipettes_->harmonisationPhotos().retirerAccord(); });
    pe.harmonisation.retirerAccord = retirer;
    pe.harmonisation.infoAccord = hintLabel(QString(), nullptr);
    ajouterPageEmpilee(pe.harmonisation.pagesHarmonisation,
                       {legendeAccord, rangeeAccord, intensite, retirer, pe.harmonisation.infoAccord});
    // Only the combo box and the stack go into the section; the other widgets already live inside
    // the stack's pages.
    return {pe.harmonisation.modeHarmonisation, pe.harmonisation.pagesHarmonisation};
}

// The slider is set with the flag raised so that loading the stored strength is not taken for an
// edit. The former value of the flag is put back rather than false, so a call made during a wider
// synchronisation does not end it early.
void DevelopView::apresLignesHarmonisation() {
    PanneauEdition& pe = *panneau_;
    if (SliderRow* intensite = pe.ligne("matchLook.strength")) {
        const bool avant = std::exchange(synchronisationControles_, true);
        intensite->setValue(session_.params().matchLook.strength);
        synchronisationControles_ = avant;
    }
    updateHarmonizeInfo();
}

// ---- Targeted colour corrections

int DevelopView::cibleeSelectionnee() const { return panneau_->ciblee.cibleeSelection; }

// Rebuilds the list from the settings; the selection index itself is left unchanged. If the rows
// are not built yet, the section is only marked for a later synchronisation.
void DevelopView::reloadTargetedList() {
    PanneauEdition& pe = *panneau_;
    if (pe.ciblee.listeCiblees == nullptr) return lignesASynchroniser(QStringLiteral("edition-couleur-ciblee"));
    const auto& liste = session_.params().targetedColors;
    // Clearing the list would otherwise report row -1 through currentRowChanged and overwrite
    // cibleeSelection, which is needed below to restore the current row. The former blocking state
    // is put back at the end.
    const bool bloque = pe.ciblee.listeCiblees->blockSignals(true);
    pe.ciblee.listeCiblees->clear();
    for (std::size_t i = 0; i < liste.size(); ++i) {
        const engine::TargetedColor& t = liste[i];
        // Unnamed corrections are numbered from 1, so index 0 reads "Correction 1".
        QString texte = t.name.empty() ? tr("Correction %1").arg(i + 1) : QString::fromStdString(t.name);
        if (t.skin) texte += tr("  ·  tons chair");
        QPixmap pastille(14, 14);
        // The sampled reference can lie outside 0 to 1; for the swatch a value of 1.2 is shown as
        // 1.0. The stored colour is not changed.
        pastille.fill(QColor::fromRgbF(float(std::clamp(t.refR, 0.0, 1.0)), float(std::clamp(t.refG, 0.0, 1.0)),
                                       float(std::clamp(t.refB, 0.0, 1.0))));
        pe.ciblee.listeCiblees->addItem(new QListWidgetItem(QIcon(pastille), texte));
    }
    // An index outside the list leaves no row current.
    if (pe.ciblee.cibleeSelection >= 0 && pe.ciblee.cibleeSelection < int(liste.size()))
        pe.ciblee.listeCiblees->setCurrentRow(pe.ciblee.cibleeSelection);
    pe.ciblee.listeCiblees->blockSignals(bloque);
}

// Copies the selected correction from the settings into the controls; collectTargetedFromControls
// goes the other way. With no valid selection the controls show the values of a default correction
// and are disabled. The flag stays raised while values are set, because setValue and setChecked
// fire the same signals as the user does.
void DevelopView::syncTargetedControls() {
    PanneauEdition& pe = *panneau_;
    if (pe.ciblee.aideCiblee == nullptr) return lignesASynchroniser(QStringLiteral("edition-couleur-ciblee"));
    const auto& liste = session_.params().targetedColors;
    const int sel = pe.ciblee.cibleeSelection;
    const bool valide = sel >= 0 && sel < int(liste.size());
    const bool avant = std::exchange(synchronisationControles_, true);
    const engine::TargetedColor defaut;
    const engine::TargetedColor& t = valide ? liste[std::size_t(sel)] : defaut;
    for (const LigneCiblee& l : kLignesCiblees) {
        SliderRow* ligne = pe.ligne(l.id);
        ligne->setValue(t.*l.champ);
        ligne->setEnabled(valide);
    }
    pe.ciblee.tonsChair->setChecked(t.skin);
    pe.ciblee.tonsChair->setEnabled(valide);
    pe.ciblee.supprimerCiblee->setEnabled(valide);
    // Skin tones are evened out, other colours shifted.
    for (const char* id : {"targetedColor.hueShift", "targetedColor.satShift", "targetedColor.lumShift"})
        pe.ligne(id)->setVisible(!t.skin);
    for (const char* id : {"targetedColor.uniHue", "targetedColor.uniChroma", "targetedColor.uniLum"})
        pe.ligne(id)->setVisible(t.skin);
    if (pe.ciblee.isolerPlage != nullptr) {
        pe.ciblee.isolerPlage->setEnabled(valide);
        // Ticked only when the isolation points at this very correction: isolation 2 with
        // selection 1 shows an empty box.
        pe.ciblee.isolerPlage->setChecked(valide && session_.params().targetedIsolation == sel);
    }
    synchronisationControles_ = avant;
    if (valide) {
        const QColor c = QColor::fromRgbF(float(std::clamp(t.refR, 0.0, 1.0)), float(std::clamp(t.refG, 0.0, 1.0)),
                                          float(std::clamp(t.refB, 0.0, 1.0)));
        // The colour is captured by value, so the style function does not depend on the
        // correction, which may be edited or deleted before the function is called again.
        theme::reappliquerApparence(pe.ciblee.pastilleCiblee, [c] {
            return QStringLiteral("background:%1; border-radius:%2px;").arg(c.name()).arg(4);
        });
    } else {
        theme::reappliquerApparence(pe.ciblee.pastilleCiblee, [] {
            if (theme::detail::gTheme == 0) return QStringLiteral("background:#3a3a42; border-radius:4px;");
            return QStringLiteral("background:%1; border-radius:%2px;").arg(theme::detail::gJetons.island.name()).arg(4);
        });
    }
    const int n = int(liste.size());
    pe.ciblee.aideCiblee->setText(n == 0 ? tr("Aucune correction ciblée.")
                                  : tr("%1 %2.").arg(compteEtNom(n, tr("correction")), accorderAdjectif(n, tr("ciblée"))));
}

// Carries the box over to the settings, where targetedIsolation is the index of the isolated
// correction, or -1 for none.
void DevelopView::syncTargetedIsolation() {
    const PanneauEdition& pe = *panneau_;
    // Before its rows are made the session keeps its isolation.
    if (pe.ciblee.isolerPlage == nullptr) return;
    engine::DevelopParams& p = session_.params();
    const int sel = pe.ciblee.cibleeSelection;
    const bool isoler = pe.ciblee.isolerPlage != nullptr && pe.ciblee.isolerPlage->isChecked() && sel >= 0 &&
                        sel < int(p.targetedColors.size());
    const int isolee = isoler ? sel : -1;
    // Nothing changed, so no new render is asked for. Callers can therefore call this after any
    // change of selection.
    if (p.targetedIsolation == isolee) return;
    p.targetedIsolation = isolee;
    scheduleRender();
}

// Writes the controls into the selected correction. They must already show that correction: after
// a change of selection syncTargetedControls has to run first, or the values of the previous one
// would be written over the new one.
void DevelopView::collectTargetedFromControls() {
    const PanneauEdition& pe = *panneau_;
    // Before its rows are made the session keeps its corrections and isolation.
    if (pe.ciblee.tonsChair == nullptr) return;
    auto& liste = session_.params().targetedColors;
    const int sel = pe.ciblee.cibleeSelection;
    const bool valide = sel >= 0 && sel < int(liste.size());
    // Set before the early return, so an invalid selection also clears the isolation.
    session_.params().targetedIsolation = valide && pe.ciblee.isolerPlage->isChecked() ? sel : -1;
    if (!valide) return;
    engine::TargetedColor& t = liste[std::size_t(sel)];
    // Hidden rows are read as well. They were loaded from the same correction, so its shift values
    // survive while it is in skin mode, and its evening-out values while it is not.
    for (const LigneCiblee& l : kLignesCiblees) t.*l.champ = pe.ligne(l.id)->value();
    t.skin = pe.ciblee.tonsChair->isChecked();
}

void DevelopView::deleteSelectedTargeted() {
    // Finishes the deferred rows first, so the refresh below has widgets to work on instead of
    // only marking the section.
    terminerLignesDifferees(QStringLiteral("edition-couleur-ciblee"));
    PanneauEdition& pe = *panneau_;
    auto& liste = session_.params().targetedColors;
    const int sel = pe.ciblee.cibleeSelection;
    if (!session_.photo() || sel < 0 || sel >= int(liste.size())) return;
    liste.erase(liste.begin() + sel);
    // The next correction takes over the selection, or the last one if the end was deleted: with
    // three corrections, deleting index 0 keeps 0, and deleting index 2 gives min(2, 1) = 1. An
    // empty list gives -1.
    pe.ciblee.cibleeSelection = liste.empty() ? -1 : std::min(sel, int(liste.size()) - 1);
    reloadTargetedList();
    syncTargetedControls();
    // Comes after the controls because it reads the box they have just set. If the deleted
    // correction was isolated and another takes its index, the isolation passes to that one; if
    // the list is now empty, the box is cleared and the isolation becomes -1. The commit follows
    // so that it records this final state.
    syncTargetedIsolation();
    onParamsCommitted(tr("Couleur ciblée"));
    scheduleRender();
}

}  // namespace vantorel
