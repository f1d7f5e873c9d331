/*
 * Builds the preferences dialog, fills its fields from QSettings, and turns Ok, Apply and Cancel
 * into settings writes and change signals. The constructor builds the widgets, takes a snapshot of
 * the stored values, then loads the fields; reject() puts that snapshot back, even after an Apply.
 * apply() and restoreOpeningState() follow the same course: wait for the settings writer, read the
 * former values, write through one store, signal what changed, and hand the store to the writer.
 * The section list, the page stack and the list of ids are filled in the same order, so one row
 * number serves all three.
 */
#include "ui/shell/preferences/preferences_dialog.h"

#include "automation/control_protocol.h"
#include "ai/detoureur.h"
#include "engine/compute/compute_backend.h"
#include "maj/update_manager.h"
#include "ui/library/reglages_culling.h"
#include "ui/library/reglages_mode_auto.h"
#include "ui/library/renfort.h"
#include "ui/shell/preferences/cles_preferences.h"
#include "ui/shell/preferences/ecrivain_reglages.h"
#include "ui/shell/preferences/options_preferences.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/langue.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/develop_canvas.h"
#include "ui/tasks/taches.h"
#include "upkeep/sauvegarde_catalogue.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// The culling settings' key, which restoreOpeningState puts back as plain bytes without parsing
// them.
QString cleCulling() { return cleModeAuto(QStringLiteral("culling"), QStringLiteral("courant")); }

// False on Qt's offscreen platform, which has no real windows; passed on to
// theme::rafraichirApparence.
bool livePlateforme() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

// Default of print/dir. Loading, applying and cancelling must share it, or an untouched field
// would pass for a change.
QString dossierPersonnel() { return QDir::homePath(); }

// The stored value of a key converted to its type, with its default.
QVariant lireTypee(QSettings& r, const QString& cle, preferences::TypeCle type, const QVariant& defaut) {
    // The conversion matters for comparisons: an INI-backed store can return the text "512" where
    // the number 512 was written, and both become 512 here.
    const QVariant v = r.value(cle, defaut);
    switch (type) {
    case preferences::TypeCle::Drapeau: return v.toBool();
    case preferences::TypeCle::Entier: return v.toInt();
    case preferences::TypeCle::Reel: return v.toDouble();
    case preferences::TypeCle::Texte: return v.toString();
    case preferences::TypeCle::Octets: return v.toByteArray();
    }
    // Reached only for a value outside the listed ones. The switch has no default branch, so a
    // compiler can warn when a new TypeCle is not handled.
    return v;
}

}  // namespace

namespace {

// The switch is set before the two caches are emptied, so pictures prepared under the former state
// are not served again and new ones follow the new state.
void poserVignettesLumineuses(bool lumineuses) {
    renfort::etat() = lumineuses;
    renfort::cachePixmaps().clear();
    renfort::cacheImages().clear();
}

}  // namespace

void relireVignettesLumineuses() {
    // The default must stay the one used by the dialog, true, so that a missing key means the same
    // at start-up and in the check box.
    poserVignettesLumineuses(QSettings().value(QString::fromLatin1(renfort::kCle), true).toBool());
}

// ---- construction

PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent) {
    // Kept from the start because choisirMode changes the theme at once; restoreOpeningState needs
    // the name to go back.
    themeOuverture = nomThemeCourant();
    setWindowTitle(tr("Préférences"));
    resize(760, 560);
    // The order counts: buildUi creates the fields that loadFromSettings fills, and the snapshot
    // is taken before the user can change a setting.
    buildUi();
    captureOpeningState();
    loadFromSettings();
    const OptionsPreferences& options = optionsPreferences();
    if (options.demoRaccourcis) {
        struct Demo {
            const char* texte;
            const char* touche;
        };
        static const Demo demos[] = {
            {"Photo suivante", "Right"},
            {"Photo précédente", "Left"},
            {"Ouvrir en Développement", "D"},
            {"Recadrer", "C"},
            {"Corriger (retouche)", "H"},
            {"Basculer avant / après", "\\"},
            {"Afficher la grille de composition", "Ctrl+G"},
            {"Exporter la sélection courante vers le dossier choisi", "Ctrl+Shift+E"},
        };
        QList<QAction*> actions;
        for (const Demo& d : demos) {
            // The actions are children of the dialog and go away with it.
            auto* a = new QAction(tr(d.texte), this);
            const QString touche = QString::fromLatin1(d.touche);
            a->setShortcut(QKeySequence::fromString(touche, QKeySequence::NativeText));
            // Keeps the default key beside the action's shortcut, so it stays known once the
            // shortcut is changed.
            a->setProperty("defautRaccourci", touche);
            actions << a;
        }
        setRaccourcisActions(actions);
    }
    // A section that is given but unknown also ends on the first row, through selectSection.
    if (!options.section.isEmpty())
        selectSection(options.section);
    else
        listeSections->setCurrentRow(0);
}

// Defined here, where taches.h makes the types of the unique_ptr task members complete, as their
// deletion requires.
PreferencesDialog::~PreferencesDialog() = default;

// Turns the theme's global state into the name used as data in themeCombo. gTheme 0 and 2 decide
// alone; for other values gVerre wins over gNuit, so with both gVerre set and gNuit at 1 the
// answer is "verre".
QString PreferencesDialog::nomThemeCourant() {
    using namespace theme::detail;
    if (gTheme == 0) return QStringLiteral("classique");
    if (gTheme == 2) return QStringLiteral("jour");
    if (gVerre) return QStringLiteral("verre");
    return gNuit == 1 ? QStringLiteral("gris") : QStringLiteral("nuit");
}

