// The AI denoise and deblur sections of the edit panel: their switches,
// strength rows, compute, compare, cancel and install buttons, bars and texts.

#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "ai/installation/model_installer.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// A hidden push button of a section's compute row.
QPushButton* boutonCache(const QString& texte, const char* nom, bool annuler, QWidget* parent) {
    // The parent owns the button, so callers keep a plain pointer and never delete it.
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(QLatin1String(nom));
    b->setMinimumHeight(22);
    b->setCursor(Qt::PointingHandCursor);
    // The dynamic property is set on cancel buttons and left out on the rest, where reading it
    // gives an invalid QVariant that converts to false.
    if (annuler) b->setProperty("arAnnuler", true);
    // An explicit hide() outlives the showing of the parent: when the page appears the button
    // stays hidden until some code shows it by name.
    b->hide();
    return b;
}

QLabel* etiquetteInfo(const char* nom, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(nom));
    l->setWordWrap(true);
    // The sheet is handed over as a function, not as a string, so that hintStyleSheet() can be
    // evaluated again rather than frozen at its value of today.
    theme::reappliquerApparence(l, [] { return hintStyleSheet(); });
    return l;
}

}  // namespace

// Without a panel or a row factory neither section is built, and the panel's widget pointers are
// left as they were. Past this guard both builders call creerLigne without testing it again.
// Denoise is built first, so its section is also added first.
void OutilApercusIA::construireSections() {
    PanneauEdition* pe = panneau();
    if (pe == nullptr || !liens_.creerLigne) return;
    construireSectionDebruitage(*pe);
    construireSectionDeflou(*pe);
}

