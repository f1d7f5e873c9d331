#include "ui/publish/gallery_wizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include "platform/trousseau.h"
#include "publish/transport.h"
#include "ui/shell/widgets/attente_ronde.h"

namespace vantorel {

namespace {

const QString kDrive = QStringLiteral("drive:");

bool dossierInscriptible(const QString& chemin) {
    const QFileInfo i(chemin);
    return i.isDir() && i.isWritable();
}

// (label, folder) of each cloud-drive folder of the home folder.
QList<QPair<QString, QString>> dossiersNuage() {
    QList<QPair<QString, QString>> out;
    const QDir maison = QDir::home();
    const QDir stockage(maison.filePath(QStringLiteral("Library/CloudStorage")));
    if (stockage.exists()) {
        const QFileInfoList comptes = stockage.entryInfoList({QStringLiteral("GoogleDrive-*")},
                                                            QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& c : comptes) {
            const QDir d(c.absoluteFilePath());
            QString chemin;
            if (dossierInscriptible(d.filePath(QStringLiteral("Mon Drive"))))
                chemin = d.absoluteFilePath(QStringLiteral("Mon Drive"));
            else if (dossierInscriptible(d.filePath(QStringLiteral("My Drive"))))
                chemin = d.absoluteFilePath(QStringLiteral("My Drive"));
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
    buildUi(photoCount);
    reloadProfiles(QString());
    updateEnabled();
}

GalleryWizard::~GalleryWizard() = default;

void GalleryWizard::buildUi(int /*photoCount*/) {
    auto* racine = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    racine->addLayout(form);

    auto* titre = new QLabel(tr("Destination"), this);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    form->addRow(titre);

    destination_ = new QComboBox(this);
    destination_->setObjectName(QStringLiteral("galerieDestination"));
    form->addRow(tr("Publier vers :"), destination_);

    auto* boutons = new QHBoxLayout;
    newProfile_ = new QPushButton(tr("Nouveau profil…"), this);
    editProfileButton_ = new QPushButton(tr("Modifier…"), this);
    removeProfileButton_ = new QPushButton(tr("Supprimer"), this);
    testButton_ = new QPushButton(tr("Tester la connexion"), this);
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

    auto* etat = new QWidget(this);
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

    connect(destination_, &QComboBox::currentIndexChanged, this, [this] {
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

bool GalleryWizard::localOnly() const {
    const QString d = destination_->currentData().toString();
    return d.isEmpty() || d.startsWith(kDrive);
}

QString GalleryWizard::driveBaseDir() const {
    const QString d = destination_->currentData().toString();
    return d.startsWith(kDrive) ? d.mid(kDrive.size()) : QString();
}

void GalleryWizard::updateEnabled() {
    const bool serveur = !localOnly();
    editProfileButton_->setEnabled(serveur);
    removeProfileButton_->setEnabled(serveur);
    testButton_->setEnabled(serveur && !testRunning_);
}

void GalleryWizard::reloadProfiles(const QString& selectId) {
    profiles_ = gallery_profiles::load();
    const QString choisi =
        selectId.isEmpty() ? QSettings().value(QStringLiteral("gallery/lastProfile")).toString() : selectId;
    const QSignalBlocker garde(destination_);
    destination_->clear();
    destination_->addItem(tr("Dossier local seulement (dépôt manuel)"), QString());
    for (const auto& [label, chemin] : dossiersNuage())
        destination_->addItem(tr("Google Drive, %1").arg(label), kDrive + chemin);
    int courant = 0;
    for (const PublishProfile& p : profiles_) {
        destination_->addItem(
            tr("%1 (%2)").arg(p.name, p.protocol == 1 ? QStringLiteral("SFTP") : QStringLiteral("FTPS")), p.id);
        if (courant == 0 && !choisi.isEmpty() && p.id == choisi)
            courant = destination_->count() - 1;
    }
    destination_->setCurrentIndex(courant);
}

PublishProfile GalleryWizard::currentProfile() const {
    const QString id = destination_->currentData().toString();
    for (const PublishProfile& p : profiles_)
        if (!id.isEmpty() && p.id == id)
            return p;
    return PublishProfile();
}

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
    form->addRow(tr("Nom du profil :"), nom);
    auto* protocole = new QComboBox(&editeur);
    protocole->setObjectName(QStringLiteral("profilProtocole"));
    protocole->addItem(tr("FTPS (mutualisé cPanel, recommandé)"), 0);
    protocole->addItem(tr("SFTP (SSH)"), 1);
    if (!publish::sftpSupported())
        protocole->setItemData(1, tr("SFTP indisponible dans le libcurl embarqué"), Qt::ToolTipRole);
    protocole->setCurrentIndex(p.protocol == 1 ? 1 : 0);
    form->addRow(tr("Protocole :"), protocole);
    QLineEdit* serveur = ligne("profilServeur", p.host);
    serveur->setPlaceholderText(tr("ftp.exemple.fr"));
    form->addRow(tr("Serveur :"), serveur);
    auto* port = new QSpinBox(&editeur);
    port->setObjectName(QStringLiteral("profilPort"));
    port->setRange(0, 65535);
    port->setSpecialValueText(tr("Automatique"));
    port->setValue(p.port);
    form->addRow(tr("Port :"), port);
    QLineEdit* utilisateur = ligne("profilUtilisateur", p.user);
    form->addRow(tr("Utilisateur :"), utilisateur);
    QLineEdit* motDePasse = ligne("profilMotDePasse", QString());
    motDePasse->setEchoMode(QLineEdit::Password);
    motDePasse->setPlaceholderText(tr("Inchangé si vide"));
    form->addRow(tr("Mot de passe :"), motDePasse);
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
    form->addRow(tr("Clé privée :"), rangCle);
    QLineEdit* dossier = ligne("profilDossier", p.remoteDir);
    dossier->setPlaceholderText(QStringLiteral("public_html/galeries"));
    dossier->setToolTip(tr("Chaque galerie crée son sous-dossier ici. Le chemin part de la racine du compte."));
    form->addRow(tr("Dossier distant :"), dossier);
    QLineEdit* chemin = ligne("profilChemin", p.serverAbsPath);
    chemin->setPlaceholderText(QStringLiteral("/home/utilisateur/public_html/galeries"));
    chemin->setToolTip(
        tr("Indiquez le chemin absolu du dossier distant, requis seulement pour protéger par mot de passe."));
    form->addRow(tr("Chemin absolu serveur :"), chemin);
    QLineEdit* url = ligne("profilUrl", p.publicBaseUrl);
    url->setPlaceholderText(QStringLiteral("https://galerie.exemple.fr/galeries"));
    url->setToolTip(tr("Cette adresse publique du dossier distant sert à composer le lien du client."));
    form->addRow(tr("URL publique :"), url);
    auto* boite = new QDialogButtonBox(&editeur);
    boite->addButton(tr("Enregistrer"), QDialogButtonBox::AcceptRole);
    boite->addButton(tr("Annuler"), QDialogButtonBox::RejectRole);
    racine->addWidget(boite);
    connect(boite, &QDialogButtonBox::accepted, &editeur, &QDialog::accept);
    connect(boite, &QDialogButtonBox::rejected, &editeur, &QDialog::reject);
    connect(choisir, &QPushButton::clicked, &editeur, [&editeur, cle] {
        const QString f = QFileDialog::getOpenFileName(&editeur, tr("Clé privée SSH"),
                                                       QDir::home().filePath(QStringLiteral(".ssh")));
        if (!f.isEmpty())
            cle->setText(f);
    });

    if (editeur.exec() != QDialog::Accepted)
        return;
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
    const QString secret = motDePasse->text();
    motDePasse->clear();

    if (p.name.isEmpty() || p.host.isEmpty() || p.user.isEmpty()) {
        QMessageBox::warning(this, tr("Profil incomplet"), tr("Nom, serveur et utilisateur sont requis."));
        return;
    }

    const QString service = gallery_profiles::keychainService();
    if (!secret.isEmpty() && p.rememberPassword) {
        QString erreur;
        if (!keychain::save(service, p.id, secret, &erreur))
            QMessageBox::warning(this, tr("Trousseau"), erreur);
    } else if (!p.rememberPassword) {
        keychain::remove(service, p.id);
    }

    bool trouve = false;
    for (PublishProfile& q : profiles_) {
        if (q.id == p.id) {
            q = p;
            trouve = true;
        }
    }
    if (!trouve)
        profiles_.append(p);
    gallery_profiles::save(profiles_);
    reloadProfiles(p.id);
    updateEnabled();
}

void GalleryWizard::removeProfile() {
    const PublishProfile p = currentProfile();
    if (p.id.isEmpty())
        return;
    QMessageBox question(QMessageBox::Question, tr("Supprimer le profil"),
                         tr("Supprimer le profil « %1 » ? Son mot de passe sera retiré du trousseau.").arg(p.name),
                         QMessageBox::NoButton, this);
    question.setObjectName(QStringLiteral("questionSupprimerProfil"));
    QPushButton* oui = question.addButton(tr("Supprimer"), QMessageBox::AcceptRole);
    question.addButton(tr("Annuler"), QMessageBox::RejectRole);
    question.exec();
    if (question.clickedButton() != oui)
        return;
    keychain::remove(gallery_profiles::keychainService(), p.id);
    profiles_.removeIf([&p](const PublishProfile& q) { return q.id == p.id; });
    gallery_profiles::save(profiles_);
    reloadProfiles(QString());
    updateEnabled();
}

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
    if (p.keyFile.isEmpty()) {
        QString secret;
        if (!keychain::load(gallery_profiles::keychainService(), p.id, &secret)) {
            QInputDialog invite(this);
            invite.setObjectName(QStringLiteral("inviteMotDePasse"));
            invite.setWindowTitle(tr("Mot de passe"));
            invite.setLabelText(tr("Mot de passe pour %1@%2 :").arg(p.user, p.host));
            invite.setTextEchoMode(QLineEdit::Password);
            if (invite.exec() != QDialog::Accepted)
                return;
            secret = invite.textValue();
        }
        cible.password = secret;
    }

    testButton_->setEnabled(false);
    testRunning_ = true;
    const qint64 generation = ++testGeneration_;
    testResult_->setText(tr("Test en cours…"));
    testResult_->setToolTip(tr("Cette étape ne peut pas être interrompue."));
    testWaiting_->show();
    testClose_->show();

    QPointer<GalleryWizard> garde(this);
    QThread* fil = QThread::create([garde, cible, generation] {
        QString erreur;
        QString information;
        const bool ok = publish::testConnection(cible, &erreur, &information);
        QMetaObject::invokeMethod(
            qApp,
            [garde, ok, erreur, information, generation] {
                if (garde)
                    garde->showTestOutcome(ok, erreur, information, generation);
            },
            Qt::QueuedConnection);
    });
    connect(fil, &QThread::finished, fil, &QObject::deleteLater);
    fil->start();
}

void GalleryWizard::showTestOutcome(bool ok, const QString& error, const QString& information,
                                    qint64 generation) {
    testRunning_ = false;
    updateEnabled();
    if (generation != testGeneration_)
        return;
    testWaiting_->hide();
    testClose_->hide();
    testResult_->setToolTip(QString());
    if (!ok)
        testResult_->setText(error);
    else if (information.isEmpty())
        testResult_->setText(tr("Connexion réussie."));
    else
        testResult_->setText(tr("Connexion réussie. %1").arg(information));
}

}  // namespace vantorel