void PreferencesDialog::buildUi() {
    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(12, 12, 12, 12);
    principal->setSpacing(12);
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(12);
    listeSections = new QListWidget(this);
    listeSections->setMinimumWidth(168);
    listeSections->setMaximumWidth(196);
    listeSections->setToolTip(tr("Choisissez une section. Les réglages restent sur cette machine."));
    pilePages = new QStackedWidget(this);
    rangee->addWidget(listeSections);
    rangee->addWidget(pilePages, 1);

    // The id is the stable name used by selectSection and currentSection; the label is translated
    // and may change with the language.
    struct Section {
        const char* id;
        QString libelle;
        QWidget* page;
    };
    // The general page is built whole, then groups are taken out of it to form other sections;
    // what is left is the general section. The groups are named by translated title, so a title
    // changed here must match the one on the group.
    QWidget* general = buildGeneralPage();
    QWidget* apparence = detacherGroupes(general, {tr("Apparence")});
    QWidget* rendu = detacherGroupes(general, {tr("Rendu"), tr("Simulations de films")});
    QWidget* exportPage = detacherGroupes(general, {tr("Export")});
    QWidget* metadonnees = buildXmpPage();
    QWidget* bibliotheque = buildLibraryPage();
    QWidget* apercus = buildPreviewsPage();
    QWidget* import = buildImportPage();
    QWidget* confidentialite = buildPrivacyPage();
    QWidget* raccourcis = buildShortcutsPage();
    QWidget* pilotage = buildPilotagePage();
    QWidget* modeles = buildModelesIAPage();
    // The identity and printing groups go before their section's final stretch.
    const auto accueillir = [](QWidget* conteneur, QWidget* cible) {
        // The target page must have a QVBoxLayout whose last item is its stretch; the cast does
        // not check it.
        auto* colonne = static_cast<QVBoxLayout*>(cible->layout());
        // Only direct children are taken; a nested group moves along with its parent. findChildren
        // returns a list of its own, so moving groups during the loop does not disturb it.
        for (QGroupBox* g : conteneur->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly)) {
            conteneur->layout()->removeWidget(g);
            // Inserts before the final stretch and keeps the groups' order: with 3 items in the
            // column the first group goes to index 2, the next to index 3. The layout also makes
            // the target page the group's parent.
            colonne->insertWidget(colonne->count() - 1, g);
        }
        // The groups now belong to the target page, so deleting the emptied container does not
        // take them with it.
        delete conteneur;
    };
    // Both target pages must exist by now, and the moves come before the pages are placed in their
    // scroll areas.
    accueillir(buildIdentitePage(), metadonnees);
    accueillir(buildPrintPage(), exportPage);
    const Section sections[] = {
        {"general", tr("Général"), general},
        {"bibliotheque", tr("Bibliothèque"), bibliotheque},
        {"apercus", tr("Aperçus"), apercus},
        {"metadonnees", tr("Métadonnées"), metadonnees},
        {"apparence", tr("Apparence"), apparence},
        {"rendu", tr("Rendu"), rendu},
        {"import", tr("Import"), import},
        {"impression", tr("Export et impression"), exportPage},
        {"confidentialite", tr("Confidentialité"), confidentialite},
        {"raccourcis", tr("Raccourcis"), raccourcis},
        {"pilotage", tr("Pilotage"), pilotage},
        {"modeles-ia", tr("Modèles IA locaux"), modeles},
    };
    // The three additions at the end of this loop must stay together: a row added to one list
    // alone would shift all the sections after it.
    for (const Section& s : sections) {
        auto* defilement = new QScrollArea(this);
        defilement->setWidgetResizable(true);
        defilement->setFrameShape(QFrame::NoFrame);
        defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area takes ownership of the page.
        defilement->setWidget(s.page);
        listeSections->addItem(s.libelle);
        pilePages->addWidget(defilement);
        idsSections << QString::fromLatin1(s.id);
    }
    // The row is used directly as the page index.
    connect(listeSections, &QListWidget::currentRowChanged, pilePages, &QStackedWidget::setCurrentIndex);
    principal->addLayout(rangee, 1);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    for (QAbstractButton* b : boutons->buttons()) b->setMinimumHeight(28);
    QPushButton* ok = boutons->button(QDialogButtonBox::Ok);
    ok->setToolTip(tr("Enregistre les réglages et ferme."));
    connect(ok, &QPushButton::clicked, this, [this] {
        // apply() sends signals whose receivers may close the dialog during the call; accept() is
        // then skipped.
        apply();
        if (isVisible()) accept();
    });
    QPushButton* annuler = boutons->button(QDialogButtonBox::Cancel);
    annuler->setToolTip(tr("Ferme sans conserver les changements (restaure l'état d'ouverture)."));
    // Goes through the overridden reject(), as Escape does, so both ways out restore the opening
    // state.
    connect(annuler, &QPushButton::clicked, this, [this] { reject(); });
    QPushButton* appliquer = boutons->button(QDialogButtonBox::Apply);
    appliquer->setToolTip(tr("Enregistre les réglages sans fermer."));
    connect(appliquer, &QPushButton::clicked, this, [this] { apply(); });
    principal->addWidget(boutons);
}

// ---- sections and theme

void PreferencesDialog::selectSection(const QString& s) {
    // Accepts a row number or an id. "2" selects the third section, "99" falls back to the first,
    // and " XMP " is trimmed and lowered, then renamed "metadonnees", which is row 3.
    bool entier = false;
    const int n = s.toInt(&entier, 10);
    int ligne = 0;
    if (entier) {
        ligne = (n >= 0 && n < listeSections->count()) ? n : 0;
    } else {
        QString id = s.trimmed().toLower();
        // These two names have no section of their own; their settings are found under
        // metadonnees.
        if (id == QLatin1String("identite") || id == QLatin1String("xmp")) id = QStringLiteral("metadonnees");
        // indexOf gives -1 for an unknown id, which max turns into the first row.
        ligne = std::max(0, int(idsSections.indexOf(id)));
    }
    listeSections->setCurrentRow(ligne);
}