// Creates the widgets under the panel's page, wires them to this tool, then hands them over in one
// list at the end. The panel keeps the pointers because the slots, which run much later, reach the
// widgets through panneau() and not through the reference received here.
void OutilApercusIA::construireSectionDebruitage(PanneauEdition& pe) {
    const QString nbsp = theme::kNbsp;
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Débruitage");
    pe.debruitage = new QCheckBox(
        QCoreApplication::translate("vantorel::DevelopView", "Appliquer à la photo"), pe.page);
    pe.debruitage->setObjectName(QStringLiteral("neuralNoiseCheck"));
    pe.debruitage->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView",
            "Débruite la photo par un réseau local%1: comptez environ 35 s pour 61 Mpx.").arg(nbsp));
    // QCheckBox emits toggled for a programmatic setChecked() too. The synchronisation guard keeps
    // a refresh of the panel from writing the settings back and recording a step nobody made. The
    // order matters: the setting is written first, so that the state update and the two links that
    // follow read the new value. The change link needs an open photo; the validation link is
    // called with or without one.
    connect(pe.debruitage, &QCheckBox::toggled, this, [this](bool on) {
        if (enSynchronisation()) return;
        session().params().detail.neuralNoise = on;
        majEtatDebruitage();
        if (session().photo() && liens_.modifier) liens_.modifier();
        if (liens_.valider) liens_.valider(QCoreApplication::translate("vantorel::DevelopView", "Débruitage IA"));
    });
    // The row comes from the link and is used at once, so the factory must return a row for this
    // key. It stays a local: nothing but the section list and the connection below needs it.
    SliderRow* forceDebruitage = liens_.creerLigne("detail.neuralStrength");
    forceDebruitage->setObjectName(QStringLiteral("neuralStrengthRow"));
    forceDebruitage->setToolTip(QCoreApplication::translate("vantorel::DevelopView",
        "Dose le débruitage, de 0 (image d'origine) à 100 (débruitage complet)."));
    // Listens to the end of the gesture rather than to each value, so one drag asks for one
    // computation at most.
    connect(forceDebruitage, &SliderRow::editingFinished, this, [this] {
        if (enSynchronisation() || !session().params().detail.neuralNoise) return;
        // A new strength recomputes just when a preview already exists for the photo on screen.
        // With a preview made at photo generation 7 and the session now at 8, the test fails and
        // nothing starts; the user has to ask with the compute button.
        if (photoGenApercuDebruitage() == session().photoGen() && !apercuDebruitage().isNull())
            appliquerDebruitage();
    });
    pe.calculDebruitage = new QPushButton(
        QCoreApplication::translate("vantorel::DevelopView", "Calculer un aperçu"), pe.page);
    pe.calculDebruitage->setObjectName(QStringLiteral("neuralApplyBtn"));
    pe.calculDebruitage->setMinimumHeight(22);
    connect(pe.calculDebruitage, &QPushButton::clicked, this, &OutilApercusIA::appliquerDebruitage);
    pe.comparerDebruitage = creerBoutonVoirAvant(pe.page, QStringLiteral("neuralCompareBtn"));
    pe.annulerDebruitage = boutonCache(
        QCoreApplication::translate("vantorel::DevelopView", "Annuler"), "neuralCancelBtn", true, pe.page);
    pe.annulerDebruitage->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView",
            "Arrête le calcul sans modifier l'image%1: comptez quelques secondes.").arg(nbsp));
    // Stopping a computation and stopping an installation are separate actions with separate
    // buttons: this one ends the denoise run, while the one created further down ends the model
    // download.
    connect(pe.annulerDebruitage, &QPushButton::clicked, this, &OutilApercusIA::annulerDebruitage);
    pe.installerDebruitage = boutonCache(QCoreApplication::translate("vantorel::DevelopView",
        "Installer le modèle"), "neuralInstallBtn", false, pe.page);
    pe.installerDebruitage->setToolTip(ModelInstaller::aideParDefaut());
    connect(pe.installerDebruitage, &QPushButton::clicked, this, &OutilApercusIA::installerModeleDebruitage);
    pe.barreInstallDebruitage = new BarreChargement(
        QCoreApplication::translate("vantorel::DevelopView",
            "Installation du modèle de débruitage IA%1: téléchargement, vérification puis décompression des "
            "poids, une seule fois")
            .arg(nbsp),
        pe.page, 60000, 18);
    pe.barreInstallDebruitage->setObjectName(QStringLiteral("neuralInstallBar"));
    pe.barreInstallDebruitage->hide();
    pe.annulerInstallDebruitage = boutonCache(
        QCoreApplication::translate("vantorel::DevelopView", "Annuler"), "neuralInstallCancelBtn", true, pe.page);
    pe.annulerInstallDebruitage->setToolTip(QCoreApplication::translate("vantorel::DevelopView",
        "Arrête le téléchargement%1: le fichier partiel est effacé.").arg(nbsp));
    // The lambda looks the panel up again instead of capturing pe, which is a parameter of a
    // function that has long returned. A click with no installer, or with one that has already
    // finished, does nothing.
    connect(pe.annulerInstallDebruitage, &QPushButton::clicked, this, [this] {
        PanneauEdition& p = *panneau();
        if (p.installationDebruitage == nullptr || !p.installationDebruitage->enCours()) return;
        p.installationDebruitage->demanderAnnulation();
        // Cancelling is a request, not an immediate stop. The button is disabled so that a second
        // click cannot repeat it, and the text tells the user it was heard while the installer
        // winds down.
        p.annulerInstallDebruitage->setEnabled(false);
        p.infoDebruitage->setText(QCoreApplication::translate("vantorel::DevelopView", "Annulation en cours…"));
    });
    pe.infoDebruitage = etiquetteInfo("neuralInfo", pe.page);
    // The timer belongs to the tool, whereas the label it writes to belongs to the page. Its slot
    // dereferences panneau() without a test, so it must not be running while there is no panel.
    pe.minuteurDebruitage = new QTimer(this);
    pe.minuteurDebruitage->setInterval(1000);
    connect(pe.minuteurDebruitage, &QTimer::timeout, this, [this] {
        PanneauEdition& p = *panneau();
        // Elapsed time is counted in ticks of 1000 ms, not read from a clock: after 35 ticks the
        // label shows "35 s". Changing the interval without changing this line would make the
        // displayed seconds wrong.
        ++p.secondesDebruitage;
        p.infoDebruitage->setText(QCoreApplication::translate("vantorel::DevelopView",
            "Débruitage IA en cours… %1 s").arg(p.secondesDebruitage));
    });
    // The title set at the start is passed on here, so nothing in between may overwrite
    // titreEnCours. A widget missing from the list would still be a child of the page but would
    // not be handed to the section.
    pe.ajouterSection(QStringLiteral("edition-debruitage-ia"), pe.titreEnCours,
                      {pe.debruitage, forceDebruitage, pe.calculDebruitage, pe.comparerDebruitage, pe.annulerDebruitage,
                       pe.installerDebruitage, pe.barreInstallDebruitage, pe.annulerInstallDebruitage,
                       pe.infoDebruitage});
}

