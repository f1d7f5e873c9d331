// The import dialog's shell: construction and layout, the option controls
// and their settings, the counter line, the rename example, the author and
// copyright block, acceptance and the request.
#include "ui/import/import_dialog.h"
#include "ui/import/options_import.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/model/develop_json.h"
#include "import/bilan_carte.h"
#include "import/import_logic.h"
#include "metadata/formulation_comptes.h"
#include "platform/volumes_amovibles.h"
#include "presets/libelles_presets.h"
#include "presets/preset_store.h"
#include "ui/import/import_dialog_p.h"
#include "ui/library/views/identite.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"

namespace vantorel {

namespace {

// QT_TRANSLATE_NOOP only marks the text for extraction. It stays in its source form here and is
// translated when buildUi() passes it to tr(), which searches the context vantorel::ImportDialog,
// so the context written here must stay equal to the class's qualified name.
const char* const kAideGrille = QT_TRANSLATE_NOOP(
    "vantorel::ImportDialog",
    "Cliquez n'importe où sur une vignette pour la cocher · Maj+clic pour toute une plage · cliquez-glissez pour "
    "cocher à la suite");

}  // namespace

// The steps depend on each other: the widgets are built first, then the stored defaults fill them,
// then a starting folder may be loaded, and last the card row is filled. Work results reach the
// dialog through queued signals, so the lists they feed are touched only in the dialog's own
// thread and need no lock.
ImportDialog::ImportDialog(QWidget* parent)
    : QDialog(parent),
      annulationApercus(std::make_shared<std::atomic<bool>>(false)),
      annulationScan(std::make_shared<std::atomic<bool>>(false)) {
    // Queued connections copy their arguments into an event by way of the metatype system, so
    // these types are registered before any of the signals that carry them is connected.
    qRegisterMetaType<vantorel::EntreeSource>();
    qRegisterMetaType<vantorel::FichierRefuse>();
    qRegisterMetaType<QList<vantorel::EntreeSource>>();
    qRegisterMetaType<QList<vantorel::FichierRefuse>>();
    setWindowTitle(tr("Importer des photos"));
    tachesScan.limiter(1);
    // The floor of 4 keeps the limit at 2 or more even when idealThreadCount() returns 1. On a
    // machine reporting 8 threads the limit is 6, which leaves two for the interface and the scan.
    tachesApercus.limiter(std::max(QThread::idealThreadCount(), 4) - 2);
    setAcceptDrops(true);
    // A burst of changes ends in one recount: demanderRafraichissement() starts this single-shot
    // timer, and the counter and the rename example are refreshed together when it fires.
    minuterie = new QTimer(this);
    minuterie->setObjectName(QStringLiteral("importMinuterieCompteur"));
    minuterie->setSingleShot(true);
    minuterie->setInterval(200);
    connect(minuterie, &QTimer::timeout, this, [this] {
        updateCounter();
        refreshRenamePreview();
    });
    vignetteAttente = tuileTexteImport(tailleVignette, QString());

    // Everything below reads or fills widgets created here, such as destinationEdit and
    // copieRadio, so this call cannot move further down.
    buildUi();

    minuterieApercus = new QTimer(this);
    minuterieApercus->setObjectName(QStringLiteral("importMinuterieApercus"));
    minuterieApercus->setSingleShot(true);
    // With a zero interval the timer fires once control is back in the event loop. Previews
    // delivered in the same turn therefore pile up in apercusRecus and are handled by one call to
    // poserApercusRecus().
    minuterieApercus->setInterval(0);
    connect(minuterieApercus, &QTimer::timeout, this, &ImportDialog::poserApercusRecus);
    connect(
        this, &ImportDialog::previewReady, this,
        [this](int gen, int row, const QImage& image, const QString& prise, bool nuage) {
            apercusRecus.push_back({gen, row, image, prise, nuage});
            // Starting only an idle timer avoids re-arming it for each preview received while one
            // pass is already due.
            if (!minuterieApercus->isActive()) minuterieApercus->start();
        },
        Qt::QueuedConnection);
    // A scan posts its batches faster than the grid takes them, and Qt
    // delivers every queued call of a turn back to back: they wait in a list
    // laid in slices, so timers and paints keep their turns.
    minuterieLots = new QTimer(this);
    minuterieLots->setObjectName(QStringLiteral("importMinuterieLots"));
    minuterieLots->setSingleShot(true);
    minuterieLots->setInterval(0);
    connect(minuterieLots, &QTimer::timeout, this, &ImportDialog::poserLotsRecus);
    connect(
        this, &ImportDialog::entreesTrouvees, this,
        [this](int gen, const QList<EntreeSource>& entrees, bool choixManuel) {
            // A batch whose number differs from the current generation belongs to a scan that has
            // since been replaced. Dropping it here keeps photos of the former source out of the
            // new grid.
            if (gen != generation || entrees.isEmpty()) return;
            lotsRecus.push_back({gen, entrees, choixManuel, false, false, {}});
            if (!minuterieLots->isActive()) minuterieLots->start();
        },
        Qt::QueuedConnection);
    connect(
        this, &ImportDialog::scanTermine, this,
        [this](int gen, bool sourceLisible, const QString& dossier) {
            if (gen != generation) return;
            // The end of a scan travels in the same list as its batches, marked by the fourth
            // field, instead of being handled at once. It thus waits behind the batches received
            // before it and cannot overtake photos not yet laid in the grid.
            lotsRecus.push_back({gen, {}, false, true, sourceLisible, dossier});
            if (!minuterieLots->isActive()) minuterieLots->start();
        },
        Qt::QueuedConnection);
    connect(this, &ImportDialog::fichiersRefuses, this, &ImportDialog::onFichiersRefuses, Qt::QueuedConnection);
    connect(this, &ImportDialog::depotEstUnDossier, this, &ImportDialog::onDepotEstUnDossier, Qt::QueuedConnection);

    QSettings reglages;
    QString destination = reglages.value(QStringLiteral("import/destinationDefaut")).toString();
    // The destination is chosen in three steps: the configured default, then the last one used if
    // it is still a directory, then the system's pictures folder. The directory test matters for
    // the second step because that folder may have been on a drive that is no longer connected.
    if (destination.isEmpty()) {
        const QString derniere = reglages.value(QStringLiteral("import/derniereDestination")).toString();
        if (!derniere.isEmpty() && QFileInfo(derniere).isDir()) destination = derniere;
    }
    if (destination.isEmpty()) destination = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (destinationEdit->text().isEmpty() && !destination.isEmpty()) destinationEdit->setText(destination);
    // Only the exact value "copie" selects copying. A missing or unknown setting leaves the
    // reference mode that buildUi() has checked.
    copieRadio->setChecked(reglages.value(QStringLiteral("import/modeDefaut"), QStringLiteral("reference")).toString() ==
                           QLatin1String("copie"));
    const QString motif = reglages.value(QStringLiteral("import/motifRenommage")).toString();
    if (!motif.isEmpty() && renommageEdit->text().isEmpty()) renommageEdit->setText(motif);
    const QString copyright = identite::copyrightParDefaut();
    if (!copyright.isEmpty() && copyrightEdit->text().isEmpty()) copyrightEdit->setText(copyright);
    const QString auteur = identite::auteurParDefaut();
    if (!auteur.isEmpty() && auteurEdit->text().isEmpty()) auteurEdit->setText(auteur);
    // The summary normally follows textChanged, which is not emitted when the fields stay empty.
    // This call gives the section its first summary in that case too.
    majResumeIdentite();
    onModeChanged();

    // The folder is loaded after the defaults are in place, so the scan begins with the
    // destination and mode already settled.
    const QString dossierEnv = options_import::dossierDepart();
    if (!dossierEnv.isEmpty()) {
        sourceEdit->setText(dossierEnv);
        loadFolder(dossierEnv);
    }

    VolumesAmovibles* volumes = VolumesAmovibles::partage();
    connect(volumes, &VolumesAmovibles::volumesChanges, this, &ImportDialog::majRangeeCartes);
    connect(volumes, &VolumesAmovibles::volumeRetire, this, &ImportDialog::onVolumeRetire);
    // The signal above reports later changes only, so volumes already connected when the dialog
    // opens need this first pass.
    majRangeeCartes();
}

// Each pool is shut down in the same order: raise its cancellation flag, drop the tasks not yet
// started, then wait for those running. Waiting first would mean sitting through the whole
// backlog, and not waiting at all would let a task outlive the members it may still use.
ImportDialog::~ImportDialog() {
    annulationApercus->store(true);
    tachesApercus.retirerEnAttente();
    tachesApercus.attendre();
    annulationScan->store(true);
    tachesScan.retirerEnAttente();
    tachesScan.attendre();
}

// Widgets are created from top to bottom, and some slots connected on the way read widgets made
// much later. That is why updateCounter() and refreshRenamePreview() test for null pointers, and
// why the mode is applied only at the very end.
void ImportDialog::buildUi() {
    auto* racine = new QVBoxLayout(this);

    // Memory cards.
    carteRangee = new QWidget(this);
    carteRangee->setObjectName(QStringLiteral("importCarteRangee"));
    auto* rangeeCarte = new QHBoxLayout(carteRangee);
    rangeeCarte->setContentsMargins(0, 0, 0, 0);
    rangeeCarte->addWidget(new QLabel(tr("Carte ou appareil\u00a0:"), carteRangee));
    carteCombo = new QComboBox(carteRangee);
    carteCombo->setObjectName(QStringLiteral("importCarteCombo"));
    rangeeCarte->addWidget(carteCombo, 1);
    carteBouton = new QPushButton(tr("Importer depuis..."), carteRangee);
    carteBouton->setObjectName(QStringLiteral("importCarteUtiliser"));
    carteBouton->setToolTip(tr("Charge les photos de la carte et prépare leur copie vers la destination."));
    rangeeCarte->addWidget(carteBouton);
    // The path is read from the combo's item data at the moment of the click, so the button
    // follows both the current choice and any refill of the list.
    connect(carteBouton, &QPushButton::clicked, this,
            [this] { ouvrirSurCarte(carteCombo->currentData(Qt::UserRole).toString()); });
    carteRangee->hide();
    racine->addWidget(carteRangee);
    carteInfo = new QLabel(this);
    carteInfo->setObjectName(QStringLiteral("importCarteInfo"));
    carteInfo->setWordWrap(true);
    carteInfo->hide();
    racine->addWidget(carteInfo);

    verifierCheck = new QCheckBox(tr("Vérifier la copie (SHA-256)"), this);
    verifierCheck->setObjectName(QStringLiteral("importVerifierCopie"));
    verifierCheck->setToolTip(tr("Relit chaque copie et la compare à l'original avant de la renommer."));
    verifierCheck->setChecked(true);
    // Hidden in reference mode, its row stays: the rows below keep their place.
    QSizePolicy placeGardee = verifierCheck->sizePolicy();
    placeGardee.setRetainSizeWhenHidden(true);
    verifierCheck->setSizePolicy(placeGardee);
    racine->addWidget(verifierCheck);

    // Source.
    auto* rangeeSource = new QHBoxLayout;
    rangeeSource->addWidget(new QLabel(tr("Source\u00a0:"), this));
    sourceEdit = new QLineEdit(this);
    sourceEdit->setObjectName(QStringLiteral("importSourceEdit"));
    // The field is display only: the source changes through the buttons, a drop or code. request()
    // still reads its text when dossierSource is empty.
    sourceEdit->setReadOnly(true);
    sourceEdit->setPlaceholderText(
        tr("Choisissez un dossier ou des photos, ou déposez-les ici depuis le gestionnaire de fichiers"));
    rangeeSource->addWidget(sourceEdit, 1);
    auto* parcourir = new QPushButton(tr("Parcourir…"), this);
    parcourir->setToolTip(tr("Charge tout le contenu d'un dossier dans la grille."));
    connect(parcourir, &QPushButton::clicked, this, &ImportDialog::browseSource);
    rangeeSource->addWidget(parcourir);
    auto* choisir = new QPushButton(tr("Choisir des photos…"), this);
    choisir->setObjectName(QStringLiteral("importChoisirPhotos"));
    choisir->setToolTip(
        tr("Choisissez des photos dans le gestionnaire de fichiers, elles s'ajoutent à celles de la grille."));
    connect(choisir, &QPushButton::clicked, this, &ImportDialog::browseFiles);
    rangeeSource->addWidget(choisir);
    racine->addLayout(rangeeSource);

    recursifCheck = new QCheckBox(tr("Inclure les sous-dossiers"), this);
    recursifCheck->setObjectName(QStringLiteral("importRecursifCheck"));
    recursifCheck->setToolTip(tr("Parcourt aussi les dossiers contenus dans le dossier source"));
    connect(recursifCheck, &QCheckBox::toggled, this, &ImportDialog::onRecursifBascule);
    racine->addWidget(recursifCheck);

    // Main row: the grid column and the options column.
    auto* principale = new QHBoxLayout;
    auto* colonneGrille = new QVBoxLayout;
    auto* rangeeTri = new QHBoxLayout;
    auto* tout = new QPushButton(tr("Tout sélectionner"), this);
    connect(tout, &QPushButton::clicked, this, &ImportDialog::selectAll);
    auto* rien = new QPushButton(tr("Tout désélectionner"), this);
    connect(rien, &QPushButton::clicked, this, &ImportDialog::deselectAll);
    rangeeTri->addWidget(tout);
    rangeeTri->addWidget(rien);
    rangeeTri->addStretch(1);
    rangeeTri->addWidget(new QLabel(tr("Trier\u00a0:"), this));
    triCombo = new QComboBox(this);
    triCombo->setObjectName(QStringLiteral("importTriCombo"));
    triCombo->addItems({tr("Nom"), tr("Date (fichier)"), tr("Format de fichier")});
    // Connected after the items are added: the first insertion moves the index from -1 to 0, which
    // would otherwise call onSortChanged() before the grid exists.
    connect(triCombo, &QComboBox::currentIndexChanged, this, &ImportDialog::onSortChanged);
    rangeeTri->addWidget(triCombo);
    colonneGrille->addLayout(rangeeTri);

    grid = new QListWidget(this);
    grid->setObjectName(QStringLiteral("importGrid"));
    colonneGrille->addWidget(grid, 1);
    auto* rangeeCompteur = new QHBoxLayout;
    counterLabel = new QLabel(this);
    counterLabel->setObjectName(QStringLiteral("importCounterLabel"));
    rangeeCompteur->addWidget(counterLabel, 1);
    attente = new AttenteRonde(tr("Parcours du dossier en cours"), this, 14);
    attente->setObjectName(QStringLiteral("importAttenteScan"));
    // The spinner and the stop button below start hidden. updateCounter() shows both while
    // scansEnCours is above zero, so no other code here has to toggle them.
    attente->hide();
    rangeeCompteur->addWidget(attente, 0, Qt::AlignVCenter);
    stopScanButton = new QPushButton(tr("Annuler"), this);
    stopScanButton->setObjectName(QStringLiteral("importStopScanButton"));
    stopScanButton->setProperty("arAnnuler", true);
    stopScanButton->setToolTip(tr("Arrête le parcours du dossier en gardant les photos trouvées."));
    stopScanButton->hide();
    connect(stopScanButton, &QPushButton::clicked, this, &ImportDialog::arreterScan);
    rangeeCompteur->addWidget(stopScanButton);
    colonneGrille->addLayout(rangeeCompteur);
    refusesLabel = new QLabel(this);
    refusesLabel->setObjectName(QStringLiteral("importRefusesLabel"));
    refusesLabel->setWordWrap(true);
    refusesLabel->hide();
    colonneGrille->addWidget(refusesLabel);
    poserAideWidget(grid, tr(kAideGrille));
    poserAideWidget(counterLabel, tr(kAideGrille));
    principale->addLayout(colonneGrille, 1);
    preparerGrille();

    auto* defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("importOptionsScroll"));
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    // With no horizontal bar, a control wider than the column would be cut off with no way to
    // reach it. The fixed width computed by optionsColumnWidth() further down is what prevents
    // this.
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* colonne = new QWidget;
    colonne->setObjectName(QStringLiteral("importOptionsColumn"));
    auto* options = new QVBoxLayout(colonne);

