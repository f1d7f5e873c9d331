// The edit page's detail and AI denoise and deblur sections: their
// controls, the detail tool's links and the sensor aberration's demosaic
// choice.

#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/detail/outil_detail.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/portrait/outil_portrait.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <tuple>
#include <utility>

#include "ai/installation/model_installer.h"
#include "engine/model/demosaic_names.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/tools/rangee_combo.h"

namespace vantorel {

namespace {

// A hidden push button of a section's compute row.
QPushButton* boutonCache(const QString& texte, const char* nom, bool annuler, QWidget* parent) {
    // Shared by the cancel and install buttons of both AI sections. With annuler true the button
    // also gets the arAnnuler property.
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(QLatin1String(nom));
    b->setMinimumHeight(22);
    b->setCursor(Qt::PointingHandCursor);
    // A dynamic property that a style sheet selector can match. It is set before the button is
    // first shown, because Qt does not restyle a widget by itself when a property changes later.
    if (annuler) b->setProperty("arAnnuler", true);
    // An explicit hide() keeps the button out of sight when its parent is shown. Without it, the
    // button would appear together with the rest of the section.
    b->hide();
    return b;
}

QLabel* etiquetteInfo(const char* nom, QWidget* parent) {
    // The label starts empty; the slots and timers of the section write its text later, and word
    // wrap lets long messages run over several lines.
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(nom));
    l->setWordWrap(true);
    theme::reappliquerApparence(l, [] { return hintStyleSheet(); });
    return l;
}

}  // namespace

// ---- Detail

void DevelopView::lierDetail() {
    // The detail tool reaches the view through these callbacks alone. They capture this and look
    // up panneau_, construction_ and the flags when called, so they see the state of that moment
    // and not the state at binding time.
    detail_->poserLiens({.panneau = [this] { return panneau_.get(); },
                         .creerLigne = [this](const char* id) { return panneau_->creerLigneEdition(id); },
                         .synchronisationEnCours = [this] { return synchronisationControles_; },
                         .modifier = [this] { onParamsEdited(); },
                         .valider = [this](const QString& libelle) { onParamsCommitted(libelle); },
                         .reliefChange =
                             [this] {
                                 // portrait() builds the portrait tool if nothing has used it yet,
                                 // so a relief change may be what creates it. The faces are
                                 // requested first, then the relief state is refreshed.
                                 portrait().assurerVisagesPourRelief();
                                 portrait().majEtatRelief();
                             },
                         .dematricage = [this](const QString& libelle) { applyDemosaicChoice(libelle); },
                         .sectionDifferee =
                             [this](const QString& id, std::function<QList<QWidget*>()> construire,
                                    std::function<void()> apres) {
                                 // Both functions arrive by value, so they are moved on to the
                                 // builder instead of being copied a second time.
                                 construction_->sectionAuxLignes(id, std::move(construire), std::move(apres));
                             },
                         .synchroniserSection = [this](const QString& id) { panneau_->montrerLignesSection(id); }});
}

// ---- AI denoise and deblur