// Follows the same plan as the denoise section, with three differences: a label stating which blur
// is handled, a progress bar for the computation, and no button to cancel the installation.
void OutilApercusIA::construireSectionDeflou(PanneauEdition& pe) {
    const QString nbsp = theme::kNbsp;
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Défloutage");
    pe.deflou = new QCheckBox(QCoreApplication::translate("vantorel::DevelopView", "Appliquer à la photo"), pe.page);
    pe.deflou->setObjectName(QStringLiteral("deflouCheck"));
    pe.deflou->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView",
            "Corrige un flou de bougé léger%1; aperçu en quelques secondes, pleine résolution ensuite.").arg(nbsp));
    // Same guard and same order as the denoise switch, but on its own setting: the two switches
    // write separate fields, and turning one on does not touch the other here.
    connect(pe.deflou, &QCheckBox::toggled, this, [this](bool on) {
        if (enSynchronisation()) return;
        session().params().detail.neuralDeblur = on;
        majEtatDeflou();
        if (session().photo() && liens_.modifier) liens_.modifier();
        if (liens_.valider) liens_.valider(QCoreApplication::translate("vantorel::DevelopView", "Défloutage IA"));
    });
    SliderRow* forceDeflou = liens_.creerLigne("detail.neuralDeblurStrength");
    forceDeflou->setObjectName(QStringLiteral("deflouForceRow"));
    forceDeflou->setToolTip(QCoreApplication::translate("vantorel::DevelopView",
        "Dose le défloutage, de 0 (image d'origine) à 100 (sortie du modèle)."));
    connect(forceDeflou, &SliderRow::editingFinished, this, [this] {
        if (enSynchronisation() || !session().params().detail.neuralDeblur) return;
        // The preview and its generation come from the same accessors as in the denoise section,
        // so the two sections share one preview record. An existing preview for the current photo
        // is enough to let a released strength slider start the deblur again.
        if (photoGenApercuDebruitage() == session().photoGen() && !apercuDebruitage().isNull())
            appliquerDeflou();
    });
    pe.modeDeflou = new QLabel(
        QCoreApplication::translate("vantorel::DevelopView", "Flou de bougé uniquement"), pe.page);
    pe.modeDeflou->setObjectName(QStringLiteral("deflouMode"));
    // This label gets its sheet directly rather than through etiquetteInfo, because it has a fixed
    // text from the start and does not need word wrapping.
    theme::reappliquerApparence(pe.modeDeflou, [] { return hintStyleSheet(); });
    pe.modeDeflou->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView",
            "Seul le flou de bougé est traité%1: aucun modèle libre ne corrige encore la mise au point.").arg(nbsp));
    pe.calculDeflou = new QPushButton(
        QCoreApplication::translate("vantorel::DevelopView", "Calculer un aperçu"), pe.page);
    pe.calculDeflou->setObjectName(QStringLiteral("deflouApplyBtn"));
    pe.calculDeflou->setMinimumHeight(22);
    pe.calculDeflou->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView",
            "Montre un aperçu en quelques secondes%1; la pleine résolution suit en arrière-plan.").arg(nbsp));
    connect(pe.calculDeflou, &QPushButton::clicked, this, &OutilApercusIA::appliquerDeflou);
    pe.comparerDeflou = creerBoutonVoirAvant(pe.page, QStringLiteral("deflouCompareBtn"));
    pe.annulerDeflou = boutonCache(
        QCoreApplication::translate("vantorel::DevelopView", "Annuler"), "deflouCancelBtn", true, pe.page);
    pe.annulerDeflou->setToolTip(QCoreApplication::translate("vantorel::DevelopView",
        "Arrête le calcul sans modifier l'image%1: comptez quelques secondes.").arg(nbsp));
    connect(pe.annulerDeflou, &QPushButton::clicked, this, &OutilApercusIA::annulerDeflou);
    pe.installerDeflou = boutonCache(QCoreApplication::translate("vantorel::DevelopView",
        "Installer le modèle"), "deflouInstallBtn", false, pe.page);
    // The same default help is used for both install buttons, so the wording is kept in one place.
    pe.installerDeflou->setToolTip(ModelInstaller::aideParDefaut());
    connect(pe.installerDeflou, &QPushButton::clicked, this, &OutilApercusIA::installerModeleDeflou);
    pe.barreInstallDeflou = new BarreChargement(
        QCoreApplication::translate("vantorel::DevelopView",
            "Installation du modèle de défloutage%1: téléchargement, vérification puis décompression des "
            "poids, une seule fois")
            .arg(nbsp),
        pe.page, 60000, 18);
    pe.barreInstallDeflou->setObjectName(QStringLiteral("deflouInstallBar"));
    pe.barreInstallDeflou->hide();
    pe.infoDeflou = etiquetteInfo("deflouInfo", pe.page);
    // This bar follows the computation; the one above follows the installation of the model. They
    // are separate widgets because the two jobs have separate progress.
    pe.barreDeflou = new QProgressBar(pe.page);
    pe.barreDeflou->setObjectName(QStringLiteral("deflouBarre"));
    // A range of 0 to 100 lets progress be given as a percentage. In Qt a range of 0 to 0 would
    // turn the bar into a busy indicator instead.
    pe.barreDeflou->setRange(0, 100);
    pe.barreDeflou->setTextVisible(false);
    pe.barreDeflou->setFixedHeight(18);
    pe.barreDeflou->hide();
    pe.minuteurDeflou = new QTimer(this);
    // Progress is polled four times a second, so the slot must stay light: it runs on the
    // interface thread. Unlike the denoise timer, it does not count seconds itself but leaves the
    // reading to majProgressionDeflou.
    pe.minuteurDeflou->setInterval(250);
    connect(pe.minuteurDeflou, &QTimer::timeout, this, &OutilApercusIA::majProgressionDeflou);
    pe.ajouterSection(QStringLiteral("edition-deflou"), pe.titreEnCours,
                      {pe.deflou, forceDeflou, pe.modeDeflou, pe.calculDeflou, pe.comparerDeflou, pe.annulerDeflou,
                       pe.installerDeflou, pe.barreInstallDeflou, pe.infoDeflou, pe.barreDeflou});
}

// Used once per section, so two buttons act on a single before/after state. The button owns no
// state of its own beyond its checked mark; the truth is what montreAvant reports.
QPushButton* OutilApercusIA::creerBoutonVoirAvant(QWidget* parent, const QString& nom) {
    auto* b = new QPushButton(QCoreApplication::translate("vantorel::DevelopView", "Voir l’avant"), parent);
    b->setObjectName(nom);
    b->setCheckable(true);
    b->setFixedHeight(22);
    b->setToolTip(QCoreApplication::translate("vantorel::DevelopView",
        "Compare avec la référence Avant/Après, sans modifier les réglages enregistrés."));
    b->hide();
    connect(b, &QPushButton::toggled, this, [this](bool coche) {
        // The link flips the state rather than setting it, so it is called just when the button
        // and the state disagree. With the state off, a click gives true against false and flips
        // it. If the other button is then checked to match, true meets true and nothing flips
        // back. A missing montreAvant counts as "not showing the before".
        if (coche != (liens_.montreAvant && liens_.montreAvant()) && liens_.basculerAvant) liens_.basculerAvant();
    });
    return b;
}

}  // namespace vantorel