    auto* groupeMode = new QGroupBox(tr("Mode d'import"), colonne);
    auto* mode = new QVBoxLayout(groupeMode);
    // Both radio buttons have groupeMode as parent, which makes Qt treat them as exclusive.
    // Checking one unchecks the other, and setCopyDestination() relies on that.
    referenceRadio = new QRadioButton(tr("Référencer sur place"), groupeMode);
    referenceRadio->setToolTip(tr("Les fichiers restent où ils sont\u00a0; rien n'est copié ni déplacé."));
    referenceRadio->setChecked(true);
    copieRadio = new QRadioButton(tr("Copier vers un dossier de destination"), groupeMode);
    copieRadio->setObjectName(QStringLiteral("importModeCopie"));
    mode->addWidget(referenceRadio);
    mode->addWidget(copieRadio);
    // A change of mode toggles both buttons and so calls onModeChanged() twice. This is harmless
    // because the slot only derives its state from copieRadio.
    connect(referenceRadio, &QRadioButton::toggled, this, &ImportDialog::onModeChanged);
    connect(copieRadio, &QRadioButton::toggled, this, &ImportDialog::onModeChanged);
    options->addWidget(groupeMode);

    destinationGroup = new QGroupBox(tr("Destination"), colonne);
    auto* dest = new QVBoxLayout(destinationGroup);
    auto* rangeeDest = new QHBoxLayout;
    destinationEdit = new QLineEdit(destinationGroup);
    destinationEdit->setObjectName(QStringLiteral("importDestination"));
    destinationEdit->setPlaceholderText(tr("Dossier de destination"));
    connect(destinationEdit, &QLineEdit::textChanged, this, &ImportDialog::updateCounter);
    rangeeDest->addWidget(destinationEdit, 1);
    auto* choisirDest = new QPushButton(tr("Choisir…"), destinationGroup);
    connect(choisirDest, &QPushButton::clicked, this, &ImportDialog::browseDest);
    rangeeDest->addWidget(choisirDest);
    dest->addLayout(rangeeDest);
    organiserCheck = new QCheckBox(tr("Organiser par date de prise de vue (AAAA/MM/JJ)"), destinationGroup);
    organiserCheck->setObjectName(QStringLiteral("importOrganizeCheck"));
    organiserCheck->setChecked(true);
    dest->addWidget(organiserCheck);
    options->addWidget(destinationGroup);