QString PreferencesDialog::currentSection() const {
    const int ligne = listeSections->currentRow();
    // Empty when no row is selected.
    return ligne >= 0 && ligne < idsSections.size() ? idsSections.at(ligne) : QString();
}

// Applies an appearance as soon as it is chosen, without waiting for Apply. Cancel goes back to
// the opening one.
void PreferencesDialog::choisirMode(const QString& mode) {
    const int numero = theme::modeDepuisNom(mode);
    using namespace theme::detail;
    // Brings the current state to the numbers modeDepuisNom returns, with the same precedence as
    // nomThemeCourant: for instance gTheme 1, gVerre false and gNuit 1 give 2. The two must change
    // together.
    const int courant = gTheme == 0 ? 3 : gTheme == 2 ? 0 : gVerre ? 4 : gNuit == 1 ? 2 : 1;
    if (numero == courant) return;
    // The mode is recorded first, then the appearance refreshed, then the signal sent, so
    // receivers find the new theme in place.
    theme::enregistrerModeApparence(numero);
    theme::rafraichirApparence(livePlateforme());
    emit apparenceChanged();
}

// ---- catalogue backups

void PreferencesDialog::setSauvegardeCatalogue(SauvegardeCatalogue* service, const QString& chemin) {
    // Drops the connections to the previous service, so that its state changes no longer refresh
    // this dialog. It also prevents a double connection when the same service is given twice.
    if (sauvegarde != nullptr) disconnect(sauvegarde, nullptr, this, nullptr);
    sauvegarde = service;
    // Without a service the path is cleared too, and the refresh below hides the manual backup
    // button.
    cheminCatalogue = service != nullptr ? chemin : QString();
    if (sauvegarde != nullptr)
        connect(sauvegarde, &SauvegardeCatalogue::etatChange, this, [this] { rafraichirEtatSauvegarde(); });
    rafraichirEtatSauvegarde();
}

void PreferencesDialog::rafraichirEtatSauvegarde() {
    // Read through a static function, so the last success and failure are shown even when no
    // service is set.
    const SauvegardeCatalogue::Etat etat = SauvegardeCatalogue::lireEtat();
    backupReussiteLabel->setText(SauvegardeCatalogue::texteDerniereReussite(etat));
    backupEchecLabel->setText(SauvegardeCatalogue::texteDernierEchec(etat));
    const bool echec = etat.echecDate.isValid();
    // The colour is worked out inside the function, from the theme at the moment it runs; only
    // `echec` is fixed at capture. A failure gets the stronger contrast, its absence a dimmed
    // tone.
    theme::reappliquerApparence(backupEchecLabel, [echec] {
        using namespace theme::detail;
        QColor c;
        if (gTheme == 0)
            c = echec ? gJetons.txt : gJetons.txtdim;
        else if (gTheme == 2)
            c = echec ? QColor(28, 28, 28) : QColor(90, 90, 90);
        else
            c = echec ? QColor(255, 255, 255) : QColor(153, 153, 153);
        // QColor::name() leaves out the alpha, so a translucent colour has to be written in rgba
        // form.
        const QString texte = c.alpha() == 255 ? c.name() : theme::rgbaCss(c, c.alphaF());
        return QStringLiteral("color:%1;").arg(texte);
    });
    // `disponible` also guards the pointer: enCours() is called only when a service is set.
    const bool disponible = sauvegarde != nullptr && !cheminCatalogue.isEmpty();
    const bool enCours = disponible && sauvegarde->enCours();
    backupMaintenantBtn->setVisible(disponible);
    // During a backup the button stays visible but disabled, and its text says what is happening.
    backupMaintenantBtn->setEnabled(disponible && !enCours);
    backupMaintenantBtn->setText(enCours ? tr("Sauvegarde en cours…") : tr("Sauvegarder maintenant"));
    backupAttente->setVisible(enCours);
}

void PreferencesDialog::lancerSauvegardeManuelle() {
    if (sauvegarde == nullptr || cheminCatalogue.isEmpty()) return;
    // Refreshes at once when the launch is accepted, so the button does not stay clickable until
    // the next state signal.
    if (sauvegarde->lancer(SauvegardeCatalogue::Manuelle, cheminCatalogue)) rafraichirEtatSauvegarde();
}

// ---- folder choosers

namespace {

// Starts in the field's folder (home when empty); a non-empty answer replaces it.
void choisirDossier(QWidget* parent, QLineEdit* champ, const QString& titre) {
    const QString depart = champ->text().isEmpty() ? QDir::homePath() : champ->text();
    const QString choisi = QFileDialog::getExistingDirectory(parent, titre, depart, QFileDialog::ShowDirsOnly);
    if (!choisi.isEmpty()) champ->setText(choisi);
}

}  // namespace

// The choosers only fill the text field. The setting is written by apply(), so Cancel has nothing
// more to undo here.
void PreferencesDialog::chooseFilmSimDir() {
    choisirDossier(this, filmSimEdit, tr("Dossier de simulations de films (HaldCLUT)"));
}

void PreferencesDialog::chooseImportDestination() {
    choisirDossier(this, importDestEdit, tr("Destination de copie par défaut"));
}

void PreferencesDialog::choosePrintDir() { choisirDossier(this, printDirEdit, tr("Dossier des PDF d'impression")); }

