// The controls of each section, one form per page.

#include "ui/shell/preferences/preferences_dialog.h"

#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// A page: a vertical layout ending with a stretch, and a form at its top.
QFormLayout* nouvellePage(QWidget*& page, QWidget* parent) {
    page = new QWidget(parent);
    auto* colonne = new QVBoxLayout(page);
    auto* forme = new QFormLayout;
    colonne->addLayout(forme);
    colonne->addStretch(1);
    return forme;
}

QString deuxPoints(const QString& texte) { return texte + theme::kNbsp + QLatin1Char(':'); }

QCheckBox* case_(const QString& texte, QWidget* parent, QFormLayout* forme) {
    auto* c = new QCheckBox(texte, parent);
    c->setMinimumHeight(28);
    forme->addRow(c);
    return c;
}

QComboBox* combo(QWidget* parent, std::initializer_list<std::pair<QString, QVariant>> elements) {
    auto* c = new QComboBox(parent);
    c->setMinimumHeight(28);
    for (const auto& [texte, donnee] : elements) c->addItem(texte, donnee);
    return c;
}

}  // namespace

QWidget* PreferencesDialog::buildGeneralPage() {
    QWidget* page = nullptr;
    QFormLayout* forme = nouvellePage(page, this);
    langueCombo = combo(page, {{QStringLiteral("English"), QStringLiteral("en")},
                               {QStringLiteral("Français"), QStringLiteral("fr")}});
    langueCombo->setObjectName(QStringLiteral("prefs.langue"));
    forme->addRow(tr("Langue"), langueCombo);
    reopenCheck = case_(tr("Rouvrir le dernier catalogue au démarrage"), page, forme);
    dernierCatalogueLabel = new QLabel(page);
    dernierCatalogueLabel->setWordWrap(true);
    forme->addRow(dernierCatalogueLabel);
    backupCombo = combo(page, {{tr("Quotidienne, à la fermeture (recommandé)"), QStringLiteral("quotidien")},
                               {tr("À chaque fermeture"), QStringLiteral("fermeture")},
                               {tr("Hebdomadaire, à la fermeture"), QStringLiteral("hebdo")},
                               {tr("Jamais (déconseillé)"), QStringLiteral("jamais")}});
    forme->addRow(deuxPoints(tr("En quittant")), backupCombo);
    backupSessionCombo = combo(page, {{tr("Toutes les heures"), 1},
                                      {tr("Toutes les 2 heures (recommandé)"), 2},
                                      {tr("Toutes les 4 heures"), 4},
                                      {tr("Désactivée"), 0}});
    backupSessionCombo->setObjectName(QStringLiteral("backupSessionCombo"));
    forme->addRow(deuxPoints(tr("Pendant le travail")), backupSessionCombo);
    updatesCheck = case_(tr("Vérifier automatiquement les mises à jour"), page, forme);
    sectionEpreuvage = buildEpreuvageSection(page);
    forme->addRow(sectionEpreuvage);
    return page;
}

QWidget* PreferencesDialog::buildApparencePage() {
    QWidget* page = nullptr;
    QFormLayout* forme = nouvellePage(page, this);
    themeCombo = combo(page, {{tr("Blanc"), QStringLiteral("jour")},
                              {tr("Noir"), QStringLiteral("nuit")},
                              {tr("Gris"), QStringLiteral("gris")},
                              {tr("Verre"), QStringLiteral("verre")}});
    themeCombo->setObjectName(QStringLiteral("prefs.apparence"));
    themeCombo->setToolTip(tr("Change l'apparence immédiatement."));
    connect(themeCombo, &QComboBox::currentIndexChanged, this,
            [this](int) { choisirMode(themeCombo->currentData().toString()); });
    forme->addRow(deuxPoints(tr("Thème")), themeCombo);
    fondFlouRetoucheCheck = case_(tr("Fond flou derrière la photo"), page, forme);
    fondFlouRetoucheCheck->setObjectName(QStringLiteral("fondFlouRetoucheCheck"));
    return page;
}

QWidget* PreferencesDialog::buildRenduPage() {
    QWidget* page = nullptr;
    QFormLayout* forme = nouvellePage(page, this);
    gpuCheck = case_(tr("Accélération graphique (OpenCL)"), page, forme);
    exposureImportsSpin = new QDoubleSpinBox(page);
    exposureImportsSpin->setObjectName(QStringLiteral("exposureImportsSpin"));
    exposureImportsSpin->setRange(-5.0, 5.0);
    exposureImportsSpin->setSingleStep(0.1);
    exposureImportsSpin->setDecimals(2);
    forme->addRow(deuxPoints(tr("Exposition des nouvelles photos")), exposureImportsSpin);
    demosaicCombo = combo(page, {{tr("Menon (recommandé)"), QStringLiteral("menon")},
                                 {tr("Automatique (LibRaw)"), QStringLiteral("auto")},
                                 {tr("AHD (LibRaw)"), QStringLiteral("ahd")},
                                 {tr("DCB (LibRaw)"), QStringLiteral("dcb")},
                                 {tr("AAHD (LibRaw)"), QStringLiteral("aahd")},
                                 {tr("DHT (LibRaw)"), QStringLiteral("dht")},
                                 {tr("PPG (LibRaw)"), QStringLiteral("ppg")},
                                 {tr("VNG (LibRaw)"), QStringLiteral("vng")}});
    demosaicCombo->setObjectName(QStringLiteral("demosaicCombo"));
    forme->addRow(deuxPoints(tr("Dématriçage")), demosaicCombo);
    filmSimEdit = new QLineEdit(page);
    forme->addRow(deuxPoints(tr("Simulations de films")), filmSimEdit);
    return page;
}

