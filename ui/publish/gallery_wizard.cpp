/*
 * Builds the gallery publishing dialog and runs its settings, client lists, presets, server
 * profiles and connection test. The data of the current destination entry is shared state: empty
 * for a local folder, a prefixed path for a cloud drive, otherwise a profile id. localOnly,
 * driveBaseDir and currentProfile decode it, and updateEnabled derives the state of the dependent
 * fields from it. applyingPreset_ tells a preset's own changes from the user's. The connection
 * test works on copies in a thread and returns through the event queue to showTestOutcome, where
 * testGeneration_ decides whether its text still applies.
 */
#include "ui/publish/gallery_wizard.h"
#include "ui/publish/options_publier.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

#include "metadata/formulation_comptes.h"
#include "platform/trousseau.h"
#include "publish/gallery_site.h"
#include "publish/transport.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/tasks/fil_nomme.h"
#include "ui/shell/widgets/formulation.h"

namespace vantorel {

namespace {

// Marks destination data that holds a folder. Ids made by newId are hexadecimal digits, so they
// cannot start with it.
const QString kDrive = QStringLiteral("drive:");

// Also false for a path that does not exist or names a file, so callers can try candidate paths
// directly.
bool dossierInscriptible(const QString& chemin) {
    const QFileInfo i(chemin);
    return i.isDir() && i.isWritable();
}

// (label, folder) of each cloud-drive folder of the home folder.
QList<QPair<QString, QString>> dossiersNuage() {
    // Account folders come first, sorted by name, then the older single folder. The list is empty
    // when none of them can be written to.
    QList<QPair<QString, QString>> out;
    const QDir maison = QDir::home();
    const QDir stockage(maison.filePath(QStringLiteral("Library/CloudStorage")));
    if (stockage.exists()) {
        const QFileInfoList comptes = stockage.entryInfoList({QStringLiteral("GoogleDrive-*")},
                                                            QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& c : comptes) {
            const QDir d(c.absoluteFilePath());
            QString chemin;
            // Each account gives at most one entry: the French folder name is tried before the
            // English one, and an account with neither writable is left out.
            if (dossierInscriptible(d.filePath(QStringLiteral("Mon Drive"))))
                chemin = d.absoluteFilePath(QStringLiteral("Mon Drive"));
            else if (dossierInscriptible(d.filePath(QStringLiteral("My Drive"))))
                chemin = d.absoluteFilePath(QStringLiteral("My Drive"));
            // The 12 characters cut off are "GoogleDrive-": a folder "GoogleDrive-studio" gets the
            // label "studio".
            if (!chemin.isEmpty())
                out.append({c.fileName().mid(12), chemin});
        }
    }
    const QString legacy = maison.absoluteFilePath(QStringLiteral("Google Drive"));
    if (dossierInscriptible(legacy))
        out.append({GalleryWizard::tr("Google Drive"), legacy});
    return out;
}

}  // namespace

GalleryWizard::GalleryWizard(int photoCount, QWidget* parent, Catalog* catalog, long long publishedSetId)
    : QDialog(parent), catalog_(catalog), publishedSetId_(publishedSetId) {
    // Demo mode needs all three: no catalogue, no published set and the start option.
    demo_ = catalog == nullptr && publishedSetId < 0 && optionsPublier().ensembleDemo;
    // The order matters. loadSettings writes into the widgets that buildUi creates, and
    // reloadProfiles fills the destinations with their signal blocked, so updateEnabled has to
    // follow to bring the fields in line.
    buildUi(photoCount);
    loadSettings();
    reloadProfiles(QString());
    updateEnabled();
    applyMode();
    if (publishedSetMode()) refreshState();
}

GalleryWizard::~GalleryWizard() = default;

// Sets the starting values before connecting most of the signals at the end, so building the form
// does not run the handlers while later widgets are still null.
void GalleryWizard::buildUi(int photoCount) {
    setMinimumWidth(680);
    auto* racine = new QVBoxLayout(this);
    auto* defilement = new QScrollArea(this);
    // The page follows the width of the scroll area, so the form scrolls vertically only.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(defilement);
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Adds a heading as a full-width row. It captures local variables by reference, so it must not
    // be kept beyond this method.
    auto section = [&](const QString& texte) {
        auto* t = new QLabel(texte, page);
        QFont f = t->font();
        f.setWeight(QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        // The point size is -1 for a font set in pixels, and setPointSizeF needs a positive value.
        // A 13 pt font becomes 11 pt; one of 3 pt or less keeps its size.
        if (f.pointSizeF() > 3)
            f.setPointSizeF(f.pointSizeF() - 2);
        t->setFont(f);
        t->setContentsMargins(0, 14, 0, 2);
        form->addRow(t);
    };
    auto nomme = [](QWidget* w, const char* nom) {
        w->setObjectName(QLatin1String(nom));
        return w;
    };

    form->addRow(tr("Contenu\u00a0:"), new QLabel(tr("%1 de la sélection").arg(compteEtNom(photoCount, tr("photo"))), page));

    section(tr("Preset"));
    preset_ = new QComboBox(page);
    nomme(preset_, "galeriePreset");
    // The negative data means "no preset", which applyPresetToUi and markCustomPreset test for.
    // This entry must stay first, because markCustomPreset returns to it by index 0.
    preset_->addItem(tr("Personnalisé"), -1);
    preset_->addItem(tr("Épreuves protégées"), gallery::ProtectedProofs);
    preset_->addItem(tr("Livraison"), gallery::Delivery);
    preset_->setToolTip(
        tr("«\u00a0Épreuves protégées\u00a0» ajoute un filigrane et coupe le téléchargement. «\u00a0Livraison\u00a0» propose les originaux."));
    form->addRow(tr("Preset\u00a0:"), preset_);

    section(tr("Apparence"));
    title_ = new QLineEdit(page);
    nomme(title_, "galerieTitre");
    title_->setPlaceholderText(tr("Mariage de Léa et Hugo"));
    form->addRow(tr("Titre\u00a0:"), title_);
    subtitle_ = new QLineEdit(page);
    nomme(subtitle_, "galerieSousTitre");
    subtitle_->setPlaceholderText(tr("Juin 2026, aperçu de la journée"));
    form->addRow(tr("Sous-titre\u00a0:"), subtitle_);
    studio_ = new QLineEdit(page);
    nomme(studio_, "galerieStudio");
    form->addRow(tr("Nom du studio\u00a0:"), studio_);
    email_ = new QLineEdit(page);
    nomme(email_, "galerieEmail");
    email_->setPlaceholderText(tr("contact@studio.fr"));
    email_->setToolTip(
        tr("Cette adresse reçoit la sélection du client. Sans adresse, il peut seulement copier sa liste."));
    form->addRow(tr("E-mail de réception\u00a0:"), email_);
    captions_ = new QCheckBox(tr("Afficher les légendes (IPTC)"), page);
    nomme(captions_, "galerieLegendes");
    form->addRow(QString(), captions_);
    badge_ = new QCheckBox(tr("Pied de page «\u00a0" "Créé avec %1\u00a0»").arg(QStringLiteral("Ardelune Studio")), page);
    nomme(badge_, "galerieBadge");
    badge_->setChecked(true);
    form->addRow(QString(), badge_);
    largeEdge_ = new QComboBox(page);
    nomme(largeEdge_, "galerieTaille");
    // The size in pixels is the entry's data, and it is what gets saved and looked up. Index 1
    // below is 2048, the same fallback loadSettings uses.
    for (int px : {1600, 2048, 2560, 3200})
        largeEdge_->addItem(tr("%1 px (bord long)").arg(px), px);
    largeEdge_->setCurrentIndex(1);
    form->addRow(tr("Taille d'affichage\u00a0:"), largeEdge_);
    download_ = new QComboBox(page);
    nomme(download_, "galerieTelechargement");
    // The data becomes downloadMode in the gallery configuration. updateEnabled relies on 0
    // meaning no download.
    download_->addItem(tr("Désactivé"), 0);
    download_->addItem(tr("Taille web"), 1);
    download_->addItem(tr("Pleine résolution"), 2);
    download_->setToolTip(
        tr("Ajoute un bouton de téléchargement à chaque photo. «\u00a0Pleine résolution\u00a0» alourdit la galerie."));
    form->addRow(tr("Téléchargement\u00a0:"), download_);
    zip_ = new QCheckBox(tr("Bouton «\u00a0Tout télécharger\u00a0» (archive zip)"), page);
    nomme(zip_, "galerieZip");
    form->addRow(QString(), zip_);

    section(tr("Filigrane"));
    watermark_ = new QCheckBox(tr("Filigraner les images de la galerie"), page);
    nomme(watermark_, "galerieFiligrane");
    watermark_->setToolTip(tr("Le filigrane s'affiche sur les images et les vignettes de la galerie."));
    form->addRow(QString(), watermark_);
    wmText_ = new QLineEdit(page);
    nomme(wmText_, "galerieFiligraneTexte");
    wmText_->setPlaceholderText(tr("© Studio Lumière"));
    form->addRow(tr("Texte\u00a0:"), wmText_);
    wmPosition_ = new QComboBox(page);
    nomme(wmPosition_, "galerieFiligranePosition");
    // Nine places row by row, so the stored number is row × 3 + column, both from 0. The starting
    // value 8 is row 2, column 2: bottom right. Reordering the texts would change what saved
    // numbers mean.
    const QStringList positions{tr("En haut à gauche"), tr("En haut au centre"), tr("En haut à droite"),
                                tr("À gauche"),         tr("Au centre"),         tr("À droite"),
                                tr("En bas à gauche"),  tr("En bas au centre"),  tr("En bas à droite")};
    for (int i = 0; i < positions.size(); ++i)
        wmPosition_->addItem(positions.at(i), i);
    wmPosition_->setCurrentIndex(8);
    form->addRow(tr("Position\u00a0:"), wmPosition_);
    wmOpacity_ = new QSpinBox(page);
    nomme(wmOpacity_, "galerieFiligraneOpacite");
    wmOpacity_->setRange(0, 100);
    wmOpacity_->setValue(45);
    wmOpacity_->setSuffix(suffixePourcentage());
    form->addRow(tr("Opacité\u00a0:"), wmOpacity_);
    wmSize_ = new QSpinBox(page);
    nomme(wmSize_, "galerieFiligraneTaille");
    wmSize_->setRange(0, 100);
    wmSize_->setValue(28);
    wmSize_->setToolTip(tr("Règle la taille du filigrane en proportion de la largeur de l'image."));
    form->addRow(tr("Taille\u00a0:"), wmSize_);

    section(tr("Sélection du client"));
    // Kept as a member because the label has to be hidden together with the list; hiding the list
    // alone would leave it standing.
    listsLabel_ = new QLabel(tr("Listes\u00a0:"), page);
    lists_ = new QListWidget(page);
    nomme(lists_, "galerieListes");
    lists_->setMaximumHeight(96);
    poserAideWidget(lists_, tr("Le client répartit ses choix entre ces listes. Chaque quota sert de repère sans bloquer."));
    form->addRow(listsLabel_, lists_);
    auto* boutonsListes = new QHBoxLayout;
    auto* listAdd = new QPushButton(tr("Ajouter une liste…"), page);
    listEdit_ = new QPushButton(tr("Modifier…"), page);
    listRemove_ = new QPushButton(tr("Supprimer"), page);
    nomme(listAdd, "galerieListeAjouter");
    nomme(listEdit_, "galerieListeModifier");
    nomme(listRemove_, "galerieListeSupprimer");
    for (QPushButton* b : {listAdd, listEdit_, listRemove_}) {
        // In a dialog an auto-default button takes over the Enter key when it has the focus.
        // Turning that off leaves Enter to the create button.
        b->setAutoDefault(false);
        boutonsListes->addWidget(b);
    }
    boutonsListes->addStretch();
    form->addRow(QString(), boutonsListes);
    listsHint_ = new QLabel(page);
    nomme(listsHint_, "galerieListesAide");
    listsHint_->setWordWrap(true);
    // Disabled for the dimmed text colour; a label takes no input anyway.
    listsHint_->setEnabled(false);
    form->addRow(QString(), listsHint_);
    connect(listAdd, &QPushButton::clicked, this, [this] { editSelectionList(true); });
    connect(listEdit_, &QPushButton::clicked, this, [this] { editSelectionList(false); });
    connect(lists_, &QListWidget::itemDoubleClicked, this, [this] { editSelectionList(false); });
    connect(listRemove_, &QPushButton::clicked, this, &GalleryWizard::removeSelectionList);
    // refreshSelectionLists uses the label, both buttons and the hint, so this connection comes
    // after they all exist.
    connect(lists_, &QListWidget::currentRowChanged, this, &GalleryWizard::refreshSelectionLists);
    comments_ = new QCheckBox(tr("Commentaire par photo, joint à la sélection"), page);
    nomme(comments_, "galerieCommentaires");
    comments_->setChecked(true);
    form->addRow(QString(), comments_);
    reject_ = new QCheckBox(tr("Le client peut écarter des photos (choix privé, jamais transmis)"), page);
    nomme(reject_, "galerieEcarter");
    reject_->setChecked(true);
    reject_->setToolTip(tr("Les photos écartées restent sur l'appareil du client et ne vous sont pas envoyées."));
    form->addRow(QString(), reject_);

    section(tr("Accès"));
    password_ = new QCheckBox(tr("Protéger par mot de passe"), page);
    nomme(password_, "galerieMotDePasse");
    form->addRow(QString(), password_);
    const QString aideAcces = tr("Protection Apache (.htaccess)\u00a0: fonctionne sur les hébergements mutualisés type "
                                 "cPanel. Nécessite le «\u00a0" "chemin absolu serveur\u00a0» du profil de destination.");
    accessUser_ = new QLineEdit(QStringLiteral("client"), page);
    nomme(accessUser_, "galerieAccesUtilisateur");
    poserAideWidget(accessUser_, aideAcces);
    form->addRow(tr("Utilisateur\u00a0:"), accessUser_);
    accessPassword_ = new QLineEdit(page);
    nomme(accessPassword_, "galerieAccesMotDePasse");
    accessPassword_->setEchoMode(QLineEdit::Password);
    poserAideWidget(accessPassword_, aideAcces);
    form->addRow(tr("Mot de passe\u00a0:"), accessPassword_);

    section(tr("Destination"));
    destination_ = new QComboBox(page);
    // Left empty here; reloadProfiles fills it, and does so again after each profile change.
    destination_->setObjectName(QStringLiteral("galerieDestination"));
    form->addRow(tr("Publier vers\u00a0:"), destination_);

    auto* boutons = new QHBoxLayout;
    newProfile_ = new QPushButton(tr("Nouveau profil…"), page);
    editProfileButton_ = new QPushButton(tr("Modifier…"), page);
    removeProfileButton_ = new QPushButton(tr("Supprimer"), page);
    testButton_ = new QPushButton(tr("Tester la connexion"), page);
    newProfile_->setObjectName(QStringLiteral("galerieNouveauProfil"));
    editProfileButton_->setObjectName(QStringLiteral("galerieModifierProfil"));
    removeProfileButton_->setObjectName(QStringLiteral("galerieSupprimerProfil"));
    testButton_->setObjectName(QStringLiteral("galerieTesterConnexion"));
    for (QPushButton* b : {newProfile_, editProfileButton_, removeProfileButton_, testButton_}) {
        b->setAutoDefault(false);
        boutons->addWidget(b);
    }
    boutons->addStretch();
    form->addRow(QString(), boutons);

    // One row for the whole test display. While a test runs it shows the spinner, a text and the
    // close button; afterwards the text alone, which takes the spare width.
    auto* etat = new QWidget(page);
    auto* ligne = new QHBoxLayout(etat);
    ligne->setContentsMargins(0, 0, 0, 0);
    testWaiting_ = new AttenteRonde(tr("Test de la connexion en cours"), etat, 14);
    testWaiting_->setObjectName(QStringLiteral("galerieTestAttente"));
    testWaiting_->setToolTip(tr("Cette étape ne peut pas être interrompue."));
    testWaiting_->hide();
    testResult_ = new QLabel(etat);
    testResult_->setObjectName(QStringLiteral("galerieTestResultat"));
    testResult_->setWordWrap(true);
    testClose_ = new QPushButton(tr("Fermer"), etat);
    testClose_->setObjectName(QStringLiteral("galerieTestFermer"));
    testClose_->setToolTip(tr("Masque cet état. Le test se termine seul et donne son résultat."));
    testClose_->setAutoDefault(false);
    testClose_->hide();
    ligne->addWidget(testWaiting_, 0, Qt::AlignVCenter);
    ligne->addWidget(testResult_, 1);
    ligne->addWidget(testClose_, 0, Qt::AlignVCenter);
    form->addRow(QString(), etat);

    // The label is a member because updateEnabled shows and hides it along with its field.
    serverPathLabel_ = new QLabel(tr("Chemin serveur\u00a0:"), page);
    serverPath_ = new QLineEdit(page);
    nomme(serverPath_, "galerieCheminServeur");
    serverPath_->setPlaceholderText(QStringLiteral("/home/utilisateur/public_html/galeries"));
    serverPath_->setToolTip(
        tr("Indiquez le chemin absolu du dossier sur le serveur, utile seulement pour le mot de passe."));
    form->addRow(serverPathLabel_, serverPath_);
    auto* rangLocal = new QHBoxLayout;
    localDir_ = new QLineEdit(page);
    nomme(localDir_, "galerieDossierLocal");
    localDirChoose_ = new QPushButton(tr("Choisir…"), page);
    localDirChoose_->setAutoDefault(false);
    rangLocal->addWidget(localDir_, 1);
    rangLocal->addWidget(localDirChoose_);
    form->addRow(tr("Dossier local\u00a0:"), rangLocal);

    defilement->setWidget(page);
    // Measured once all rows are in the page. With 1000 px available, a page of 1200 px gives
    // min(840, 1208) = 840 and scrolls, while one of 600 px gives 608. Without a screen the height
    // is fixed.
    const QScreen* ecran = QGuiApplication::primaryScreen();
    defilement->setMinimumHeight(ecran ? std::min(int(ecran->availableGeometry().height() * 0.84),
                                                  page->sizeHint().height() + 8)
                                       : 760);
    buildStatePanel();
    // Placed outside the scroll area, so it stays in view while the form scrolls.
    racine->addWidget(statePanel_);
    racine->addWidget(defilement, 1);

    buttons_ = new QDialogButtonBox(this);
    QPushButton* creer = buttons_->addButton(tr("Créer la galerie"), QDialogButtonBox::AcceptRole);
    creer->setObjectName(QStringLiteral("galerieCreer"));
    creer->setDefault(true);
    QPushButton* annuler = buttons_->addButton(tr("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("galerieAnnuler"));
    annuler->setAutoDefault(false);
    connect(buttons_, &QDialogButtonBox::accepted, this, &GalleryWizard::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &GalleryWizard::reject);
    racine->addWidget(buttons_);

    connect(preset_, &QComboBox::currentIndexChanged, this, &GalleryWizard::applyPresetToUi);
    // updateEnabled may untick the zip box, whose own signal also reaches markCustomPreset. Both
    // calls have no effect on the preset while one is being applied.
    connect(download_, &QComboBox::currentIndexChanged, this, [this] {
        updateEnabled();
        markCustomPreset();
    });
    connect(password_, &QCheckBox::toggled, this, [this] {
        updateEnabled();
        markCustomPreset();
    });
    connect(watermark_, &QCheckBox::toggled, this, [this] {
        markCustomPreset();
        updateEnabled();
    });
    // The settings a preset can write lead back to "Personnalisé" when changed by hand. The
    // watermark text is not connected, as applyPresetToUi does not touch it.
    connect(zip_, &QCheckBox::toggled, this, &GalleryWizard::markCustomPreset);
    connect(largeEdge_, &QComboBox::currentIndexChanged, this, &GalleryWizard::markCustomPreset);
    connect(wmPosition_, &QComboBox::currentIndexChanged, this, &GalleryWizard::markCustomPreset);
    connect(wmOpacity_, &QSpinBox::valueChanged, this, &GalleryWizard::markCustomPreset);
    connect(wmSize_, &QSpinBox::valueChanged, this, &GalleryWizard::markCustomPreset);
    connect(localDirChoose_, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, tr("Dossier local des galeries"), localDir_->text());
        // Cancelling the folder dialog returns an empty text, and the field then keeps its value.
        if (!d.isEmpty())
            localDir_->setText(d);
    });

    connect(destination_, &QComboBox::currentIndexChanged, this, [this] {
        // A test still running belongs to the former destination. Raising the number makes
        // showTestOutcome drop its text instead of showing it beside the new choice.
        ++testGeneration_;
        testWaiting_->hide();
        testClose_->hide();
        testResult_->clear();
        testResult_->setToolTip(QString());
        updateEnabled();
    });
    connect(newProfile_, &QPushButton::clicked, this, [this] { editProfile(true); });
    connect(editProfileButton_, &QPushButton::clicked, this, [this] { editProfile(false); });
    connect(removeProfileButton_, &QPushButton::clicked, this, &GalleryWizard::removeProfile);
    connect(testButton_, &QPushButton::clicked, this, &GalleryWizard::testProfile);
    // Hides the test's display; its outcome still shows when it arrives.
    connect(testClose_, &QPushButton::clicked, this, [this] {
        testWaiting_->hide();
        testClose_->hide();
        testResult_->clear();
        testResult_->setToolTip(QString());
    });
}

namespace {

// A value that no entry holds leaves the choice as it is: a stored edge of 1800 keeps the 2048
// chosen when the form was built.
void choisirDonnee(QComboBox* c, int donnee) {
    const int i = c->findData(donnee);
    if (i >= 0)
        c->setCurrentIndex(i);
}

}  // namespace

// Only composes the path; the folder is not created here.
QString GalleryWizard::defaultGalleriesDir() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .filePath(QStringLiteral("Ardelune Galeries"));
}

// Brings back what saveSettings keeps. The title, subtitle, preset, download mode, lists and
// access fields are not stored and start from their built values. The handlers connected by
// buildUi run during these changes, but the preset is still "Personnalisé", so markCustomPreset
// returns at once.
void GalleryWizard::loadSettings() {
    QSettings s;
    studio_->setText(s.value(QStringLiteral("gallery/studio")).toString());
    email_->setText(s.value(QStringLiteral("gallery/email")).toString());
    localDir_->setText(s.value(QStringLiteral("gallery/localDir"), defaultGalleriesDir()).toString());
    choisirDonnee(largeEdge_, s.value(QStringLiteral("gallery/largeEdge"), 2048).toInt());
    badge_->setChecked(s.value(QStringLiteral("gallery/badge"), true).toBool());
    wmText_->setText(s.value(QStringLiteral("gallery/wmText")).toString());
    // The spin box limits the value to its range, so a stored 150 becomes 100.
    wmOpacity_->setValue(s.value(QStringLiteral("gallery/wmOpacity"), 45).toInt());
    wmSize_->setValue(s.value(QStringLiteral("gallery/wmSize"), 28).toInt());
    choisirDonnee(wmPosition_, s.value(QStringLiteral("gallery/wmPosition"), 8).toInt());
    comments_->setChecked(s.value(QStringLiteral("gallery/comments"), true).toBool());
    reject_->setChecked(s.value(QStringLiteral("gallery/reject"), true).toBool());
    // No list is loaded. This call sets the first state: list hidden, hint shown, edit and delete
    // disabled.
    refreshSelectionLists();
}

// Changes nothing until the small dialog is accepted with a name. The name and quota live in the
// item's data, which selectionListsFromUi reads; the item's text is for display.
void GalleryWizard::editSelectionList(bool isNew) {
    QListWidgetItem* item = isNew ? nullptr : lists_->currentItem();
    if (!isNew && !item)
        return;
    QDialog d(this);
    d.setWindowTitle(isNew ? tr("Nouvelle liste") : tr("Modifier la liste"));
    auto* racine = new QVBoxLayout(&d);
    auto* form = new QFormLayout;
    racine->addLayout(form);
    auto* nom = new QLineEdit(item ? item->data(Qt::UserRole).toString() : QString(), &d);
    nom->setObjectName(QStringLiteral("listeNom"));
    nom->setPlaceholderText(tr("Album"));
    form->addRow(tr("Nom\u00a0:"), nom);
    auto* quota = new QSpinBox(&d);
    quota->setObjectName(QStringLiteral("listeQuota"));
    quota->setRange(0, 9999);
    // The special text replaces the lowest value, so 0 reads as "no quota".
    quota->setSpecialValueText(tr("sans quota"));
    quota->setValue(item ? item->data(Qt::UserRole + 1).toInt() : 0);
    form->addRow(tr("Quota\u00a0:"), quota);
    auto* boite = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    racine->addWidget(boite);
    connect(boite, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(boite, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted)
        return;
    // A name made of spaces becomes empty and is refused before any row is added or altered.
    const QString n = nom->text().trimmed();
    if (n.isEmpty()) {
        QMessageBox::warning(this, tr("Liste"), tr("Une liste sans nom ne peut pas être proposée au client."));
        return;
    }
    // A new row is created only now, so cancelling leaves no blank one behind. The list widget
    // owns it from addItem on.
    if (!item) {
        item = new QListWidgetItem;
        lists_->addItem(item);
    }
    item->setData(Qt::UserRole, n);
    item->setData(Qt::UserRole + 1, quota->value());
    // "Album" with a quota of 0 shows as "Album, sans quota"; any other quota shows its photo
    // count after the name.
    item->setText(quota->value() == 0 ? tr("%1, sans quota").arg(n)
                                      : tr("%1, %2").arg(n, compteEtNom(quota->value(), tr("photo"))));
    lists_->setCurrentItem(item);
    // Editing the row that is already current emits no row change, hence the direct call.
    refreshSelectionLists();
}

void GalleryWizard::removeSelectionList() {
    // Deleting an item takes it out of its list, and deleting null does nothing when no row is
    // current. The refresh must come after, so that it counts the rows without this one.
    delete lists_->currentItem();
    refreshSelectionLists();
}

// The hint stands in for the list when there are no rows. Editing and deleting work on the current
// row, so they are disabled without one.
void GalleryWizard::refreshSelectionLists() {
    const bool aucune = lists_->count() == 0;
    lists_->setVisible(!aucune);
    listsLabel_->setVisible(!aucune);
    listEdit_->setEnabled(lists_->currentItem() != nullptr);
    listRemove_->setEnabled(lists_->currentItem() != nullptr);
    listsHint_->setText(tr("Aucune liste\u00a0: le client fait une sélection unique, sans quota."));
    listsHint_->setVisible(aucune);
}

// Follows the order of the rows. A quota of 0 is passed on unchanged, and a row without a name is
// skipped.
QList<gallery::SelectionList> GalleryWizard::selectionListsFromUi() const {
    QList<gallery::SelectionList> out;
    for (int i = 0; i < lists_->count(); ++i) {
        const QListWidgetItem* it = lists_->item(i);
        gallery::SelectionList l;
        l.name = it->data(Qt::UserRole).toString();
        l.quota = it->data(Qt::UserRole + 1).toInt();
        if (!l.name.isEmpty())
            out.append(l);
    }
    return out;
}

// Combo boxes are saved by their data and not by their index: 2048 stays 2048 even if a size is
// inserted before it.
void GalleryWizard::saveSettings() const {
    QSettings s;
    s.setValue(QStringLiteral("gallery/studio"), studio_->text());
    s.setValue(QStringLiteral("gallery/email"), email_->text());
    s.setValue(QStringLiteral("gallery/localDir"), localDir_->text());
    s.setValue(QStringLiteral("gallery/largeEdge"), largeEdge_->currentData().toInt());
    s.setValue(QStringLiteral("gallery/badge"), badge_->isChecked());
    s.setValue(QStringLiteral("gallery/lastProfile"), destination_->currentData().toString());
    s.setValue(QStringLiteral("gallery/wmText"), wmText_->text());
    s.setValue(QStringLiteral("gallery/wmOpacity"), wmOpacity_->value());
    s.setValue(QStringLiteral("gallery/wmSize"), wmSize_->value());
    s.setValue(QStringLiteral("gallery/wmPosition"), wmPosition_->currentData().toInt());
    s.setValue(QStringLiteral("gallery/comments"), comments_->isChecked());
    s.setValue(QStringLiteral("gallery/reject"), reject_->isChecked());
}

// Chosen by the user, a preset starts from the current values: they go into a configuration,
// applyPreset alters it, and the result returns to the widgets. A value that the preset leaves
// alone thus comes back as it was. "Personnalisé" changes nothing.
void GalleryWizard::applyPresetToUi(int index) {
    if (applyingPreset_)
        return;
    const int preset = preset_->itemData(index).toInt();
    if (preset < 0)
        return;
    gallery::GalleryConfig c;
    c.downloadMode = download_->currentData().toInt();
    c.zipAll = zip_->isChecked();
    c.watermarkEnabled = watermark_->isChecked();
    c.watermarkOpacity = wmOpacity_->value();
    c.watermarkPosition = wmPosition_->currentData().toInt();
    c.watermarkSize = wmSize_->value();
    c.passwordEnabled = password_->isChecked();
    gallery::applyPreset(preset, &c);
    // Without this flag the first widget changed below would call markCustomPreset and drop the
    // preset just chosen.
    applyingPreset_ = true;
    // Set before the zip box, because updateEnabled, which the other boxes' signals call, unticks
    // zip as long as the download mode is 0.
    choisirDonnee(download_, c.downloadMode);
    zip_->setChecked(c.zipAll);
    watermark_->setChecked(c.watermarkEnabled);
    wmOpacity_->setValue(c.watermarkOpacity);
    choisirDonnee(wmPosition_, c.watermarkPosition);
    wmSize_->setValue(c.watermarkSize);
    password_->setChecked(c.passwordEnabled);
    choisirDonnee(largeEdge_, gallery::presetLargeEdge(preset));
    applyingPreset_ = false;
    // Run once more on the complete values. It has the last word over the preset: on a cloud
    // drive, for instance, the password box ends unticked.
    updateEnabled();
}

// Called when the user changes a setting that belongs to a preset. The guard ignores changes made
// by the preset itself and the case where none is chosen.
void GalleryWizard::markCustomPreset() {
    if (applyingPreset_ || preset_->currentData().toInt() < 0)
        return;
    // Keeps the return to index 0 from calling applyPresetToUi.
    const QSignalBlocker garde(preset_);
    preset_->setCurrentIndex(0);
}

// True for the plain local folder and for a cloud drive, which is also a folder on this machine.
// An empty combo box has empty data and counts as local.
bool GalleryWizard::localOnly() const {
    const QString d = destination_->currentData().toString();
    return d.isEmpty() || d.startsWith(kDrive);
}

// Cuts the prefix off: "drive:/a/b" gives "/a/b". Empty for the other kinds of destination, which
// callers use as the test for a drive.
QString GalleryWizard::driveBaseDir() const {
    const QString d = destination_->currentData().toString();
    return d.startsWith(kDrive) ? d.mid(kDrive.size()) : QString();
}

// Recomputes the dependent widgets from the current values, so it can be called again at any time
// after buildUi. Unticking the password box re-enters it through the box's signal; that ends
// there, since setting the same value again emits nothing.
void GalleryWizard::updateEnabled() {
    const QString drive = driveBaseDir();
    if (!drive.isEmpty()) {
        password_->setChecked(false);
        password_->setEnabled(false);
        password_->setToolTip(
            tr("Le mot de passe exige un serveur web. Sur Google Drive, réglez le partage depuis Drive."));
        // The folder is derived from the drive and both ways of editing it are locked below. A
        // drive at "/a/My Drive" gives "/a/My Drive/Galeries Ardelune".
        localDir_->setText(drive + QStringLiteral("/Galeries Ardelune"));
    } else {
        password_->setEnabled(true);
        password_->setToolTip(QString());
    }
    localDir_->setEnabled(drive.isEmpty());
    localDirChoose_->setEnabled(drive.isEmpty());
    accessUser_->setEnabled(password_->isChecked());
    accessPassword_->setEnabled(password_->isChecked());
    // The field is needed when a password is wanted but no profile supplies the server path. A
    // drive has already lost its password tick above, so it does not show the field.
    const bool chemin = password_->isChecked() && localOnly();
    serverPathLabel_->setVisible(chemin);
    serverPath_->setVisible(chemin);
    // Without downloads there can be no archive button. Choosing a download mode again enables the
    // box but does not tick it back.
    if (download_->currentData().toInt() == 0)
        zip_->setChecked(false);
    zip_->setEnabled(download_->currentData().toInt() != 0);
    // The element type is spelled out because pointers to different widget classes would not let
    // it be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{wmText_, wmPosition_, wmOpacity_, wmSize_})
        w->setEnabled(watermark_->isChecked());
    const bool serveur = !localOnly();
    editProfileButton_->setEnabled(serveur);
    removeProfileButton_->setEnabled(serveur);
    // Stays off during a test, so two tests from this dialog do not overlap, whichever change of
    // the form calls this method.
    testButton_->setEnabled(serveur && !testRunning_);
}

// Rereads the settings and rebuilds the destinations: local folder, cloud drives, then profiles.
// An empty selectId falls back on the last saved choice. Callers must run updateEnabled
// afterwards, because the signal that would do it is blocked.
void GalleryWizard::reloadProfiles(const QString& selectId) {
    profiles_ = gallery_profiles::load();
    const QString choisi =
        selectId.isEmpty() ? QSettings().value(QStringLiteral("gallery/lastProfile")).toString() : selectId;
    // clear and the additions change the current index several times. Blocked until the method
    // returns, they do not run the destination handler on a half-filled list.
    const QSignalBlocker garde(destination_);
    destination_->clear();
    destination_->addItem(tr("Dossier local seulement (dépôt manuel)"), QString());
    for (const auto& [label, chemin] : dossiersNuage())
        destination_->addItem(tr("Google Drive, %1").arg(label), kDrive + chemin);
    // 0 is the local folder, the choice when no profile matches, as after the chosen one was
    // deleted.
    int courant = 0;
    for (const PublishProfile& p : profiles_) {
        destination_->addItem(
            tr("%1 (%2)").arg(p.name, p.protocol == 1 ? QStringLiteral("SFTP") : QStringLiteral("FTPS")), p.id);
        // The entry was just added, so its index is count - 1. With the local folder, one drive
        // and two profiles, the second profile is at 3.
        if (courant == 0 && !choisi.isEmpty() && p.id == choisi)
            courant = destination_->count() - 1;
    }
    destination_->setCurrentIndex(courant);
}

// Returns a copy, so editing it does not alter profiles_. For a folder or drive the result has an
// empty id, which the callers test before going on.
PublishProfile GalleryWizard::currentProfile() const {
    const QString id = destination_->currentData().toString();
    for (const PublishProfile& p : profiles_)
        if (!id.isEmpty() && p.id == id)
            return p;
    return PublishProfile();
}

// Edits a copy of the profile, or a new one whose id is drawn at once and forgotten on cancel. An
// existing id stays the same, so the password stored under it is still found.
void GalleryWizard::editProfile(bool create) {
    PublishProfile p;
    if (create) {
        p.id = gallery_profiles::newId();
    } else {
        p = currentProfile();
        if (p.id.isEmpty())
            return;
    }

    QDialog editeur(this);
    editeur.setObjectName(QStringLiteral("editeurProfil"));
    editeur.setWindowTitle(create ? tr("Nouveau profil de publication") : tr("Modifier le profil"));
    editeur.setMinimumWidth(520);
    auto* racine = new QVBoxLayout(&editeur);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    racine->addLayout(form);
    auto ligne = [&](const char* nom, const QString& valeur) {
        auto* e = new QLineEdit(valeur, &editeur);
        e->setObjectName(QLatin1String(nom));
        return e;
    };
    QLineEdit* nom = ligne("profilNom", p.name);
    nom->setPlaceholderText(tr("Hébergeur, galerie.exemple.fr"));
    form->addRow(tr("Nom du profil\u00a0:"), nom);
    auto* protocole = new QComboBox(&editeur);
    protocole->setObjectName(QStringLiteral("profilProtocole"));
    protocole->addItem(tr("FTPS (mutualisé cPanel, recommandé)"), 0);
    protocole->addItem(tr("SFTP (SSH)"), 1);
    if (!publish::sftpSupported())
        protocole->setItemData(1, tr("SFTP indisponible dans le libcurl embarqué"), Qt::ToolTipRole);
    // Any number other than 1 is shown as FTPS, in line with the label in reloadProfiles and the
    // target in testProfile.
    protocole->setCurrentIndex(p.protocol == 1 ? 1 : 0);
    form->addRow(tr("Protocole\u00a0:"), protocole);
    QLineEdit* serveur = ligne("profilServeur", p.host);
    serveur->setPlaceholderText(tr("ftp.exemple.fr"));
    form->addRow(tr("Serveur\u00a0:"), serveur);
    auto* port = new QSpinBox(&editeur);
    port->setObjectName(QStringLiteral("profilPort"));
    port->setRange(0, 65535);
    // Shown in place of 0, the lowest value, which is what gets stored for an automatic port.
    port->setSpecialValueText(tr("Automatique"));
    port->setValue(p.port);
    form->addRow(tr("Port\u00a0:"), port);
    QLineEdit* utilisateur = ligne("profilUtilisateur", p.user);
    form->addRow(tr("Utilisateur\u00a0:"), utilisateur);
    // Starts empty even when a password is stored. Leaving it so keeps the stored one, as the
    // placeholder says.
    QLineEdit* motDePasse = ligne("profilMotDePasse", QString());
    motDePasse->setEchoMode(QLineEdit::Password);
    motDePasse->setPlaceholderText(tr("Inchangé si vide"));
    form->addRow(tr("Mot de passe\u00a0:"), motDePasse);
    auto* memoriser = new QCheckBox(tr("Mémoriser dans le trousseau"), &editeur);
    memoriser->setObjectName(QStringLiteral("profilMemoriser"));
    memoriser->setChecked(p.rememberPassword);
    form->addRow(QString(), memoriser);
    auto* rangCle = new QHBoxLayout;
    QLineEdit* cle = ligne("profilCle", p.keyFile);
    cle->setPlaceholderText(tr("SFTP seulement, vide = mot de passe"));
    auto* choisir = new QPushButton(tr("Choisir…"), &editeur);
    choisir->setAutoDefault(false);
    rangCle->addWidget(cle, 1);
    rangCle->addWidget(choisir);
    form->addRow(tr("Clé privée\u00a0:"), rangCle);
    QLineEdit* dossier = ligne("profilDossier", p.remoteDir);
    dossier->setPlaceholderText(QStringLiteral("public_html/galeries"));
    dossier->setToolTip(tr("Chaque galerie crée son sous-dossier ici. Le chemin part de la racine du compte."));
    form->addRow(tr("Dossier distant\u00a0:"), dossier);
    QLineEdit* chemin = ligne("profilChemin", p.serverAbsPath);
    chemin->setPlaceholderText(QStringLiteral("/home/utilisateur/public_html/galeries"));
    chemin->setToolTip(
        tr("Indiquez le chemin absolu du dossier distant, requis seulement pour protéger par mot de passe."));
    form->addRow(tr("Chemin absolu serveur\u00a0:"), chemin);
    QLineEdit* url = ligne("profilUrl", p.publicBaseUrl);
    url->setPlaceholderText(QStringLiteral("https://galerie.exemple.fr/galeries"));
    url->setToolTip(tr("Cette adresse publique du dossier distant sert à composer le lien du client."));
    form->addRow(tr("URL publique\u00a0:"), url);
    auto* boite = new QDialogButtonBox(&editeur);
    boite->addButton(tr("Enregistrer"), QDialogButtonBox::AcceptRole);
    boite->addButton(tr("Annuler"), QDialogButtonBox::RejectRole);
    racine->addWidget(boite);
    connect(boite, &QDialogButtonBox::accepted, &editeur, &QDialog::accept);
    connect(boite, &QDialogButtonBox::rejected, &editeur, &QDialog::reject);
    connect(choisir, &QPushButton::clicked, &editeur, [&editeur, cle] {
        const QString f = QFileDialog::getOpenFileName(&editeur, tr("Clé privée SSH"),
                                                       QDir::home().filePath(QStringLiteral(".ssh")));
        // An empty path means the file dialog was cancelled, and the key field stays as it was.
        if (!f.isEmpty())
            cle->setText(f);
    });

    if (editeur.exec() != QDialog::Accepted)
        return;
    // The fields are children of the dialog, which lives until this method returns, so they can
    // still be read after exec.
    p.name = nom->text().trimmed();
    p.host = serveur->text().trimmed();
    p.user = utilisateur->text().trimmed();
    p.keyFile = cle->text().trimmed();
    p.remoteDir = dossier->text().trimmed();
    p.serverAbsPath = chemin->text().trimmed();
    p.publicBaseUrl = url->text().trimmed();
    p.protocol = protocole->currentData().toInt();
    p.port = port->value();
    p.rememberPassword = memoriser->isChecked();
    // Taken without trimming, unlike the other fields, since spaces can be part of a password.
    const QString secret = motDePasse->text();
    motDePasse->clear();

    // Stops before the keyring and the settings are touched, so an incomplete profile changes
    // nothing.
    if (p.name.isEmpty() || p.host.isEmpty() || p.user.isEmpty()) {
        QMessageBox::warning(this, tr("Profil incomplet"), tr("Nom, serveur et utilisateur sont requis."));
        return;
    }

    const QString service = gallery_profiles::keychainService();
    // Three cases: a typed password to be remembered is saved; an empty field with the box ticked
    // leaves the stored one; an unticked box removes the entry, even if a password was typed. If
    // saving fails, a message shows the error and the profile itself is still stored.
    if (!secret.isEmpty() && p.rememberPassword) {
        QString erreur;
        if (!keychain::save(service, p.id, secret, &erreur))
            QMessageBox::warning(this, tr("Trousseau"), erreur);
    } else if (!p.rememberPassword) {
        keychain::remove(service, p.id);
    }

    bool trouve = false;
    // An edited profile is replaced in place and keeps its rank in the destinations; a new one
    // goes to the end.
    for (PublishProfile& q : profiles_) {
        if (q.id == p.id) {
            q = p;
            trouve = true;
        }
    }
    if (!trouve)
        profiles_.append(p);
    gallery_profiles::save(profiles_);
    // Passing the id selects the profile just saved instead of the last choice in the settings.
    reloadProfiles(p.id);
    updateEnabled();
}

void GalleryWizard::removeProfile() {
    // A copy, because the same profile is taken out of profiles_ below while its id is still in
    // use.
    const PublishProfile p = currentProfile();
    if (p.id.isEmpty())
        return;
    QMessageBox question(QMessageBox::Question, tr("Supprimer le profil"),
                         tr("Supprimer le profil «\u00a0%1\u00a0»\u00a0? Son mot de passe sera retiré du trousseau.").arg(p.name),
                         QMessageBox::NoButton, this);
    question.setObjectName(QStringLiteral("questionSupprimerProfil"));
    QPushButton* oui = question.addButton(tr("Supprimer"), QMessageBox::AcceptRole);
    question.addButton(tr("Annuler"), QMessageBox::RejectRole);
    question.exec();
    // Closing the question in any way other than its delete button leaves the profile and its
    // password as they are.
    if (question.clickedButton() != oui)
        return;
    keychain::remove(gallery_profiles::keychainService(), p.id);
    profiles_.removeIf([&p](const PublishProfile& q) { return q.id == p.id; });
    gallery_profiles::save(profiles_);
    reloadProfiles(QString());
    updateEnabled();
}

// Collects the target on the interface thread, asking for a password if needed, then runs the test
// in its own thread. Cancelling the password prompt returns before the dialog's state has changed.
void GalleryWizard::testProfile() {
    const PublishProfile p = currentProfile();
    if (p.id.isEmpty())
        return;
    publish::Target cible;
    cible.kind = p.protocol == 1 ? publish::Target::Sftp : publish::Target::Ftps;
    cible.host = p.host;
    cible.port = p.port;
    cible.user = p.user;
    cible.keyFile = p.keyFile;
    cible.remoteDir = p.remoteDir;
    // With a key file neither the keyring nor the user is asked. Otherwise the keyring comes
    // first, and the prompt appears when it yields nothing. The typed password is used for this
    // test and not stored.
    if (p.keyFile.isEmpty()) {
        QString secret;
        if (!keychain::load(gallery_profiles::keychainService(), p.id, &secret)) {
            QInputDialog invite(this);
            invite.setObjectName(QStringLiteral("inviteMotDePasse"));
            invite.setWindowTitle(tr("Mot de passe"));
            invite.setLabelText(tr("Mot de passe pour %1@%2\u00a0:").arg(p.user, p.host));
            invite.setTextEchoMode(QLineEdit::Password);
            if (invite.exec() != QDialog::Accepted)
                return;
            secret = invite.textValue();
        }
        cible.password = secret;
    }

    // Disabled directly for now; the flag on the next line makes updateEnabled keep it so until
    // the outcome arrives.
    testButton_->setEnabled(false);
    testRunning_ = true;
    // The outcome carries this number back. If test 4 runs and the destination changes, the
    // counter goes to 5 and the text of test 4 is not shown.
    const qint64 generation = ++testGeneration_;
    testResult_->setText(tr("Test en cours…"));
    testResult_->setToolTip(tr("Cette étape ne peut pas être interrompue."));
    testWaiting_->show();
    testClose_->show();

    // The thread is let go on the interface thread once its outcome is
    // there: closing the wizard never waits for a server.
    QPointer<GalleryWizard> garde(this);
    // The thread's work needs the pointer to the very object being constructed with it, so it
    // shares a holder that is filled once the constructor returns. The deletion is queued to the
    // interface thread, which cannot run it before this method has finished and the holder is set.
    auto porte = std::make_shared<taches::FilNomme*>(nullptr);
    *porte = new taches::FilNomme(QStringLiteral("Test de connexion"), [garde, cible, generation, porte] {
        // The thread works on its own copies and does not look at the wizard, which may be
        // destroyed meanwhile.
        QString erreur;
        QString information;
        const bool ok = publish::testConnection(cible, &erreur, &information);
        // Posted to the application and not to the wizard, so the thread object is deleted even
        // when the wizard is gone. The guarded pointer is then null and the outcome is dropped.
        QMetaObject::invokeMethod(
            qApp,
            [garde, ok, erreur, information, generation, porte] {
                delete *porte;
                if (garde)
                    garde->showTestOutcome(ok, erreur, information, generation);
            },
            Qt::QueuedConnection);
    });
}

// Ends each test, including one whose destination is no longer chosen. The flag and buttons come
// before the number check: the other way round, a test overtaken by a new destination would leave
// the test button disabled.
void GalleryWizard::showTestOutcome(bool ok, const QString& error, const QString& information,
                                    qint64 generation) {
    testRunning_ = false;
    updateEnabled();
    if (generation != testGeneration_)
        return;
    // Already hidden if the user closed the display. The result is written all the same, since
    // closing does not raise the number.
    testWaiting_->hide();
    testClose_->hide();
    testResult_->setToolTip(QString());
    // A failure shows the transport's error text. A success shows a plain sentence, followed by
    // the server information when there is some.
    if (!ok)
        testResult_->setText(error);
    else if (information.isEmpty())
        testResult_->setText(tr("Connexion réussie."));
    else
        testResult_->setText(tr("Connexion réussie. %1").arg(information));
}

}  // namespace vantorel

#include "moc_gallery_wizard.cpp"