    renommageGroup = new QGroupBox(tr("Renommage à la copie"), colonne);
    auto* renom = new QVBoxLayout(renommageGroup);
    renommageEdit = new QLineEdit(renommageGroup);
    renommageEdit->setObjectName(QStringLiteral("importRenommage"));
    renommageEdit->setPlaceholderText(QStringLiteral("photo-{date}-{seq}"));
    connect(renommageEdit, &QLineEdit::textChanged, this, &ImportDialog::refreshRenamePreview);
    renom->addWidget(renommageEdit);
    auto* jetons = new QLabel(tr("Jetons\u00a0: {orig} {date} {seq}"), renommageGroup);
    jetons->setEnabled(false);
    renom->addWidget(jetons);
    exempleLabel = new QLabel(renommageGroup);
    exempleLabel->setObjectName(QStringLiteral("importExempleRenommage"));
    exempleLabel->setWordWrap(true);
    renom->addWidget(exempleLabel);
    options->addWidget(renommageGroup);

    auto* groupeAppliquer = new QGroupBox(tr("À appliquer à l'import"), colonne);
    auto* formulaire = new QFormLayout(groupeAppliquer);
    formulaire->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formulaire->setRowWrapPolicy(QFormLayout::DontWrapRows);
    formulaire->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    presetCombo = new QComboBox(groupeAppliquer);
    presetCombo->setObjectName(QStringLiteral("importPresetCombo"));
    presetCombo->setToolTip(tr("Réglages de développement appliqués à chaque photo importée."));
    // Entry 0 means no preset and has no counterpart in reglagesPresets. From there on, combo
    // entry i matches reglagesPresets[i - 1], and request() depends on that offset.
    presetCombo->addItem(tr("Aucun preset"));
    {
        const QString dossier =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/presets");
        const presets::PresetStore magasin(QFile::encodeName(dossier).toStdString());
        // Each preset adds one combo entry and one set of parameters in the same turn. Sorting or
        // filtering only one of the two would make request() send the settings of another preset
        // than the one displayed.
        for (const presets::LightroomPreset& p : magasin.loadAll()) {
            // The label is the translated name alone when the preset has no group, otherwise the
            // group's heading, a slash and the name. request() sends this displayed text as the
            // preset's name.
            const QString libelle = libellePresetTraduit(p.group, p.name);
            presetCombo->addItem(p.group.empty() ? libelle
                                                 : libelleGroupePresetTraduit(groupeRangementPreset(p.group, p.name)) +
                                                       QStringLiteral(" / ") + libelle);
            reglagesPresets.push_back(p.params);
        }
    }
    formulaire->addRow(tr("Développement\u00a0:"), presetCombo);
    lightroomCheck = new QCheckBox(tr("Reprendre les réglages Lightroom"), groupeAppliquer);
    lightroomCheck->setObjectName(QStringLiteral("importReprendreLightroom"));
    lightroomCheck->setChecked(true);
    lightroomCheck->setToolTip(
        tr("Les réglages de développement enregistrés par Lightroom (fichier .xmp à côté de la photo, ou dans le "
           "fichier DNG) sont traduits et posés sur la photo. Ils priment sur le preset choisi ci-dessus, qui ne "
           "s'applique alors qu'aux photos sans réglages Lightroom. Une photo déjà au catalogue et jamais retouchée "
           "dans Ardelune les reçoit aussi."));
    formulaire->addRow(lightroomCheck);
    motsClesEdit = new QLineEdit(groupeAppliquer);
    motsClesEdit->setObjectName(QStringLiteral("importMotsCles"));
    motsClesEdit->setPlaceholderText(tr("voyage/espagne, portrait"));
    motsClesEdit->setToolTip(tr("Séparez les mots-clés par des virgules et la hiérarchie par / (voyage/espagne)."));
    formulaire->addRow(tr("Mots-clés\u00a0:"), motsClesEdit);
    options->addWidget(groupeAppliquer);
    options->addStretch(1);
    defilement->setWidget(colonne);
    // Measured once all the groups are in the column, since the computation looks at the children
    // present at that moment. A control added after this line would not count in the width.
    const int largeurOptions = optionsColumnWidth(colonne);
    defilement->setFixedWidth(largeurOptions);
    principale->addWidget(defilement);
    racine->addLayout(principale, 1);