QWidget* PreferencesDialog::buildExportPage() {
    QWidget* page = nullptr;
    QFormLayout* forme = nouvellePage(page, this);
    parallelismeSpin = new QSpinBox(page);
    parallelismeSpin->setObjectName(QStringLiteral("parallelismeSpin"));
    parallelismeSpin->setRange(1, 4);
    forme->addRow(deuxPoints(tr("Exports simultanés")), parallelismeSpin);
    printDirEdit = new QLineEdit(page);
    forme->addRow(deuxPoints(tr("Dossier des PDF")), printDirEdit);
    return page;
}

QWidget* PreferencesDialog::buildMetadonneesPage() {
    QWidget* page = nullptr;
    QFormLayout* forme = nouvellePage(page, this);
    xmpCheck = case_(tr("Écrire les notes, couleurs et mots-clés dans les fichiers XMP"), page, forme);
    identiteNom = new QLineEdit(page);
    identiteNom->setObjectName(QStringLiteral("prefs.identiteNom"));
    forme->addRow(deuxPoints(tr("Photographe")), identiteNom);
    identiteCopyright = new QLineEdit(page);
    identiteCopyright->setObjectName(QStringLiteral("prefs.identiteCopyright"));
    forme->addRow(deuxPoints(tr("Copyright")), identiteCopyright);
    return page;
}

QWidget* PreferencesDialog::buildBibliothequePage() {
    QWidget* page = nullptr;
    QFormLayout* forme = nouvellePage(page, this);
    stackRawJpegCheck = case_(tr("Empiler les paires RAW + JPEG"), page, forme);
    avanceApresNotationCheck = case_(tr("Passer à la photo suivante après une note ou un drapeau"), page, forme);
    badgeFlouCheck = case_(tr("Afficher le badge «%1flou probable%1» en grille").arg(theme::kNbsp), page, forme);
    sensibiliteSpin = new QSpinBox(page);
    sensibiliteSpin->setObjectName(QStringLiteral("prefs.sensibiliteCulling"));
    sensibiliteSpin->setRange(0, 100);
    forme->addRow(deuxPoints(tr("Sensibilité au flou")), sensibiliteSpin);
    vignettesLumineusesCheck = case_(tr("Vignettes plus lumineuses"), page, forme);
    vignettesLumineusesCheck->setObjectName(QStringLiteral("vignettesLumineusesCheck"));
    return page;
}

QWidget* PreferencesDialog::buildApercusPage() {
    QWidget* page = nullptr;
    QFormLayout* forme = nouvellePage(page, this);
    memBudgetSpin = new QSpinBox(page);
    memBudgetSpin->setObjectName(QStringLiteral("memBudgetSpin"));
    memBudgetSpin->setRange(64, 65536);
    memBudgetSpin->setSuffix(QStringLiteral(" Mio"));
    forme->addRow(deuxPoints(tr("Mémoire")), memBudgetSpin);
    diskBudgetSpin = new QSpinBox(page);
    diskBudgetSpin->setObjectName(QStringLiteral("diskBudgetSpin"));
    diskBudgetSpin->setRange(64, 1048576);
    diskBudgetSpin->setSuffix(QStringLiteral(" Mio"));
    forme->addRow(deuxPoints(tr("Disque")), diskBudgetSpin);
    return page;
}

QWidget* PreferencesDialog::buildImportPage() {
    QWidget* page = nullptr;
    QFormLayout* forme = nouvellePage(page, this);
    importModeCombo = combo(page, {{tr("Référencer sur place"), QStringLiteral("reference")},
                                   {tr("Copier"), QStringLiteral("copie")}});
    importModeCombo->setObjectName(QStringLiteral("importModeDefaut"));
    forme->addRow(deuxPoints(tr("Mode")), importModeCombo);
    importDestEdit = new QLineEdit(page);
    forme->addRow(deuxPoints(tr("Destination des copies")), importDestEdit);
    importMotifEdit = new QLineEdit(page);
    forme->addRow(deuxPoints(tr("Motif de renommage")), importMotifEdit);
    correctionsObjectifCheck = case_(tr("Corriger automatiquement à l'import"), page, forme);
    return page;
}

QWidget* PreferencesDialog::buildConfidentialitePage() {
    QWidget* page = nullptr;
    QFormLayout* forme = nouvellePage(page, this);
    auto* note = new QLabel(tr("Les photos, les réglages et les analyses restent sur cette machine."), page);
    note->setWordWrap(true);
    forme->addRow(note);
    return page;
}

QWidget* PreferencesDialog::buildPilotagePage() {
    QWidget* page = nullptr;
    QFormLayout* forme = nouvellePage(page, this);
    pilotageLocal = case_(tr("Autoriser le pilotage local"), page, forme);
    pilotageLocal->setObjectName(QStringLiteral("pilotageLocal"));
    pilotageLectureSeule = case_(tr("Lecture seule"), page, forme);
    pilotageLectureSeule->setObjectName(QStringLiteral("pilotageLectureSeule"));
    return page;
}

QWidget* PreferencesDialog::buildModelesPage() {
    QWidget* page = nullptr;
    QFormLayout* forme = nouvellePage(page, this);
    utiliserFinCheck = case_(tr("Détourage fin (modèle complet)"), page, forme);
    utiliserFinCheck->setObjectName(QStringLiteral("modelesIA.utiliserFin"));
    return page;
}

}  // namespace vantorel
