// The gallery wizard's commit: the set-options JSON of a published set, the
// free slug, the output folder, and the validation of the form into the
// gallery job's options.
#include "ui/publish/gallery_wizard.h"

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "platform/trousseau.h"
#include "publish/gallery_watermark.h"
#include "ui/shell/widgets/attente_ronde.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSpinBox>

#ifndef ARL_DOMAINE_PRODUIT
#define ARL_DOMAINE_PRODUIT "ardelune.app"
#endif

namespace vantorel {

namespace {

// Brings a value from stored JSON or from the form into the range 0 to 2: 1 and 2 pass, while 7 or
// -1 becomes 0, the mode in which accept() also drops the full archive.
int modeTelechargement(int v) { return v == 1 || v == 2 ? v : 0; }

// Draws the eight-character salt for the gallery's access password from the system generator.
QString sel() {
    static const char kSymboles[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    // bounded(36) yields 0 to 35, the 26 letters and 10 digits, and so leaves out the array's
    // closing null. The bound must follow a change to the symbols.
    for (int i = 0; i < 8; ++i) s += QLatin1Char(kSymboles[QRandomGenerator::system()->bounded(36)]);
    return s;
}

// Protocol 1 selects SFTP and other values FTPS. The password is left unset: accept() and
// doRepublish() add it when the profile has no key file.
publish::Target cibleDuProfil(const PublishProfile& p) {
    publish::Target t;
    t.kind = p.protocol == 1 ? publish::Target::Sftp : publish::Target::Ftps;
    t.host = p.host;
    t.port = p.port;
    t.user = p.user;
    t.keyFile = p.keyFile;
    t.remoteDir = p.remoteDir;
    return t;
}

}  // namespace

// A negative id means no published set. Demo mode counts as one even without a catalogue.
bool GalleryWizard::publishedSetMode() const { return demo_ || (catalog_ != nullptr && publishedSetId_ >= 0); }

// Switches the dialog between creating a gallery and viewing a published set. The null tests allow
// a call before the panel or the buttons exist.
void GalleryWizard::applyMode() {
    const bool ensemble = publishedSetMode();
    setWindowTitle(ensemble ? tr("Ensemble publié") : tr("Galerie web"));
    if (statePanel_ != nullptr) statePanel_->setVisible(ensemble);
    if (buttons_ == nullptr) return;
    for (QAbstractButton* b : buttons_->buttons()) {
        // A published set is republished from its own panel, so the accept button is hidden and
        // the remaining one simply closes the dialog.
        if (buttons_->buttonRole(b) == QDialogButtonBox::AcceptRole) b->setVisible(!ensemble);
        if (buttons_->buttonRole(b) == QDialogButtonBox::RejectRole) b->setText(ensemble ? tr("Fermer") : tr("Annuler"));
    }
}

// Counterpart of unpackSetOptions(): a key renamed here must be renamed there. The access user,
// password, salt and server path are not written, so a stored set does not carry them.
QString GalleryWizard::packSetOptions(const gallery::GalleryConfig& c, int largeEdge) {
    QJsonObject o;
    o.insert(QStringLiteral("largeEdge"), largeEdge);
    o.insert(QStringLiteral("downloadMode"), c.downloadMode);
    // This value and the next are the same for every packed set, and unpackSetOptions() does not
    // read them back.
    o.insert(QStringLiteral("metadataMode"), 1);
    o.insert(QStringLiteral("includeRatingLabel"), false);
    // The signature is stored beside the watermark settings below, under its own key;
    // unpackSetOptions() rebuilds the configuration from the settings, not from the signature.
    const QString signature = gallery::watermarkSignature(c);
    if (!signature.isEmpty()) o.insert(QStringLiteral("watermark"), signature);
    o.insert(QStringLiteral("title"), c.title);
    o.insert(QStringLiteral("subtitle"), c.subtitle);
    o.insert(QStringLiteral("studioName"), c.studioName);
    o.insert(QStringLiteral("contactEmail"), c.contactEmail);
    o.insert(QStringLiteral("slug"), c.slug);
    o.insert(QStringLiteral("showCaptions"), c.showCaptions);
    o.insert(QStringLiteral("zipAll"), c.zipAll);
    o.insert(QStringLiteral("showBadge"), c.showBadge);
    o.insert(QStringLiteral("badgeUrl"), c.badgeUrl);
    if (!c.selectionLists.isEmpty()) {
        QJsonArray listes;
        for (const gallery::SelectionList& l : c.selectionLists)
            listes.append(QJsonObject{{QStringLiteral("name"), l.name}, {QStringLiteral("quota"), l.quota}});
        o.insert(QStringLiteral("selectionLists"), listes);
    }
    // Written only when refused. A missing key reads back as true, so the default in
    // unpackSetOptions() must stay the opposite of what is written here; the same holds for
    // allowReject.
    if (!c.allowComments) o.insert(QStringLiteral("allowComments"), false);
    if (!c.allowReject) o.insert(QStringLiteral("allowReject"), false);
    // With the watermark off, its settings are left out and reading them back keeps the receiving
    // configuration's own values.
    if (c.watermarkEnabled) {
        o.insert(QStringLiteral("watermarkEnabled"), true);
        o.insert(QStringLiteral("watermarkText"), c.watermarkText);
        o.insert(QStringLiteral("watermarkOpacity"), c.watermarkOpacity);
        o.insert(QStringLiteral("watermarkPosition"), c.watermarkPosition);
        o.insert(QStringLiteral("watermarkSize"), c.watermarkSize);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Reads what packSetOptions() writes. Text that is not a JSON object acts as an empty one, so the
// defaults apply. Either output pointer may be null when the caller does not need that part.
void GalleryWizard::unpackSetOptions(const QString& json, gallery::GalleryConfig* c, int* largeEdge) {
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    const QJsonObject o = doc.isObject() ? doc.object() : QJsonObject();
    // The caller's value serves as the fallback: a missing or non-numeric key leaves it as it was.
    // doRepublish() relies on this by first setting it from the render profile.
    if (largeEdge != nullptr && o.contains(QStringLiteral("largeEdge")))
        *largeEdge = o.value(QStringLiteral("largeEdge")).toInt(*largeEdge);
    if (c == nullptr) return;
    const auto texte = [&o](const char* cle) { return o.value(QLatin1String(cle)).toString(); };
    const auto oui = [&o](const char* cle, bool defaut) { return o.value(QLatin1String(cle)).toBool(defaut); };
    c->downloadMode = modeTelechargement(o.value(QStringLiteral("downloadMode")).toInt(0));
    // A missing title keeps the one already in the configuration, whereas the text fields below
    // become empty.
    c->title = o.value(QStringLiteral("title")).toString(c->title);
    c->subtitle = texte("subtitle");
    c->studioName = texte("studioName");
    c->contactEmail = texte("contactEmail");
    c->slug = texte("slug");
    c->showCaptions = oui("showCaptions", false);
    c->zipAll = oui("zipAll", false);
    // The badge defaults to shown when the key is missing, unlike the captions and the full
    // archive.
    c->showBadge = oui("showBadge", true);
    c->badgeUrl = texte("badgeUrl");
    // Emptied first, so lists already in the configuration do not mix with the stored ones.
    c->selectionLists.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("selectionLists")).toArray()) {
        const QJsonObject l = v.toObject();
        const QString nom = l.value(QStringLiteral("name")).toString();
        // An entry without a name is dropped; a missing quota becomes 0.
        if (!nom.isEmpty()) c->selectionLists.append({nom, l.value(QStringLiteral("quota")).toInt(0)});
    }
    c->allowComments = oui("allowComments", true);
    c->allowReject = oui("allowReject", true);
    c->watermarkEnabled = oui("watermarkEnabled", false);
    if (c->watermarkEnabled) {
        c->watermarkText = texte("watermarkText");
        c->watermarkOpacity = o.value(QStringLiteral("watermarkOpacity")).toInt(c->watermarkOpacity);
        c->watermarkPosition = o.value(QStringLiteral("watermarkPosition")).toInt(c->watermarkPosition);
        c->watermarkSize = o.value(QStringLiteral("watermarkSize")).toInt(c->watermarkSize);
    }
}

// Returns the title's slug if it is free, otherwise the first free numbered variant. Both the
// folder and the catalogue are optional: an empty path or a null pointer skips the checks that
// need it.
QString GalleryWizard::slugDisponible(const QString& title, const QString& folder, Catalog* catalog) {
    const QString base = gallery::slugify(title);
    // The remote paths of the published sets are read once, before the candidates are tried.
    QSet<QString> pris;
    if (catalog != nullptr)
        for (const Catalog::PublishedSetRecord& e : catalog->listPublishedSets())
            pris.insert(QString::fromStdString(e.remotePath));
    const QDir dossier(folder);
    // A name is free when no published set uses it, the output folder has no entry of that name
    // and the catalogue holds no proof numbers for it.
    const auto libre = [&](const QString& candidat) {
        if (pris.contains(candidat)) return false;
        if (!folder.isEmpty()) {
            // A link, even a broken one, is an entry of that name.
            const QFileInfo entree(dossier.filePath(candidat));
            if (entree.exists() || entree.isSymLink()) return false;
        }
        // Proof numbers alone make a slug taken, even after its folder and its set are gone, so a
        // new gallery does not pick up those of an older one.
        return catalog == nullptr || catalog->galleryProofNumbers(candidat.toStdString()).empty();
    };
    if (libre(base)) return base;
    // Numbering starts at 2 because the bare slug counts as the first: with "mariage" and
    // "mariage-2" taken, the result is "mariage-3".
    for (qint64 n = 2;; ++n) {
        const QString candidat = base + QStringLiteral("-%1").arg(n);
        if (libre(candidat)) return candidat;
    }
}

// The cloud folder comes before the typed one, and the default is used when both are empty. With a
// cloud base of "D:/Nuage" the result is "D:/Nuage/Galeries Ardelune", whatever the field holds.
QString GalleryWizard::outputDir() const {
    QString dossier = localDir_->text().trimmed();
    const QString nuage = driveBaseDir();
    if (!nuage.isEmpty()) dossier = nuage + QStringLiteral("/Galeries Ardelune");
    return dossier.isEmpty() ? defaultGalleriesDir() : dossier;
}

// Checks the form and builds the job's options. A failed check returns with the dialog still open
// and result_ unchanged; result_ is assigned once they have all passed.
void GalleryWizard::accept() {
    // A published set has nothing to create, so the dialog closes without touching result_ or the
    // saved settings.
    if (publishedSetMode()) {
        QDialog::accept();
        return;
    }
    gallery::GalleryConfig c;
    c.title = title_->text().trimmed();
    if (c.title.isEmpty()) c.title = tr("Galerie");
    c.subtitle = subtitle_->text().trimmed();
    c.studioName = studio_->text().trimmed();
    c.contactEmail = email_->text().trimmed();
    c.showCaptions = captions_->isChecked();
    c.downloadMode = modeTelechargement(download_->currentData().toInt());
    // The full archive depends on downloads: a ticked box with mode 0 gives false.
    c.zipAll = zip_->isChecked() && c.downloadMode != 0;
    c.showBadge = badge_->isChecked();
    c.badgeLabel = QStringLiteral("Ardelune Studio");
    c.badgeUrl = QStringLiteral("https://") + QStringLiteral(ARL_DOMAINE_PRODUIT);
    c.watermarkEnabled = watermark_->isChecked();
    c.watermarkText = wmText_->text().trimmed();
    c.watermarkOpacity = wmOpacity_->value();
    c.watermarkPosition = wmPosition_->currentData().toInt();
    c.watermarkSize = wmSize_->value();
    c.selectionLists = selectionListsFromUi();
    c.allowComments = comments_->isChecked();
    c.allowReject = reject_->isChecked();
    // Tested after trimming, so a text made of spaces counts as empty.
    if (c.watermarkEnabled && c.watermarkText.isEmpty()) {
        QMessageBox::warning(this, tr("Filigrane"),
                             tr("Le filigrane est activé mais son texte est vide\u00a0: aucune image ne serait marquée. "
                                "Saisir le texte, ou décocher le filigrane."));
        return;
    }
    GalleryJob::Options o;
    o.largeEdge = largeEdge_->currentData().toInt();
    o.localDir = outputDir();
    // The output folder must be settled first, because the slug is checked against the entries
    // already in it.
    c.slug = slugDisponible(c.title, o.localDir, catalog_);
    const PublishProfile profil = currentProfile();
    const bool local = localOnly();
    if (password_->isChecked()) {
        // The password is tested and kept exactly as typed, spaces included, while the user name
        // is trimmed.
        if (accessPassword_->text().isEmpty()) {
            QMessageBox::warning(this, tr("Mot de passe"), tr("Le mot de passe de la galerie est vide."));
            return;
        }
        // A local gallery has no server profile to read, so the absolute path comes from the form;
        // otherwise it comes from the chosen profile.
        const QString chemin = local ? serverPath_->text().trimmed() : profil.serverAbsPath;
        if (chemin.isEmpty()) {
            QMessageBox::warning(
                this, tr("Chemin serveur requis"),
                local ? tr("Le mot de passe génère un fichier .htaccess qui exige le chemin absolu du dossier sur le "
                           "serveur. Renseigner le champ «\u00a0" "Chemin serveur\u00a0».")
                      : tr("Le profil «\u00a0%1\u00a0» n'a pas de «\u00a0" "chemin absolu serveur\u00a0». Le renseigner "
                           "(Modifier…) pour protéger la galerie par mot de passe.")
                            .arg(profil.name));
            return;
        }
        c.passwordEnabled = true;
        c.passwordUser = accessUser_->text().trimmed();
        c.password = accessPassword_->text();
        // A new salt is drawn each time the form gets this far.
        c.passwordSalt = sel();
        c.serverPath = chemin;
    }
    if (!local) {
        if (profil.name.isEmpty() || profil.host.isEmpty() || profil.user.isEmpty()) {
            QMessageBox::warning(this, tr("Profil invalide"), tr("Le profil de publication est incomplet."));
            return;
        }
        o.publishRemote = true;
        o.target = cibleDuProfil(profil);
        o.publicBaseUrl = profil.publicBaseUrl;
        // A key file makes the password unnecessary. Without one, the keychain is tried first and
        // the user is asked only if it has no answer.
        if (o.target.keyFile.isEmpty()) {
            QString motDePasse;
            if (!keychain::load(gallery_profiles::keychainService(), profil.id, &motDePasse)) {
                const std::optional<QString> saisi = demanderMotDePasseServeur(profil);
                // Cancelling the prompt returns to the open form, with nothing started.
                if (!saisi) return;
                motDePasse = *saisi;
                // A typed password goes to the keychain only if the profile asks for it to be
                // remembered.
                if (profil.rememberPassword) keychain::save(gallery_profiles::keychainService(), profil.id, motDePasse, nullptr);
            }
            o.target.password = motDePasse;
        }
    }
    // The configuration is copied here, after the slug and the password fields are set; a change
    // to c below this line would not reach the job.
    o.config = c;
    o.catalog = catalog_;
    result_ = o;
    saveSettings();
    QDialog::accept();
}

// Reads the set and compares its photos again instead of reusing the panel's figures, which may
// date from before a change in the catalogue. An early return before the job starts leaves the
// button as it was.
void GalleryWizard::doRepublish() {
    if (catalog_ == nullptr || publishedSetId_ < 0) return;
    const std::optional<Catalog::PublishedSetRecord> ensemble = catalog_->publishedSetById(publishedSetId_);
    if (!ensemble) return;
    const QString texteOptions = QString::fromStdString(ensemble->options);
    const publish::RenderProfile profil = publish::renderProfileFromJson(texteOptions);
    gallery::GalleryConfig config;
    // The render profile's size is the starting value, kept if the options have no usable one.
    int bord = profil.largeEdge;
    unpackSetOptions(texteOptions, &config, &bord);

    QList<PhotoRecord> photos;
    QList<publish::PhotoState> etats;
    if (ensemble->sourceCollectionId >= 0) {
        PhotoFilter filtre;
        filtre.collectionId = ensemble->sourceCollectionId;
        for (PhotoRecord& r : catalog_->listPhotos(filtre)) {
            // The state is taken before the move on the next line, which leaves the record without
            // guaranteed contents.
            etats.append(publish::photoStateOf(r));
            photos.append(std::move(r));
        }
    }
    QList<publish::PublishedPhoto> publiees;
    for (const Catalog::PublishedPhotoRecord& p : catalog_->publishedPhotos(publishedSetId_))
        publiees.append({p.photoId, QString::fromStdString(p.remoteName), QString::fromStdString(p.fingerprint)});
    const QString distant = QString::fromStdString(ensemble->remotePath);
    const publish::Diff diff = publish::computeDiff(profil, etats, publiees);
    const publish::RepublishPlan plan = publish::buildRepublishPlan(diff, profil.downloadMode, distant);
    // A set with removals alone still goes on, since files remain to be deleted from the server.
    if (plan.uploadIds.isEmpty() && plan.removedIds.isEmpty()) {
        QMessageBox::information(this, tr("Republication"), tr("Rien à republier : tout est à jour."));
        return;
    }
    PublishProfile profilServeur;
    bool trouve = false;
    const QString idProfil = QString::fromStdString(ensemble->profileId);
    for (const PublishProfile& p : gallery_profiles::load())
        if (p.id == idProfil) {
            profilServeur = p;
            trouve = true;
        }
    // The empty-id test matters for a set with no stored profile: its empty id could match a
    // profile that has none either.
    if (!trouve || profilServeur.id.isEmpty() || profilServeur.name.isEmpty() || profilServeur.host.isEmpty() ||
        profilServeur.user.isEmpty()) {
        QMessageBox::warning(this, tr("Republication"),
                             tr("L'ensemble n'a pas de profil de connexion valide : republication distante "
                                "impossible."));
        return;
    }
    GalleryJob::Options o;
    o.config = config;
    // The stored remote path replaces the slug from the options, so the run updates the folder
    // already online instead of aiming at another name.
    o.config.slug = distant;
    // The label is not among the stored options, so it is set again with the text accept() uses.
    o.config.badgeLabel = QStringLiteral("Ardelune Studio");
    o.largeEdge = bord;
    o.localDir = outputDir();
    o.publishRemote = true;
    o.target = cibleDuProfil(profilServeur);
    o.publicBaseUrl = profilServeur.publicBaseUrl;
    o.republish = true;
    o.uploadPhotoIds = QSet<qint64>(plan.uploadIds.begin(), plan.uploadIds.end());
    o.deletePaths = plan.deletePaths;
    o.remoteFolder = distant;
    o.catalog = catalog_;
    if (o.target.keyFile.isEmpty()) {
        QString motDePasse;
        if (!keychain::load(gallery_profiles::keychainService(), profilServeur.id, &motDePasse)) {
            const std::optional<QString> saisi = demanderMotDePasseServeur(profilServeur);
            if (!saisi) return;
            motDePasse = *saisi;
        }
        o.target.password = motDePasse;
    }
    // Created at the first republication and reused afterwards; the wizard is its parent and
    // deletes it.
    if (republishJob_ == nullptr) republishJob_ = new GalleryJob(this);
    // Must come before the disconnect() below, which would cut a running job off from the handler
    // that records its result.
    if (republishJob_->running()) return;

    // The records handed to the job: what the server receives.
    QList<PhotoRecord> envoyees;
    // Copied now, so the fingerprints recorded at the end describe these records and not later
    // edits.
    for (const PhotoRecord& r : photos)
        if (o.uploadPhotoIds.contains(r.id)) envoyees.append(r);
    // The panel changes only after the last early return; any earlier, a cancelled prompt would
    // leave the button disabled.
    republish_->setEnabled(false);
    republish_->setText(tr("Republication en cours…"));
    republishWaiting_->show();
    // The job is reused, so a handler left from an earlier run would fire again and record that
    // run's lists a second time.
    disconnect(republishJob_, &GalleryJob::finished, nullptr, nullptr);
    QPointer<GalleryWizard> garde(this);
    const QList<qint64> retirees = plan.removedIds;
    // The lists and the profile are captured by value, since this method returns before the job
    // ends. Connecting before start() ensures that an immediate end is not missed.
    connect(republishJob_, &GalleryJob::finished, this,
            [garde, envoyees, retirees, profil](bool ok, const QString&, const QString&, const QList<QString>& messages) {
                if (!garde) return;
                // A photo that failed to render did not go up: it stays a change.
                const QList<qint64> rendues = garde->republishJob_->renderedPhotoIds();
                const QSet<qint64> faites(rendues.begin(), rendues.end());
                QList<PhotoRecord> parties;
                for (const PhotoRecord& r : envoyees)
                    if (faites.contains(r.id)) parties.append(r);
                garde->finRepublication(ok, messages, parties, retirees, profil);
            });
    // The job receives the whole collection; uploadPhotoIds tells it which of those photos to
    // send.
    republishJob_->start(photos, o);
}

// No value means the user cancelled, which callers treat as giving up. An accepted but empty entry
// is returned as an empty string.
std::optional<QString> GalleryWizard::demanderMotDePasseServeur(const PublishProfile& profil) {
    const QString titre = tr("Mot de passe du serveur");
    const QString libelle = tr("Mot de passe pour %1@%2\u00a0:").arg(profil.user, profil.host);
    // When set, this function replaces the input dialog, and its answer is returned as it is.
    if (demandeMotDePasse_) return demandeMotDePasse_(this, titre, libelle);
    bool ok = false;
    const QString saisi = QInputDialog::getText(this, titre, libelle, QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    return saisi;
}

}  // namespace vantorel
