// The edit page's black-and-white toggle, the curve section with the render
// curve, and the camera profile and HDR preview section.

#include "ui/develop/develop_view.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/tools/rangee_combo.h"

namespace vantorel {

namespace {

// Used for the DCP and HDR notes. It starts empty and hidden, so it takes no room in its section
// until there is something to say.
QLabel* indiceCache(QWidget* parent) {
    QLabel* l = hintLabel(QString(), parent);
    l->setWordWrap(true);
    l->hide();
    return l;
}

}  // namespace

void DevelopView::construireNoirEtBlanc() {
    // Must run after the profile row is built, since the button is placed by looking inside that
    // row. It is first created on the page and moved at the end.
    PanneauEdition& pe = *panneau_;
    auto* bouton = new QToolButton(pe.page);
    bouton->setObjectName(QStringLiteral("traitementNoirEtBlanc"));
    // In Qt button texts a single & marks a shortcut letter; doubled, it shows as one, so the
    // button reads N&B.
    bouton->setText(tr("N&&B"));
    bouton->setCheckable(true);
    bouton->setFixedSize(48, 24);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setAccessibleName(tr("Convertir en noir et blanc"));
    bouton->setToolTip(tr("Noir et blanc"));
    // The sheet is given as a function that reads the colours when called, so calling it again
    // after a theme change gives the new ones. A fixed string would keep the old colours.
    theme::reappliquerApparence(bouton, [] {
        const theme::Jetons& j = theme::detail::gJetons;
        // %1 is the panel colour, %2 the text colour and %3 the hover colour. The checked state
        // swaps the first two, giving panel-coloured letters on a text-coloured ground, and
        // repeats this for hover so that the hover colour does not hide it.
        return QStringLiteral("QToolButton{font-size:11px;min-width:0;min-height:0;padding:0;border:0;border-radius:4px;"
                              "background:transparent;color:%2;}QToolButton:hover{background:%3;}QToolButton:checked,"
                              "QToolButton:checked:hover{background:%2;color:%1;}")
            .arg(j.panel.name(), j.txt.name(), j.hoverbg.name());
    });
    connect(bouton, &QToolButton::toggled, this, [this] {
        // Placed before the guard on purpose of order: the dependent controls must follow the
        // button even when code sets it, while the edit and the history step are for user actions.
        majEtatNoirEtBlanc();
        if (synchronisationControles_) return;
        if (session_.photo()) onParamsEdited();
        onParamsCommitted(tr("Noir et blanc"));
    });
    pe.noirEtBlanc = bouton;
    // At the right end of the profile row.
    auto* combo = pe.profil.ligneProfil != nullptr
                      ? pe.profil.ligneProfil->findChild<QComboBox*>(QStringLiteral("profilLookCombo"))
                      : nullptr;
    // Uses the direct parent of the combo if it is found, which may be a widget nested in the row,
    // and the row itself otherwise. If there is no row, or its layout is not horizontal, the
    // button stays a child of the page.
    QWidget* rangee = combo != nullptr ? combo->parentWidget() : pe.profil.ligneProfil;
    if (rangee != nullptr)
        if (auto* l = qobject_cast<QHBoxLayout*>(rangee->layout())) {
            bouton->setParent(rangee);
            l->addWidget(bouton);
        }
}

void DevelopView::construireSectionCourbe() {
    // The editor is built in one of three ways: complete at once when nothing is deferred,
    // completed here when deferred but already open, or left as a shell whose contents come later.
    // The advanced settings must be added once on whichever path is taken.
    PanneauEdition& pe = *panneau_;
    pe.titreEnCours = tr("Courbe");
    // Its contents wait for the first frame while its section is closed.
    const bool differee = ConstructionPanneau::differee();
    // The choice is read once and kept in differee, so that the branches further down agree with
    // the constructor used here.
    pe.courbe.courbes = differee ? new CurveEditor(pe.page, CurveEditor::ContenusDifferes{}) : new CurveEditor(pe.page);
    // Edits update the picture while the curve moves; the commit connected next records the
    // history step. Changes made by code, or without a photo, are dropped here.
    connect(pe.courbe.courbes, &CurveEditor::curvesEdited, this, [this] {
        if (!synchronisationControles_ && session_.photo()) onParamsEdited();
    });
    connect(pe.courbe.courbes, &CurveEditor::curvesCommitted, this, [this] { onParamsCommitted(tr("Courbe")); });
    // The editor is the context object, so Qt drops this connection when the editor is destroyed.
    // h is the sender, so it is alive whenever the slot runs.
    if (HistogramPanel* h = disposition_->histogramme)
        connect(h, &HistogramPanel::histogrammeChange, pe.courbe.courbes, [h, editeur = pe.courbe.courbes] {
            // Without data the editor's histogram is cleared, so that the one from an earlier
            // photo does not stay behind the curve.
            if (h->hasData)
                editeur->definirHistogramme(h->histogram);
            else
                editeur->effacerHistogramme();
        });
    if (!differee) pe.courbe.courbes->ajouterReglagesAvances(construireReglagesRenduCourbe());

    panneau_->ajouterSection(QStringLiteral("edition-courbe"), pe.titreEnCours, {pe.courbe.courbes});
    // Must follow ajouterSection, which creates the section looked up here; the lines below count
    // on finding it.
    pe.courbe.sectionCourbe = qobject_cast<CollapsibleSection*>(sectionWidget(QStringLiteral("edition-courbe")));
    pe.courbe.sectionCourbe->reinitAuDoubleClic = true;
    connect(pe.courbe.sectionCourbe, &CollapsibleSection::resetRequested, this, [this] {
        panneau_->courbe.courbes->reinitialiser();
        onParamsCommitted(tr("Réinitialiser Courbe"));
        scheduleRender();
    });
    // The rest concerns the deferred case. This return also keeps the advanced settings from being
    // added a second time.
    if (!differee) return;
    if (pe.courbe.sectionCourbe->isExpanded()) {
        // A section the user left open shows its contents in the first frame
        // (its header takes no focus: the tab order is the one made first).
        pe.courbe.courbes->terminerContenus();
        // The contents are finished first, so the settings are added to a complete editor.
        pe.courbe.courbes->ajouterReglagesAvances(construireReglagesRenduCourbe());
        return;
    }
    // construireContenusCourbe() is called now, and what it returns is handed to the builder under
    // the curve step.
    construction_->poser(ConstructionPanneau::Etape::Courbe, construireContenusCourbe());
    // If the contents are needed before the builder reaches that step, this signal has them
    // finished on demand.
    connect(pe.courbe.courbes, &CurveEditor::contenusDemandes, this, &DevelopView::terminerContenusCourbe);
    pe.courbe.courbes->demanderContenusAvantOuverture(pe.courbe.sectionCourbe);
}

QList<QWidget*> DevelopView::construireReglagesRenduCourbe() {
    // Creates the render curve's controls and returns them in display order for the curve editor
    // to hold. Each call overwrites the stored pointers, so it is meant to run once per panel.
    PanneauEdition& pe = *panneau_;
    pe.courbe.rendu = new QComboBox;
    // The order matters: the slot below takes index 1 to be the sigmoid, so a new entry must not
    // be put before it.
    pe.courbe.rendu->addItems({tr("Standard"), tr("Sigmoïde")});
    pe.courbe.rendu->setToolTip(tr("Donne aux tons une montée douce, comme un rendu argentique."));
    QWidget* rangeeRendu = rangeeLibelleCombo(tr("Rendu\u00a0:"), pe.courbe.rendu, pe.page);
    SliderRow* contraste = creerLigneEdition("renderCurve.sigmoidContrast");
    // Matches the combo's first state: filling an empty QComboBox selects index 0, Standard, which
    // uses neither of the two sigmoid rows.
    contraste->setEnabled(false);
    SliderRow* asymetrie = creerLigneEdition("renderCurve.sigmoidSkew");
    asymetrie->setEnabled(false);
    // activated is emitted for a user's choice and not for setCurrentIndex(). Code that restores a
    // setting must therefore enable or disable the two rows itself. Choosing index 1 enables both,
    // index 0 disables both.
    connect(pe.courbe.rendu, &QComboBox::activated, this, [this](int index) {
        if (synchronisationControles_) return;
        panneau_->ligne("renderCurve.sigmoidContrast")->setEnabled(index == 1);
        panneau_->ligne("renderCurve.sigmoidSkew")->setEnabled(index == 1);
        if (session_.photo()) onParamsEdited();
        onParamsCommitted(tr("Courbe de rendu"));
    });
    pe.courbe.ajusterSurImage = new QPushButton(tr("Ajuster sur l'image"), pe.page);
    pe.courbe.ajusterSurImage->setCheckable(true);
    pe.courbe.ajusterSurImage->setMinimumHeight(22);
    pe.courbe.ajusterSurImage->setToolTip(
        tr("Glissez verticalement sur l'image pour ajuster la courbe à ce ton (Échap pour quitter)."));
    // Uses clicked and not toggled, so unchecking the button from code does not arm the tool
    // again.
    connect(pe.courbe.ajusterSurImage, &QPushButton::clicked, this, [this] { armTargetTool(1); });
    return {rangeeRendu, contraste, asymetrie, pe.courbe.ajusterSurImage};
}

void DevelopView::construireSectionVersionRendu() {
    PanneauEdition& pe = *panneau_;
    pe.titreEnCours = tr("Profil d'appareil et aperçu HDR");
    auto* rangee = new QWidget(pe.page);
    auto* l = new QHBoxLayout(rangee);
    l->setContentsMargins(0, 0, 0, 0);
    pe.profilHdr.profilDcp = new QPushButton(tr("Profil d'appareil (DCP)…"), rangee);
    pe.profilHdr.profilDcp->setMinimumHeight(22);
    pe.profilHdr.profilDcp->setToolTip(
        tr("Développe les couleurs avec un profil DCP de votre machine (version de rendu 2)."));
    connect(pe.profilHdr.profilDcp, &QPushButton::clicked, optique_, &OutilOptique::chooseDcpProfile);
    pe.profilHdr.retirerDcp = new QPushButton(tr("Retirer"), rangee);
    pe.profilHdr.retirerDcp->setMinimumHeight(22);
    pe.profilHdr.retirerDcp->setToolTip(tr("Revenir au rendu couleur intégré"));
    connect(pe.profilHdr.retirerDcp, &QPushButton::clicked, optique_, &OutilOptique::clearDcpProfile);
    // The stretch of 1 gives the spare width to the profile button, while the remove button keeps
    // its natural size.
    l->addWidget(pe.profilHdr.profilDcp, 1);
    l->addWidget(pe.profilHdr.retirerDcp);
    pe.profilHdr.infoDcp = indiceCache(pe.page);

    pe.profilHdr.caseHdr = new QCheckBox(tr("Aperçu HDR (EDR)"), pe.page);
    // Made directly: the headroom is view state, never a history step.
    pe.profilHdr.reserveHdr = new SliderRow(tr("Réserve (IL)"), 0, 2, 1, 0.1, pe.page);
    // Each stop doubles the light, so 0 leaves white at the SDR level, 1 allows twice that and 2
    // allows four times.
    pe.profilHdr.reserveHdr->setToolTip(tr("Règle la marge au-dessus du blanc SDR, de 0 (rendu SDR) à 2 diaphragmes."));
    connect(pe.profilHdr.reserveHdr, &SliderRow::valueChanged, this, [this](double v) {
        if (synchronisationControles_) return;
        // Stored even when the HDR preview is off, so the value is ready when it is turned on. A
        // render is asked for only if the preview is active and the render version is above 1, as
        // the headroom would otherwise change nothing on screen.
        edr_->poserReserveIL(v);
        if (edr_->actif() && session_.params().renderVersion > 1) scheduleRender();
    });
    // During the drag the ordinary render is enough. The costly full-resolution one waits for the
    // end of the adjustment, and is requested only when zoomed in with no crop under way.
    connect(pe.profilHdr.reserveHdr, &SliderRow::editingFinished, this, [this] {
        if (edr_->actif() && session_.params().renderVersion > 1 && zoomActive() && !recadrage_->actif())
            demanderPleineResolution();
    });
    pe.profilHdr.infoHdr = indiceCache(pe.page);
    // The slider, the box and the note must exist before they are handed over here.
    edr_->poserReserve(pe.profilHdr.reserveHdr);
    poserControlesEdr(pe.profilHdr.caseHdr, pe.profilHdr.infoHdr);
    panneau_->ajouterSection(QStringLiteral("edition-version-rendu"), pe.titreEnCours,
                          {rangee, pe.profilHdr.infoDcp, pe.profilHdr.caseHdr, pe.profilHdr.reserveHdr,
                           pe.profilHdr.infoHdr});
    // The longest title of the page: it is cut rather than widen the panel.
    if (auto* s = qobject_cast<CollapsibleSection*>(sectionWidget(QStringLiteral("edition-version-rendu")))) {
        // Ignored makes the layout disregard the label's preferred width, which would otherwise
        // set a minimum for the panel. The vertical policy is read back and kept.
        s->titleLabel()->setSizePolicy(QSizePolicy::Ignored, s->titleLabel()->sizePolicy().verticalPolicy());
        // Since the title can be cut, the tooltip gives it in full.
        s->titleLabel()->setToolTip(pe.titreEnCours);
    }
}

}  // namespace vantorel