// ---- opening state

void PreferencesDialog::captureOpeningState() {
    QSettings r;
    // No default is passed: a missing key is kept as an invalid QVariant, which later tells
    // restoreOpeningState to remove the key rather than write a value.
    for (const QString& cle : preferences::clesMemorisees()) etatOuverture.insert(cle, r.value(cle));
}

void PreferencesDialog::memoriserCleOuverture(const QString& cle) {
    // The first value recorded wins. A later call, perhaps after an Apply, must not replace the
    // opening value. contains() is used because a recorded value may itself be invalid, for a key
    // that was missing.
    if (etatOuverture.contains(cle)) return;
    etatOuverture.insert(cle, QSettings().value(cle));
}

// ---- loading

void PreferencesDialog::loadFromSettings() {
    // Fills the fields from the stored values. The defaults given here must agree with those in
    // apply() and restoreOpeningState(), or a missing key would be taken for a change.
    QSettings r;
    // findData gives -1 for an unknown language, and the first entry is then shown.
    langueCombo->setCurrentIndex(std::max(0, langueCombo->findData(lireLangueInterface())));
    reopenCheck->setChecked(r.value(QStringLiteral("general/rouvrirDernierCatalogue"), true).toBool());
    correctionsObjectifCheck->setChecked(r.value(QStringLiteral("import/correctionsObjectifAuto"), false).toBool());
    {
        // Signals are blocked so that showing the current theme is not taken for a choice by the
        // user.
        const QSignalBlocker bloque(themeCombo);
        const int i = themeCombo->findData(nomThemeCourant());
        themeCombo->setCurrentIndex(i >= 0 ? i : 1);
    }
    stackRawJpegCheck->setChecked(r.value(QStringLiteral("bibliotheque/empilerRawJpeg"), false).toBool());
    avanceApresNotationCheck->setChecked(r.value(QStringLiteral("derushage/avanceApresNotation"), true).toBool());
    badgeFlouCheck->setChecked(r.value(QStringLiteral("bibliotheque/badgeFlou"), false).toBool());
    vignettesLumineusesCheck->setChecked(r.value(QStringLiteral("bibliotheque/vignettesLumineuses"), true).toBool());
    fondFlouRetoucheCheck->setChecked(fondFlouRetoucheRegle());
    utiliserFinCheck->setChecked(preferences::lireDetourageFinPrefere());
    // The sensitivity has no key of its own: it is one field of the culling settings, stored as
    // JSON.
    sensibiliteSpin->setValue(
        autotri::ReglagesCulling::depuisJson(reglagesCourantsModeAuto(QStringLiteral("culling"))).sensibiliteFlou);
    // A stored budget outside the field's range is corrected by the field. A stored 32 shows as
    // 64, and the next apply() sees 32 != 64, writes 64 and signals it.
    memBudgetSpin->setValue(r.value(QStringLiteral("apercus/budgetMemoireMo"), 512).toInt());
    diskBudgetSpin->setValue(r.value(QStringLiteral("apercus/budgetDisqueMo"), 2048).toInt());
    xmpCheck->setChecked(r.value(QStringLiteral("xmp/ecritureAuto"), false).toBool());
    importDestEdit->setText(r.value(QStringLiteral("import/destinationDefaut")).toString());
    // Anything but "copie" counts as the reference mode.
    importModeCombo->setCurrentIndex(
        r.value(QStringLiteral("import/modeDefaut"), QStringLiteral("reference")).toString() == QLatin1String("copie")
            ? 1
            : 0);
    importMotifEdit->setText(r.value(QStringLiteral("import/motifRenommage")).toString());
    identiteCopyright->setText(r.value(QStringLiteral("import/copyrightDefaut")).toString());
    identiteNom->setText(r.value(QStringLiteral("import/auteurDefaut")).toString());
    printDirEdit->setText(r.value(QStringLiteral("print/dir"), dossierPersonnel()).toString());
    gpuCheck->setChecked(r.value(QStringLiteral("rendu/gpu"), true).toBool());
    exposureImportsSpin->setValue(r.value(QStringLiteral("rendu/expositionImports"), 0.0).toDouble());
    {
        // The entry is found by its data, not its label; an unknown method shows the first entry.
        const int i = demosaicCombo->findData(r.value(QStringLiteral("rendu/dematricage"), QStringLiteral("menon")));
        demosaicCombo->setCurrentIndex(i >= 0 ? i : 0);
    }
    filmSimEdit->setText(r.value(QStringLiteral("filmsim/dossier")).toString());
    {
        // Unknown values fall back to the first entry for the closing backup and to the second for
        // the session interval.
        const int i = backupCombo->findData(SauvegardeCatalogue::cadenceFermeture());
        backupCombo->setCurrentIndex(i >= 0 ? i : 0);
        const int j = backupSessionCombo->findData(SauvegardeCatalogue::sessionHeures());
        backupSessionCombo->setCurrentIndex(j >= 0 ? j : 1);
    }
    updatesCheck->setChecked(UpdateManager::automaticChecksEnabled());
    {
        // The two switches are also summed up in pilotageMode: 0 when control is off, 1 when it is
        // read-only, 2 when it is full. The read-only box can be changed only while control is
        // allowed.
        const bool autorise = controle::pilotageAutorise();
        const bool lecture = controle::lectureSeule();
        const QSignalBlocker bloque(pilotageLocal);
        pilotageLocal->setChecked(autorise);
        pilotageLectureSeule->setChecked(lecture);
        pilotageLectureSeule->setEnabled(autorise);
        pilotageMode->setCurrentIndex(!autorise ? 0 : lecture ? 1 : 2);
    }
    // Brings a stored value into 1 to 4: 0 becomes 1 and 9 becomes 4.
    parallelismeSpin->setValue(std::clamp(r.value(QStringLiteral("export/parallelisme"), 2).toInt(), 1, 4));
    chargerEpreuvage();
    // Shown for information; neither apply() nor the cancel path writes this key.
    const QString dernier = r.value(QStringLiteral("catalog/last")).toString();
    dernierCatalogueLabel->setText(dernier.isEmpty()
                                       ? tr("Dernier catalogue%1: aucun").arg(theme::kNbsp)
                                       : tr("Dernier catalogue%1: %2").arg(theme::kNbsp, QDir::toNativeSeparators(dernier)));
}