    // Author and copyright.
    const QString auteurDefaut = identite::auteurParDefaut();
    identiteSection = new CollapsibleSection(QStringLiteral("import-identite"), tr("Auteur et copyright"), this,
                                             auteurDefaut.isEmpty());
    identiteSection->setObjectName(QStringLiteral("importIdentite"));
    auto* contenu = new QWidget;
    auto* rangeeIdentite = new QHBoxLayout(contenu);
    rangeeIdentite->setContentsMargins(0, 0, 0, 0);
    rangeeIdentite->setSpacing(8);
    rangeeIdentite->addWidget(new QLabel(tr("Auteur\u00a0:"), contenu));
    auteurEdit = new QLineEdit(contenu);
    auteurEdit->setObjectName(QStringLiteral("importCreatorEdit"));
    // This string belongs to the "Identite" translation context, so it is looked up there
    // explicitly. A plain tr() would search the dialog's own context.
    auteurEdit->setPlaceholderText(auteurDefaut.isEmpty() ? QCoreApplication::translate("Identite", "Votre nom")
                                                          : auteurDefaut);
    auteurEdit->setToolTip(tr("Cet auteur s'ajoute aux photos importées. Le défaut se règle dans Préférences → "
                              "Métadonnées."));
    rangeeIdentite->addWidget(auteurEdit, 1);
    rangeeIdentite->addSpacing(8);
    rangeeIdentite->addWidget(new QLabel(tr("Copyright\u00a0:"), contenu));
    copyrightEdit = new QLineEdit(contenu);
    copyrightEdit->setObjectName(QStringLiteral("importCopyrightEdit"));
    copyrightEdit->setPlaceholderText(identite::indicationCopyright());
    copyrightEdit->setToolTip(tr("Cette mention de droits s'ajoute aux photos importées. Le défaut se règle dans "
                                 "Préférences → Métadonnées."));
    rangeeIdentite->addWidget(copyrightEdit, 1);
    identiteSection->setContent(contenu);
    connect(copyrightEdit, &QLineEdit::textChanged, this, &ImportDialog::majResumeIdentite);
    connect(auteurEdit, &QLineEdit::textChanged, this, [this] {
        const QString auteur = auteurEdit->text().trimmed();
        copyrightEdit->setPlaceholderText(
            auteur.isEmpty() ? identite::indicationCopyright()
                             : QStringLiteral("© %1 %2").arg(QDate::currentDate().year()).arg(auteur));
        majResumeIdentite();
    });
    racine->addWidget(identiteSection);