void DevelopView::construireSectionsIA() {
    // Builds the two sections one after the other, with the same pattern: switch, strength row,
    // compute button, compare button, hidden cancel and install controls, info line. apercusIA_
    // must exist before this runs, since Qt makes no connection to a null receiver.
    PanneauEdition& pe = *panneau_;
    // Fills the %1 placed before colons and semicolons in the texts below, so that the sign does
    // not wrap alone onto the next line.
    const QString nbsp = theme::kNbsp;
    // Shared state: this title is read again when the section is added, then overwritten for
    // deblurring. The denoise section must therefore be added before the second title is set.
    pe.titreEnCours = tr("Débruitage");
    pe.debruitage = new QCheckBox(tr("Appliquer à la photo"), pe.page);
    pe.debruitage->setObjectName(QStringLiteral("neuralNoiseCheck"));
    pe.debruitage->setToolTip(
        tr("Débruite la photo par un réseau local%1: comptez environ 35 s pour 61 Mpx.").arg(nbsp));
    connect(pe.debruitage, &QCheckBox::toggled, this, [this](bool on) {
        // Setting the box from code also emits toggled. This flag stops a refresh of the controls
        // from being written back as a user edit and recorded in the history.
        if (synchronisationControles_) return;
        // The parameter is written first, so that the state refresh and the edit handling that
        // follow already see the new value.
        session_.params().detail.neuralNoise = on;
        apercusIA_->majEtatDebruitage();
        if (session_.photo()) onParamsEdited();
        onParamsCommitted(tr("Débruitage IA"));
    });
    SliderRow* forceDebruitage = panneau_->creerLigneEdition("detail.neuralStrength");
    forceDebruitage->setObjectName(QStringLiteral("neuralStrengthRow"));
    forceDebruitage->setToolTip(tr("Dose le débruitage, de 0 (image d'origine) à 100 (débruitage complet)."));
    // Acts when an adjustment ends and not on each value passed during a drag, because the denoise
    // run is slow.
    connect(forceDebruitage, &SliderRow::editingFinished, this, [this] {
        // With denoising switched off, a new strength starts no computation here.
        if (synchronisationControles_ || !session_.params().detail.neuralNoise) return;
        // Runs again only if a preview exists and belongs to the photo now open. For example, a
        // preview made at generation 4 is ignored once photoGen() is 5, so moving the slider does
        // not start a long run on a photo that was never previewed.
        if (apercusIA_->photoGenApercuDebruitage() == session_.photoGen() && !apercusIA_->apercuDebruitage().isNull())
            apercusIA_->appliquerDebruitage();
    });
    pe.calculDebruitage = new QPushButton(tr("Calculer un aperçu"), pe.page);
    pe.calculDebruitage->setObjectName(QStringLiteral("neuralApplyBtn"));
    pe.calculDebruitage->setMinimumHeight(22);
    connect(pe.calculDebruitage, &QPushButton::clicked, apercusIA_, &OutilApercusIA::appliquerDebruitage);
    pe.comparerDebruitage = creerBoutonVoirAvant(pe.page, QStringLiteral("neuralCompareBtn"));
    pe.annulerDebruitage = boutonCache(tr("Annuler"), "neuralCancelBtn", true, pe.page);
    pe.annulerDebruitage->setToolTip(
        tr("Arrête le calcul sans modifier l'image%1: comptez quelques secondes.").arg(nbsp));
    connect(pe.annulerDebruitage, &QPushButton::clicked, apercusIA_, &OutilApercusIA::annulerDebruitage);
    pe.installerDebruitage = boutonCache(tr("Installer le modèle"), "neuralInstallBtn", false, pe.page);
    pe.installerDebruitage->setToolTip(ModelInstaller::aideParDefaut());
    connect(pe.installerDebruitage, &QPushButton::clicked, apercusIA_, &OutilApercusIA::installerModeleDebruitage);
    // Covers the model's installation only; the progress of the denoise run itself is reported as
    // text in the info line.
    pe.barreInstallDebruitage = new BarreChargement(
        tr("Installation du modèle de débruitage IA%1: téléchargement, vérification puis décompression des poids, une "
           "seule fois")
            .arg(nbsp),
        pe.page, 60000, 18);
    pe.barreInstallDebruitage->setObjectName(QStringLiteral("neuralInstallBar"));
    pe.barreInstallDebruitage->hide();
    pe.annulerInstallDebruitage = boutonCache(tr("Annuler"), "neuralInstallCancelBtn", true, pe.page);
    pe.annulerInstallDebruitage->setToolTip(tr("Arrête le téléchargement%1: le fichier partiel est effacé.").arg(nbsp));
    connect(pe.annulerInstallDebruitage, &QPushButton::clicked, this, [this] {
        PanneauEdition& p = *panneau_;
        // The pointer is null as long as no installation object has been set, and enCours() turns
        // false when one is over. In both cases the click has nothing to stop.
        if (p.installationDebruitage == nullptr || !p.installationDebruitage->enCours()) return;
        p.installationDebruitage->demanderAnnulation();
        // Disabled at once, so that a second click cannot repeat the request while the first is
        // still being handled.
        p.annulerInstallDebruitage->setEnabled(false);
        p.infoDebruitage->setText(tr("Annulation en cours…"));
    });
    pe.infoDebruitage = etiquetteInfo("neuralInfo", pe.page);
    // Created stopped: nothing in this function starts it. The view is its parent, so it is
    // destroyed with the view.
    pe.minuteurDebruitage = new QTimer(this);
    // One tick per second. The slot below adds 1 per tick and shows the total as seconds, so
    // another interval would make the displayed time wrong.
    pe.minuteurDebruitage->setInterval(1000);
    connect(pe.minuteurDebruitage, &QTimer::timeout, this, [this] {
        PanneauEdition& p = *panneau_;
        // Counts ticks and not clock time: after 12 ticks the text reads 12 s. The counter is not
        // reset here, so a new run has to start from a counter set back to zero. While the timer
        // runs, other text put in this label lasts one second at most.
        ++p.secondesDebruitage;
        p.infoDebruitage->setText(tr("Débruitage IA en cours… %1 s").arg(p.secondesDebruitage));
    });
    // Hidden widgets are listed too, so they already have their place when they are shown. A new
    // control must be added to this list as well as created above; the timer is not a widget and
    // stays out.
    panneau_->ajouterSection(QStringLiteral("edition-debruitage-ia"), pe.titreEnCours,
                          {pe.debruitage, forceDebruitage, pe.calculDebruitage, pe.comparerDebruitage,
                           pe.annulerDebruitage, pe.installerDebruitage, pe.barreInstallDebruitage,
                           pe.annulerInstallDebruitage, pe.infoDebruitage});

    pe.titreEnCours = tr("Défloutage");
    pe.deflou = new QCheckBox(tr("Appliquer à la photo"), pe.page);
    pe.deflou->setObjectName(QStringLiteral("deflouCheck"));
    pe.deflou->setToolTip(
        tr("Corrige un flou de bougé léger%1; aperçu en quelques secondes, pleine résolution ensuite.").arg(nbsp));
    connect(pe.deflou, &QCheckBox::toggled, this, [this](bool on) {
        if (synchronisationControles_) return;
        // Separate from neuralNoise: this switch changes the deblur setting alone and records its
        // own history step, so either treatment can be on without the other.
        session_.params().detail.neuralDeblur = on;
        apercusIA_->majEtatDeflou();
        if (session_.photo()) onParamsEdited();
        onParamsCommitted(tr("Défloutage IA"));
    });
    SliderRow* forceDeflou = panneau_->creerLigneEdition("detail.neuralDeblurStrength");
    forceDeflou->setObjectName(QStringLiteral("deflouForceRow"));
    forceDeflou->setToolTip(tr("Dose le défloutage, de 0 (image d'origine) à 100 (sortie du modèle)."));
    connect(forceDeflou, &SliderRow::editingFinished, this, [this] {
        if (synchronisationControles_ || !session_.params().detail.neuralDeblur) return;
        if (apercusIA_->photoGenApercuDebruitage() == session_.photoGen() && !apercusIA_->apercuDebruitage().isNull())
            apercusIA_->appliquerDeflou();
    });
    // A plain label where a mode choice could be expected: there is one kind of blur handled, and
    // the tooltip says why.
    pe.modeDeflou = new QLabel(tr("Flou de bougé uniquement"), pe.page);
    pe.modeDeflou->setObjectName(QStringLiteral("deflouMode"));
    theme::reappliquerApparence(pe.modeDeflou, [] { return hintStyleSheet(); });
    pe.modeDeflou->setToolTip(
        tr("Seul le flou de bougé est traité%1: aucun modèle libre ne corrige encore la mise au point.").arg(nbsp));
    pe.calculDeflou = new QPushButton(tr("Calculer un aperçu"), pe.page);
    pe.calculDeflou->setObjectName(QStringLiteral("deflouApplyBtn"));
    pe.calculDeflou->setMinimumHeight(22);
    pe.calculDeflou->setToolTip(
        tr("Montre un aperçu en quelques secondes%1; la pleine résolution suit en arrière-plan.").arg(nbsp));
    connect(pe.calculDeflou, &QPushButton::clicked, apercusIA_, &OutilApercusIA::appliquerDeflou);
    pe.comparerDeflou = creerBoutonVoirAvant(pe.page, QStringLiteral("deflouCompareBtn"));
    pe.annulerDeflou = boutonCache(tr("Annuler"), "deflouCancelBtn", true, pe.page);
    pe.annulerDeflou->setToolTip(tr("Arrête le calcul sans modifier l'image%1: comptez quelques secondes.").arg(nbsp));
    connect(pe.annulerDeflou, &QPushButton::clicked, apercusIA_, &OutilApercusIA::annulerDeflou);
    pe.installerDeflou = boutonCache(tr("Installer le modèle"), "deflouInstallBtn", false, pe.page);
    pe.installerDeflou->setToolTip(ModelInstaller::aideParDefaut());
    connect(pe.installerDeflou, &QPushButton::clicked, apercusIA_, &OutilApercusIA::installerModeleDeflou);
    pe.barreInstallDeflou = new BarreChargement(
        tr("Installation du modèle de défloutage%1: téléchargement, vérification puis décompression des poids, une "
           "seule fois")
            .arg(nbsp),
        pe.page, 60000, 18);
    pe.barreInstallDeflou->setObjectName(QStringLiteral("deflouInstallBar"));
    pe.barreInstallDeflou->hide();
    pe.infoDeflou = etiquetteInfo("deflouInfo", pe.page);
    // Shows the progress of the computation, from 0 to 100, whereas barreInstallDeflou above is
    // for the model's installation. Both start hidden.
    pe.barreDeflou = new QProgressBar(pe.page);
    pe.barreDeflou->setObjectName(QStringLiteral("deflouBarre"));
    pe.barreDeflou->setRange(0, 100);
    pe.barreDeflou->setTextVisible(false);
    pe.barreDeflou->setFixedHeight(18);
    pe.barreDeflou->hide();
    pe.minuteurDeflou = new QTimer(this);
    // Ticks four times a second to move the bar. Unlike the denoise timer it keeps no count here:
    // the tool works out the progress itself, so this interval can change without making a
    // displayed time wrong.
    pe.minuteurDeflou->setInterval(250);
    connect(pe.minuteurDeflou, &QTimer::timeout, apercusIA_, &OutilApercusIA::majProgressionDeflou);
    panneau_->ajouterSection(QStringLiteral("edition-deflou"), pe.titreEnCours,
                          {pe.deflou, forceDeflou, pe.modeDeflou, pe.calculDeflou, pe.comparerDeflou,
                           pe.annulerDeflou, pe.installerDeflou, pe.barreInstallDeflou, pe.infoDeflou,
                           pe.barreDeflou});
}