// ---- applying

void PreferencesDialog::apply() {
    // Written in memory here; flushed to disk by the writer, off this thread.
    // An earlier flush still running ends first; then the reads that open a
    // settings object of their own: one opened while writes are pending
    // would flush them here.
    preferences::EcrivainReglages::instance().attendreVide();
    // QSettings objects on the same store in one process see each other's writes at once, so these
    // former values must be read before the first setValue below.
    const bool finAvant = preferences::lireDetourageFinPrefere();
    const bool fondFlouAvant = fondFlouRetoucheRegle();
    const bool majAutoAvant = UpdateManager::automaticChecksEnabled();
    const bool lectureAvant = controle::lectureSeule();
    const bool pilotageAvant = controle::pilotageAutorise();
    const int sessionAvant = SauvegardeCatalogue::sessionHeures();
    // The whole record is read so that only the blur sensitivity is replaced and its other fields
    // are written back as they were.
    autotri::ReglagesCulling culling =
        autotri::ReglagesCulling::depuisJson(reglagesCourantsModeAuto(QStringLiteral("culling")));
    const int cibleAvant = epreuvage::cibleRetenue();
    const QStringList ciblesChangees = ciblesEpreuvageChangees();
    // Allocated on the heap because the writer takes it over at the end. `r` refers to the same
    // object and must not be used after that move.
    auto magasin = std::make_unique<QSettings>();
    QSettings& r = *magasin;
    appliquerRaccourcis(r);
    // Language.
    const QString donneeLangue = langueCombo->currentData().toString();
    r.setValue(QStringLiteral("interface/langue"), donneeLangue);
    // Both sides are reduced to "fr" or "en" before comparison. An empty application property
    // counts as French, any other language as English.
    const QString choisie = donneeLangue == QLatin1String("fr") ? QStringLiteral("fr") : QStringLiteral("en");
    QString courante = QStringLiteral("fr");
    if (qApp) {
        const QString p = qApp->property("arlLangueInterface").toString();
        courante = (p.isEmpty() || p == QLatin1String("fr")) ? QStringLiteral("fr") : QStringLiteral("en");
    }
    const bool langueDiffere = choisie != courante;

    // Compares a field with the stored flag, a missing key counting as its default. With
    // general/rouvrirDernierCatalogue missing and the box ticked, true equals true: nothing is
    // written and no signal is sent.
    const auto drapeauChange = [&r](const char* cle, bool defaut, bool valeur) {
        return r.value(QLatin1String(cle), defaut).toBool() != valeur;
    };
    if (drapeauChange("general/rouvrirDernierCatalogue", true, reopenCheck->isChecked())) {
        r.setValue(QStringLiteral("general/rouvrirDernierCatalogue"), reopenCheck->isChecked());
        emit reopenLastCatalogChanged(reopenCheck->isChecked());
    }
    // This key and the next are written without a comparison, since no signal depends on them
    // here.
    r.setValue(QStringLiteral("import/correctionsObjectifAuto"), correctionsObjectifCheck->isChecked());
    r.setValue(QStringLiteral("derushage/avanceApresNotation"), avanceApresNotationCheck->isChecked());
    if (drapeauChange("bibliotheque/empilerRawJpeg", false, stackRawJpegCheck->isChecked())) {
        r.setValue(QStringLiteral("bibliotheque/empilerRawJpeg"), stackRawJpegCheck->isChecked());
        emit stackRawJpegChanged(stackRawJpegCheck->isChecked());
    }
    {
        const int s = int(std::trunc(double(sensibiliteSpin->value())));
        // The badge and its sensitivity share one signal, so a change to either stores both and
        // sends it once.
        if (drapeauChange("bibliotheque/badgeFlou", false, badgeFlouCheck->isChecked()) || s != culling.sensibiliteFlou) {
            r.setValue(QStringLiteral("bibliotheque/badgeFlou"), badgeFlouCheck->isChecked());
            culling.sensibiliteFlou = s;
            ecrireReglagesModeAuto(QStringLiteral("culling"), culling.versJson());
            emit blurBadgePrefsChanged();
        }
    }
    if (drapeauChange("bibliotheque/vignettesLumineuses", true, vignettesLumineusesCheck->isChecked())) {
        r.setValue(QStringLiteral("bibliotheque/vignettesLumineuses"), vignettesLumineusesCheck->isChecked());
        // The shared state and its caches are updated before the signal, so receivers that redraw
        // already get the new pictures.
        poserVignettesLumineuses(r.value(QString::fromLatin1(renfort::kCle), true).toBool());
        emit vignettesLumineusesChanged(vignettesLumineusesCheck->isChecked());
    }
    if (utiliserFinCheck->isChecked() != finAvant) {
        r.setValue(QStringLiteral("ia/detourageBirefnetComplet"), utiliserFinCheck->isChecked());
        // The stored value alone would not reach the running module, so the preference is also
        // given to it directly.
        ai::reglerDetourageFinPrefere(r.value(QStringLiteral("ia/detourageBirefnetComplet"), false).toBool());
    }
    if (fondFlouRetoucheCheck->isChecked() != fondFlouAvant) {
        r.setValue(QStringLiteral("apparence/fondFlouRetouche"), fondFlouRetoucheCheck->isChecked());
        emit fondFlouRetoucheChanged(fondFlouRetoucheCheck->isChecked());
    }
    // Compared with the stored number, so receivers hear only of a budget that really differs.
    if (r.value(QStringLiteral("apercus/budgetMemoireMo"), 512).toInt() != memBudgetSpin->value()) {
        r.setValue(QStringLiteral("apercus/budgetMemoireMo"), memBudgetSpin->value());
        emit previewMemoryBudgetChanged(memBudgetSpin->value());
    }
    if (r.value(QStringLiteral("apercus/budgetDisqueMo"), 2048).toInt() != diskBudgetSpin->value()) {
        r.setValue(QStringLiteral("apercus/budgetDisqueMo"), diskBudgetSpin->value());
        emit previewDiskBudgetChanged(diskBudgetSpin->value());
    }
    if (drapeauChange("xmp/ecritureAuto", false, xmpCheck->isChecked())) {
        r.setValue(QStringLiteral("xmp/ecritureAuto"), xmpCheck->isChecked());
        emit xmpAutoWriteChanged(xmpCheck->isChecked());
    }
    if (drapeauChange("rendu/gpu", true, gpuCheck->isChecked())) {
        r.setValue(QStringLiteral("rendu/gpu"), gpuCheck->isChecked());
        // Takes effect in the engine at once; no signal of the dialog announces it.
        engine::setComputeEnabled(gpuCheck->isChecked());
    }
    r.setValue(QStringLiteral("rendu/expositionImports"), exposureImportsSpin->value());
    {
        const QString d = demosaicCombo->currentData().toString();
        if (r.value(QStringLiteral("rendu/dematricage"), QStringLiteral("menon")).toString() != d)
            r.setValue(QStringLiteral("rendu/dematricage"), d);
    }
    if (updatesCheck->isChecked() != majAutoAvant)
        UpdateManager::setAutomaticChecksEnabled(updatesCheck->isChecked());
    {
        const bool autorise = pilotageLocal->isChecked();
        // With control off, read-only is forced on, whatever the box shows. Allowing control again
        // later therefore starts from read-only until the box is cleared.
        const bool lecture = autorise ? pilotageLectureSeule->isChecked() : true;
        // Stored before the permission, so that control is not allowed while an older read-only
        // value is still in place.
        controle::poserLectureSeule(r, lecture);
        // A server that keeps the switches re-reads both when either changes.
        if (autorise != pilotageAvant) {
            // At most one signal is sent, even when both switches change.
            controle::poserPilotageAutorise(r, autorise);
            emit pilotageLocalChanged(autorise);
        } else if (lecture != lectureAvant) {
            emit pilotageLocalChanged(autorise);
        }
    }
    r.setValue(QStringLiteral("catalogue/sauvegarde"), backupCombo->currentData().toString());
    if (backupSessionCombo->currentData().toInt() != sessionAvant)
        r.setValue(QStringLiteral("catalogue/sauvegardeSessionHeures"), backupSessionCombo->currentData().toInt());
    r.setValue(QStringLiteral("export/parallelisme"), parallelismeSpin->value());
    r.setValue(QStringLiteral("import/modeDefaut"), importModeCombo->currentData().toString());
    {
        bool change = false;
        // Writes a text only when it differs and notes the change, so the four import fields
        // together send one signal, after the last of them is stored.
        const auto texte = [&](const char* cle, const QString& valeur) {
            if (r.value(QLatin1String(cle)).toString() == valeur) return;
            r.setValue(QLatin1String(cle), valeur);
            change = true;
        };
        texte("import/destinationDefaut", importDestEdit->text());
        texte("import/motifRenommage", importMotifEdit->text());
        texte("import/copyrightDefaut", identiteCopyright->text());
        texte("import/auteurDefaut", identiteNom->text());
        if (change) emit importDefaultsChanged();
    }
    // An untouched home folder equals the default, so it is neither stored nor signalled.
    if (r.value(QStringLiteral("print/dir"), dossierPersonnel()).toString() != printDirEdit->text()) {
        r.setValue(QStringLiteral("print/dir"), printDirEdit->text());
        emit printDirChanged(printDirEdit->text());
    }
    if (r.value(QStringLiteral("filmsim/dossier")).toString() != filmSimEdit->text()) {
        r.setValue(QStringLiteral("filmsim/dossier"), filmSimEdit->text());
        emit filmSimDirChanged(filmSimEdit->text());
    }
    // The former target and the list of changed targets were taken before the writes above.
    const bool epreuvageChange = appliquerEpreuvage(r, cibleAvant, ciblesChangees);
    if (epreuvageChange) emit epreuvageChanged();
    // Must follow the last use of `r`: ownership passes to the writer, which flushes the store to
    // disk.
    preferences::EcrivainReglages::instance().differer(std::move(magasin));
    // Sent last, once the store is handed over, and carries "fr" or "en" rather than the combo
    // box's own data.
    if (langueDiffere) emit langueChangee(choisie);
}