    auto* rangeeApres = new QHBoxLayout;
    rangeeApres->addWidget(new QLabel(tr("Après l'import\u00a0:"), this));
    apresCombo = new QComboBox(this);
    apresCombo->setObjectName(QStringLiteral("importApres"));
    // The order of these entries is a contract with request(), which tests the index: 0 sets no
    // flag, 1 sets ouvrirAutoApres and 2 sets trierApres. Inserting an entry means changing both
    // places.
    apresCombo->addItems({tr("Afficher les photos"), tr("Ouvrir Auto"), tr("Lancer le tri")});
    rangeeApres->addWidget(apresCombo);
    rangeeApres->addStretch(1);
    racine->addLayout(rangeeApres);

    boutons = new QDialogButtonBox(this);
    // importButton is still null until this line, which is what the guard in updateCounter()
    // detects when a slot fires during construction.
    importButton = boutons->addButton(tr("Importer"), QDialogButtonBox::AcceptRole);
    importButton->setObjectName(QStringLiteral("importValider"));
    QPushButton* annuler = boutons->addButton(tr("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setProperty("arAnnuler", true);
    connect(boutons, &QDialogButtonBox::accepted, this, &ImportDialog::tryAccept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    racine->addWidget(boutons);

    // A cell is the thumbnail plus 24 pixels. The minimum width leaves room for two cells beside
    // the options and the opening width for four. With a thumbnail of 160 and options of 400, a
    // cell is 184, the minimum is 400 + 56 + 368 = 824 and the opening width is 400 + 56 + 736 =
    // 1192, unless the layout asks for more.
    const int cellule = tailleVignette + 24;
    const QSize indication = minimumSizeHint();
    setMinimumSize(std::max(indication.width(), largeurOptions + 56 + 2 * cellule), std::max(indication.height(), 560));
    // minimumWidth() returns the value set just above, so the minimum has to be set before the
    // opening size is computed.
    resize(std::max(minimumWidth(), largeurOptions + 56 + 4 * cellule),
           std::max(colonne->sizeHint().height(), 584) + 176);
    // referenceRadio was checked before its signal was connected, so nothing has applied the mode
    // yet. All the widgets the slot touches exist by now.
    onModeChanged();
}

// Takes the widest button or single-line label at any depth, with a floor of 312, adds 48, and
// compares the result with the column's minimum width plus 24. With a widest control of 290 and a
// minimum of 350, the two candidates are 360 and 374, and 374 is returned.
int ImportDialog::optionsColumnWidth(const QWidget* colonne) {
    int w = 0;
    for (const QAbstractButton* b : colonne->findChildren<QAbstractButton*>()) w = std::max(w, b->sizeHint().width());
    for (const QLabel* l : colonne->findChildren<QLabel*>())
        if (!l->wordWrap()) w = std::max(w, l->sizeHint().width());
    return std::max(colonne->minimumSizeHint().width() + 24, std::max(w, 312) + 48);
}

// Prepares a copy into a given folder with date subfolders switched off, so the request names that
// folder without asking for any sorting below it.
void ImportDialog::setCopyDestination(const QString& dossier) {
    copieRadio->setChecked(true);
    destinationEdit->setText(dossier);
    organiserCheck->setChecked(false);
    // If copying was already chosen, setChecked(true) emits nothing. The explicit call brings the
    // groups and the counter up to date in both cases.
    onModeChanged();
}

// A negative count is stored as zero. The button stays usable while imports run, only its label
// changes, and updateCounter() then picks the tooltip from the stored count.
void ImportDialog::signalerImportsEnCours(int n) {
    importsEnCours = std::max(n, 0);
    importButton->setText(n > 0 ? tr("Ajouter à la file") : tr("Importer"));
    updateCounter();
}

// Applies the mode to everything that depends on it. It reads its state from copieRadio alone, so
// it can be called at any time and any number of times once the widgets exist.
void ImportDialog::onModeChanged() {
    const bool copie = copieRadio->isChecked();
    destinationGroup->setEnabled(copie);
    renommageGroup->setEnabled(copie);
    verifierCheck->setVisible(copie);
    updateCounter();
    refreshRenamePreview();
}

void ImportDialog::browseDest() {
    const QString actuelle = destinationEdit->text();
    // An empty result means the chooser was cancelled, and the current destination is then kept.
    // An accepted folder goes through setText(), whose signal refreshes the counter and the import
    // button.
    const QString choix = QFileDialog::getExistingDirectory(this, tr("Dossier de destination"),
                                                            actuelle.isEmpty() ? QDir::homePath() : actuelle,
                                                            QFileDialog::ShowDirsOnly);
    if (!choix.isEmpty()) destinationEdit->setText(choix);
}

// A timer already running is not restarted. Calls arriving without a pause therefore still give a
// refresh about every 200 ms, whereas restarting it each time would postpone the refresh until
// they stopped.
void ImportDialog::demanderRafraichissement() {
    if (!minuterie->isActive()) minuterie->start();
}

// Recounts everything from the items rather than adjusting running totals, so no change of check
// state can leave the figures out of step. It also decides whether the import button can be used,
// which is why changes to the mode, the destination or the number of imports end here.
void ImportDialog::updateCounter() {
    if (counterLabel == nullptr || importButton == nullptr) return;
    int coches = 0;
    qint64 octets = 0;
    for (const MediaItem* it : items)
        if (it->checkState() == Qt::Checked) {
            ++coches;
            octets += it->data(roles_import::kTaille).toLongLong();
        }
    QString texte = tr("%1 %2 sur %3")
                        .arg(coches)
                        .arg(accorderAdjectif(coches, tr("sélectionnée")))
                        .arg(items.size());
    // The volume is left out when the total is zero, for instance when nothing is checked or no
    // size is recorded on the checked items.
    if (octets > 0) texte += QStringLiteral(" · ") + import_logic::formaterVolume(octets, QLocale());
    if (nbSurLeNuage > 0)
        texte += tr(" · %1 non %2 sur cet ordinateur (aperçu impossible, import plus lent)")
                     .arg(nbSurLeNuage)
                     .arg(accorderAdjectif(nbSurLeNuage, tr("téléchargée")));
    if (scansEnCours > 0) texte += tr(" · analyse du dossier en cours…");
    counterLabel->setText(texte);
    stopScanButton->setVisible(scansEnCours > 0);
    attente->setVisible(scansEnCours > 0);
    // The card matters only when the source is one: an empty racineCarte passes whatever
    // carteRetiree holds.
    const bool carteOk = racineCarte.isEmpty() || !carteRetiree;
    const bool destOk = !copieRadio->isChecked() || !destinationEdit->text().trimmed().isEmpty();
    // These three conditions are tested again in tryAccept(), so a change to one of them has to be
    // made in both places.
    importButton->setEnabled(coches > 0 && carteOk && destOk);
    // The missing destination comes first because it explains why the button is disabled. The
    // message about a running import only describes what will happen, and the last branch clears a
    // tooltip left by an earlier state.
    if (coches > 0 && !destOk)
        importButton->setToolTip(
            tr("Choisissez d'abord un dossier de destination («\u00a0" "Choisir…\u00a0», à droite)."));
    else if (importsEnCours >= 1)
        importButton->setToolTip(tr("Un import est en cours, celui-ci démarrera à sa suite."));
    else
        importButton->setToolTip(QString());
}

// Shows the effect of the pattern on one checked photo, using the same import_logic helpers for
// the date and the name. Each case without an example replaces the text, so no outdated example
// remains.
void ImportDialog::refreshRenamePreview() {
    if (exempleLabel == nullptr) return;
    if (!copieRadio->isChecked()) {
        exempleLabel->setText(tr("Renommage indisponible en mode référencé."));
        return;
    }
    // Picks the checked photo whose name is lowest, whatever the grid's current order. The
    // comparison is QString's own and case-sensitive, so "B.jpg" comes before "a.jpg".
    const MediaItem* premier = nullptr;
    for (const MediaItem* it : items)
        if (it->checkState() == Qt::Checked &&
            (premier == nullptr ||
             it->data(roles_import::kNom).toString() < premier->data(roles_import::kNom).toString()))
            premier = it;
    if (premier == nullptr) {
        exempleLabel->setText(tr("Aucune photo sélectionnée."));
        return;
    }
    const QString chemin = premier->data(roles_import::kChemin).toString();
    const QFileInfo info(chemin);
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(premier->data(roles_import::kDate).toLongLong());
    const QString compacte = import_logic::compactDate(premier->data(roles_import::kPrise).toString(), date);
    // completeBaseName() stops at the last dot and suffix() starts after it: "a.b.NEF" gives "a.b"
    // for the pattern, and ".NEF" is put back afterwards with its case unchanged.
    QString nouveau = import_logic::applyPattern(renommageEdit->text(), info.completeBaseName(), compacte, 1, 3);
    if (!info.suffix().isEmpty()) nouveau += QLatin1Char('.') + info.suffix();
    // Both names go through one arg() call, which substitutes them in a single pass. With two
    // chained calls, a file name containing "%2" would be altered by the second one.
    exempleLabel->setText(tr("Exemple\u00a0: %1 → %2").arg(info.fileName(), nouveau));
}

void ImportDialog::majResumeIdentite() {
    const QString auteur = auteurEdit->text().trimmed();
    const QString copyright = copyrightEdit->text().trimmed();
    QStringList parts;
    if (!auteur.isEmpty()) parts << auteur;
    if (!copyright.isEmpty()) parts << copyright;
    identiteSection->setSummary(parts.isEmpty() ? tr("Non renseignés") : parts.join(QStringLiteral(" · ")));
}

void ImportDialog::memoriserIdentite() {
    const QString auteur = auteurEdit->text().trimmed();
    if (auteur.isEmpty() || !identite::auteurParDefaut().isEmpty()) return;
    identite::memoriserParDefaut(auteur, copyrightEdit->text().trimmed());
    identiteSection->setExpanded(false);
}

int ImportDialog::photosCocheesSurLeNuage() const {
    int n = 0;
    for (const MediaItem* it : items)
        if (it->checkState() == Qt::Checked && it->data(roles_import::kNuage).toBool()) ++n;
    return n;
}

// An item on which the role was never set yields an invalid QVariant, which reads as false, so it
// counts as unknown. tryAccept() passes this number separately, so that photos not yet examined
// are not taken for local ones.
int ImportDialog::photosCocheesEtatNuageInconnu() const {
    int n = 0;
    for (const MediaItem* it : items)
        if (it->checkState() == Qt::Checked && !it->data(roles_import::kEtatNuageConnu).toBool()) ++n;
    return n;
}

// Checks the conditions again instead of trusting the button, whose state may lag behind the grid
// by the delay of the refresh timer. The dialog closes only through accept(), and every other exit
// leaves it open with the selection untouched.
void ImportDialog::tryAccept() {
    if (!racineCarte.isEmpty() && carteRetiree) return;
    int coches = 0;
    for (const MediaItem* it : items) coches += it->checkState() == Qt::Checked ? 1 : 0;
    if (coches == 0) {
        QMessageBox::information(this, tr("Import"), tr("Sélectionnez au moins une photo à importer."),
                                 QMessageBox::Ok);
        return;
    }
    const bool copie = copieRadio->isChecked();
    if (copie && destinationEdit->text().trimmed().isEmpty()) return;
    // The settings and the identity are written before the cloud warning is shown, so they are
    // kept even if the user then goes back to the dialog.
    if (copie) QSettings().setValue(QStringLiteral("import/derniereDestination"), destinationEdit->text().trimmed());
    // The mode chosen (a card imposes copying) opens the next dialog.
    if (racineCarte.isEmpty())
        QSettings().setValue(QStringLiteral("import/modeDefaut"), copie ? QStringLiteral("copie") : QStringLiteral("reference"));
    memoriserIdentite();
    const QString avertissement = import_logic::avertissementRapatriement(photosCocheesSurLeNuage(), coches,
                                                                          photosCocheesEtatNuageInconnu());
    if (avertissement.isEmpty()) {
        accept();
        return;
    }
    QMessageBox boite(QMessageBox::Warning, tr("Import"), avertissement, QMessageBox::NoButton, this);
    QPushButton* quandMeme = boite.addButton(tr("Importer quand même"), QMessageBox::AcceptRole);
    QPushButton* annuler = boite.addButton(tr("Annuler"), QMessageBox::RejectRole);
    annuler->setProperty("arAnnuler", true);
    boite.setDefaultButton(quandMeme);
    boite.exec();
    // Only the button itself counts as consent. Closing the box in any other way leaves the import
    // dialog open.
    if (boite.clickedButton() == quandMeme) accept();
}

// Takes a snapshot of the widgets without changing the dialog. The check states are read directly
// from the items, so a refresh still waiting on the timer does not affect the list of files.
ImportRequest ImportDialog::request() const {
    ImportRequest r;
    for (const MediaItem* it : items)
        if (it->checkState() == Qt::Checked) r.files << it->data(roles_import::kChemin).toString();
    r.sourceFolder = dossierSource.isEmpty() ? sourceEdit->text() : dossierSource;
    r.mode = copieRadio->isChecked() ? 1 : 0;
    // A card always means copying, even if the reference button is checked, because files left on
    // it would be lost to the catalogue once it is removed.
    if (!racineCarte.isEmpty()) r.mode = 1;
    r.destination = destinationEdit->text().trimmed();
    r.organizeByDate = organiserCheck->isChecked();
    r.renamePattern = renommageEdit->text().trimmed();
    r.recursive = recursifCheck->isChecked();
    const int i = presetCombo->currentIndex();
    // Index -1, when nothing is selected, and index 0 both mean no preset. Entry 3 leads to
    // reglagesPresets[2], and the upper bound keeps the access below within the vector.
    r.presetChoisi = i >= 1 && i <= int(reglagesPresets.size());
    if (r.presetChoisi) {
        r.presetName = presetCombo->currentText();
        r.presetParamsJson = QString::fromStdString(engine::toJson(reglagesPresets[std::size_t(i - 1)]));
    }
    // SkipEmptyParts drops only parts with no character at all, so the trimmed text is tested
    // again. "voyage/espagne, , portrait" gives two keywords, and the slash stays in the first to
    // carry the hierarchy.
    for (const QString& part : motsClesEdit->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString mot = part.trimmed();
        if (!mot.isEmpty()) r.keywords << mot;
    }
    r.copyright = copyrightEdit->text().trimmed();
    r.creator = auteurEdit->text().trimmed();
    r.depuisCarte = !racineCarte.isEmpty();
    // The card's root is filled in only together with depuisCarte, so the two fields always agree.
    if (r.depuisCarte) r.racineCarte = racineCarte;
    // With the reference button checked, the field keeps the default that ImportRequest gives it,
    // rather than the state of a check box the user cannot see.
    if (copieRadio->isChecked()) r.verifierCopie = verifierCheck->isChecked();
    // The indexes follow the order in which buildUi() fills apresCombo. At most one of the two
    // flags is true, and neither is for the first entry, which just shows the photos.
    r.trierApres = apresCombo->currentIndex() == 2;
    r.ouvrirAutoApres = apresCombo->currentIndex() == 1;
    r.reprendreLightroom = lightroomCheck->isChecked();
    return r;
}

}  // namespace vantorel

#include "moc_import_dialog.cpp"