QPushButton* DevelopView::creerBoutonVoirAvant(QWidget* parent, const QString& nom) {
    // Used by both AI sections, so there can be several of these buttons for the view's single
    // before/after state.
    auto* b = new QPushButton(tr("Voir l’avant"), parent);
    b->setObjectName(nom);
    b->setCheckable(true);
    b->setFixedHeight(22);
    b->setToolTip(tr("Compare avec la référence Avant/Après, sans modifier les réglages enregistrés."));
    b->hide();
    connect(b, &QPushButton::toggled, this, [this](bool coche) {
        // basculerAffichage() flips the state instead of setting it, so it is called only when
        // button and view disagree. If the view already shows the before image and code checks the
        // button to match, coche and montreAvant() are both true and nothing flips; without the
        // test, that update would turn the display back.
        if (coche != montreAvant()) avantApres_->basculerAffichage();
    });
    return b;
}

void DevelopView::applyDemosaicChoice(const QString& libelle) {
    // Without a photo there is nothing to decode again, so neither the setting nor the history
    // changes.
    if (!session_.photo()) return;
    // It reads the sensor aberration box, made after the first frame.
    construction_->terminerLignes(QStringLiteral("edition-detail"));
    // The method chosen without the aberration variant; the suffix is added below if it applies.
    const std::string base = optique_->voieDeBaseCourante();
    // May still be null after the rows are finished, in which case it counts as unticked.
    const QCheckBox* ca = panneau_->reglagesDetail.caCapteur;
    // The variant exists for one base only. With "menon" and the box ticked the result is
    // "menon-ca"; with "menon" and the box clear it is "menon"; any other base is kept as it is,
    // even with the box ticked.
    session_.params().demosaic = base == "menon" && ca != nullptr && ca->isChecked() ? base + "-ca" : base;
    // The full-resolution master is decoded again with the new method; the
    // half-size preview base is kept (the change shows at 100 % and in exports).
    rendus_->maitre().image.reset();
    // The canvas's own full-resolution state goes along with the master, otherwise it could go on
    // showing pixels from the previous method.
    toile_.invaliderPleineRes();
    // Decoded right away only if the zoom needs it and no crop is under way. Otherwise the master
    // stays empty until something asks for it.
    if (zoomActive() && !recadrage_->actif()) ensureFullMaster();
    // Comes after the parameter is written, so that the history step holds the new method.
    onParamsCommitted(libelle);
    update();
}


}  // namespace vantorel