// ---- cancelling

void PreferencesDialog::reject() {
    // The settings are put back before the dialog closes, so code that waits for its result finds
    // the opening values.
    restoreOpeningState();
    QDialog::reject();
}

// Puts the snapshot back key by key and signals what really changes, so that receivers undo an
// earlier Apply. Without one, most keys already hold their opening value and are left alone.
void PreferencesDialog::restoreOpeningState() {
    // As in apply: the writer's flush ends, then the reads through settings
    // objects of their own.
    preferences::EcrivainReglages::instance().attendreVide();
    // Read before the loop of restorations below replaces the values they are compared with.
    const bool lectureAvant = controle::lectureSeule();
    const bool majAutoAvant = UpdateManager::automaticChecksEnabled();
    auto magasin = std::make_unique<QSettings>();
    QSettings& r = *magasin;
    // Puts one key back; returns (before, after) read with the default.
    const auto restaurer = [&](const QString& cle, preferences::TypeCle type, const QVariant& defaut) {
        // Before and after are read with the same type and default, so a missing key and a key
        // holding the default compare equal: removing a stored true whose default is true sends no
        // signal.
        const QVariant avant = lireTypee(r, cle, type, defaut);
        // A key absent from the snapshot also gives an invalid value and would be removed. A key
        // restored here must therefore be listed in clesMemorisees or recorded by
        // memoriserCleOuverture.
        const QVariant ouverture = etatOuverture.value(cle);
        // A value already in place is not written again: nothing to flush.
        if (ouverture.isValid()) {
            if (r.value(cle) != ouverture) r.setValue(cle, ouverture);
        } else if (r.contains(cle)) {
            r.remove(cle);
        }
        const QVariant apres = lireTypee(r, cle, type, defaut);
        return std::make_pair(avant, apres);
    };
    using T = preferences::TypeCle;
    // This helper and the next two restore a key and return a pair: whether its value changed,
    // then the value now in force.
    const auto drapeau = [&](const char* cle, bool defaut) {
        const auto [avant, apres] = restaurer(QLatin1String(cle), T::Drapeau, defaut);
        return std::make_pair(avant != apres, apres.toBool());
    };
    const auto entier = [&](const char* cle, int defaut) {
        const auto [avant, apres] = restaurer(QLatin1String(cle), T::Entier, defaut);
        return std::make_pair(avant != apres, apres.toInt());
    };
    const auto texte = [&](const char* cle, const QString& defaut) {
        const auto [avant, apres] = restaurer(QLatin1String(cle), T::Texte, defaut);
        return std::make_pair(avant != apres, apres.toString());
    };

    // The result is ignored here, as in the other bare calls below: the key is put back without a
    // signal.
    texte("interface/langue", QStringLiteral("en"));
    drapeau("derushage/avanceApresNotation", true);
    // Kept until the culling settings are restored too, so that one signal covers both.
    const bool badge = drapeau("bibliotheque/badgeFlou", false).first;
    {
        const auto [avant, apres] = restaurer(cleCulling(), T::Octets, QVariant());
        if (badge || avant != apres) emit blurBadgePrefsChanged();
    }
    if (const auto [c, v] = drapeau("general/rouvrirDernierCatalogue", true); c) emit reopenLastCatalogChanged(v);
    drapeau("import/correctionsObjectifAuto", false);
    if (const auto [c, v] = drapeau("bibliotheque/empilerRawJpeg", false); c) emit stackRawJpegChanged(v);
    if (const auto [c, v] = entier("apercus/budgetMemoireMo", 512); c) emit previewMemoryBudgetChanged(v);
    if (const auto [c, v] = entier("apercus/budgetDisqueMo", 2048); c) emit previewDiskBudgetChanged(v);
    if (const auto [c, v] = drapeau("xmp/ecritureAuto", false); c) emit xmpAutoWriteChanged(v);
    {
        const auto [c, v] = drapeau("controle/pilotageLocal", false);
        // The read-only switch is put back here so that one signal covers both.
        const bool lecture = drapeau("controle/lectureSeule", true).second;
        if (c || lecture != lectureAvant) emit pilotageLocalChanged(v);
    }
    if (const auto [c, v] = drapeau("bibliotheque/vignettesLumineuses", true); c) {
        // As in apply(), the state and its caches come before the signal.
        poserVignettesLumineuses(v);
        emit vignettesLumineusesChanged(v);
    }
    if (const auto [c, v] = drapeau("ia/detourageBirefnetComplet", false); c) ai::reglerDetourageFinPrefere(v);
    bool importChange = texte("import/modeDefaut", QStringLiteral("reference")).first;
    // The call stands on the left of `||` on purpose: on the right, an earlier change would
    // short-circuit it and the key would not be restored.
    importChange = texte("import/destinationDefaut", QString()).first || importChange;
    importChange = texte("import/motifRenommage", QString()).first || importChange;
    importChange = texte("import/copyrightDefaut", QString()).first || importChange;
    importChange = texte("import/auteurDefaut", QString()).first || importChange;
    if (importChange) emit importDefaultsChanged();
    if (const auto [c, v] = texte("print/dir", dossierPersonnel()); c) emit printDirChanged(v);
    if (const auto [c, v] = texte("filmsim/dossier", QString()); c) emit filmSimDirChanged(v);
    if (const auto [c, v] = drapeau("rendu/gpu", true); c) engine::setComputeEnabled(v);
    // The stored mode goes back before the appearance is refreshed below.
    restaurer(QStringLiteral("apparence/mode"), T::Texte, QString());
    // Only "classique" and "jour" have a number of their own; "verre", "gris" and "nuit" all give
    // 1.
    theme::poserTheme(themeOuverture == QLatin1String("classique") ? 0 : themeOuverture == QLatin1String("jour") ? 2 : 1);
    theme::rafraichirApparence(livePlateforme());
    // Sent on each cancel, whether or not the theme had changed.
    emit apparenceChanged();
    if (const auto [c, v] = drapeau("apparence/fondFlouRetouche", false); c) emit fondFlouRetoucheChanged(v);
    restaurer(QStringLiteral("rendu/expositionImports"), T::Reel, 0.0);
    texte("rendu/dematricage", QStringLiteral("menon"));
    texte("catalogue/sauvegarde", QStringLiteral("quotidien"));
    entier("catalogue/sauvegardeSessionHeures", 2);
    entier("export/parallelisme", 2);
    {
        const QString cle = UpdateManager::automaticChecksSettingsKey();
        // Read at the top, before the restorations, and used both as the default and as the value
        // to compare with.
        const bool avant = majAutoAvant;
        restaurer(cle, T::Drapeau, avant);
        const bool apres = r.value(cle, true).toBool();  // as the update manager reads it
        if (apres != avant) {
            UpdateManager::setAutomaticChecksEnabled(apres);
            // The manager's call can store the key, so one that was missing at opening is removed
            // again. If Apply had stored false over a missing key, restoring removes it, `apres`
            // reads true, the manager is told, and the key ends up missing as before.
            if (!etatOuverture.value(cle).isValid()) r.remove(cle);
        }
    }
    // The proofing keys are found by prefix in the snapshot, including those added by
    // memoriserCleOuverture. They have no type or default here, so the raw values are compared.
    bool epreuvage = false;
    for (auto it = etatOuverture.cbegin(); it != etatOuverture.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("epreuvage/"))) continue;
        const QVariant avant = r.value(it.key());
        if (it.value().isValid()) {
            if (avant != it.value()) r.setValue(it.key(), it.value());
        } else if (r.contains(it.key())) {
            r.remove(it.key());
        }
        // Read back after the write or removal; one signal after the loop covers all the proofing
        // keys.
        if (r.value(it.key()) != avant) epreuvage = true;
    }
    if (epreuvage) emit epreuvageChanged();
    // As in apply(), `r` must not be used past this point.
    preferences::EcrivainReglages::instance().differer(std::move(magasin));
}

// ---- accessors

bool PreferencesDialog::reopenLastCatalog() const { return reopenCheck->isChecked(); }
// These accessors work on the fields, not on the settings: a value set here is stored and
// signalled only by apply().
void PreferencesDialog::setReopenLastCatalog(bool v) { reopenCheck->setChecked(v); }
bool PreferencesDialog::stackRawJpeg() const { return stackRawJpegCheck->isChecked(); }
void PreferencesDialog::setStackRawJpeg(bool v) { stackRawJpegCheck->setChecked(v); }
int PreferencesDialog::previewMemoryBudgetMo() const { return memBudgetSpin->value(); }
// The field keeps the value within 64 to 8192 but does not round it to a step: 100 stays 100,
// since rounding follows only an edit by the user.
void PreferencesDialog::setPreviewMemoryBudgetMo(int v) { memBudgetSpin->setValue(v); }
int PreferencesDialog::previewDiskBudgetMo() const { return diskBudgetSpin->value(); }
void PreferencesDialog::setPreviewDiskBudgetMo(int v) { diskBudgetSpin->setValue(v); }
bool PreferencesDialog::xmpAutoWrite() const { return xmpCheck->isChecked(); }
void PreferencesDialog::setXmpAutoWrite(bool v) { xmpCheck->setChecked(v); }
QString PreferencesDialog::importDestination() const { return importDestEdit->text(); }
void PreferencesDialog::setImportDestination(const QString& v) { importDestEdit->setText(v); }
QString PreferencesDialog::importRenamePattern() const { return importMotifEdit->text(); }
void PreferencesDialog::setImportRenamePattern(const QString& v) { importMotifEdit->setText(v); }
QString PreferencesDialog::importCopyright() const { return identiteCopyright->text(); }
void PreferencesDialog::setImportCopyright(const QString& v) { identiteCopyright->setText(v); }
QString PreferencesDialog::importCreator() const { return identiteNom->text(); }
void PreferencesDialog::setImportCreator(const QString& v) { identiteNom->setText(v); }
QString PreferencesDialog::printDir() const { return printDirEdit->text(); }
void PreferencesDialog::setPrintDir(const QString& v) { printDirEdit->setText(v); }
bool PreferencesDialog::gpuEnabled() const { return gpuCheck->isChecked(); }
void PreferencesDialog::setGpuEnabled(bool v) { gpuCheck->setChecked(v); }
double PreferencesDialog::exposureForImports() const { return exposureImportsSpin->value(); }
void PreferencesDialog::setExposureForImports(double v) { exposureImportsSpin->setValue(v); }
bool PreferencesDialog::updatesAutoCheckEnabled() const { return updatesCheck->isChecked(); }
void PreferencesDialog::setUpdatesAutoCheckEnabled(bool v) { updatesCheck->setChecked(v); }
// Returns the entry's data, the same code that is stored, not its translated label.
QString PreferencesDialog::demosaicForNewPhotos() const { return demosaicCombo->currentData().toString(); }
void PreferencesDialog::setDemosaicForNewPhotos(const QString& v) {
    const int i = demosaicCombo->findData(v);
    // An unknown code leaves the current choice as it is, unlike loadFromSettings, which falls
    // back to the first entry.
    if (i >= 0) demosaicCombo->setCurrentIndex(i);
}
bool PreferencesDialog::correctionsObjectifAuto() const { return correctionsObjectifCheck->isChecked(); }
QString PreferencesDialog::filmSimDir() const { return filmSimEdit->text(); }
// The number held by the entry, not its position in the list.
int PreferencesDialog::sauvegardeSessionHeures() const { return backupSessionCombo->currentData().toInt(); }

}  // namespace vantorel

#include "moc_preferences_dialog.cpp"
