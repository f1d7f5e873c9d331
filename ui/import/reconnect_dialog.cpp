/*
 * Finds catalogue photos whose files are gone and points them at a new folder, in two background
 * passes. The constructor starts an existence scan whose result fills the list, suggests the old
 * prefix and enables the reconnect button. applyRemap then rewrites the path prefix in the
 * catalogue after a confirmation, and starts a search of the new folder by content, whose matches
 * onContentSearchFinished applies before closing the dialog. Workers get copies of paths and
 * fingerprints, while the catalogue is used from the dialog's own methods. Both passes share the
 * cancel_ flag, and busy_ marks the content search, during which reject() cancels instead of
 * closing.
 */
#include "ui/import/reconnect_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <unordered_map>
#include <unordered_set>

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/shell/widgets/attente_ronde.h"

namespace vantorel {

namespace {
// Bounds the file existence tests of one scan. The message in onScanFinished spells out 5000 as
// text, so the two must change together.
constexpr int kLimiteScan = 5000;
}

ReconnectDialog::ReconnectDialog(std::shared_ptr<Catalog> catalogue, QWidget* parent)
    : QDialog(parent), catalogue_(std::move(catalogue)), cancel_(std::make_shared<std::atomic<bool>>(false)) {
    setWindowTitle(tr("Reconnecter un dossier"));
    resize(640, 460);
    auto* racine = new QVBoxLayout(this);

    auto* rangeeStatut = new QWidget(this);
    rangeeStatut->setMinimumHeight(18);
    auto* statut = new QHBoxLayout(rangeeStatut);
    statut->setContentsMargins(0, 0, 0, 0);
    statut->setSpacing(6);
    attente_ = new AttenteRonde(tr("Recherche des originaux introuvables"), rangeeStatut, 14);
    attente_->setObjectName(QStringLiteral("reconnecterAttente"));
    // The spinner keeps its place in the layout while hidden, so the status text beside it does
    // not shift when a pass starts or ends.
    QSizePolicy garde = attente_->sizePolicy();
    garde.setRetainSizeWhenHidden(true);
    attente_->setSizePolicy(garde);
    statut->addWidget(attente_, 0, Qt::AlignTop);
    statut_ = new QLabel(tr("Recherche des originaux introuvables…"), rangeeStatut);
    statut_->setObjectName(QStringLiteral("reconnecterStatut"));
    statut_->setWordWrap(true);
    statut->addWidget(statut_, 1);
    racine->addWidget(rangeeStatut);

    liste_ = new QListWidget(this);
    liste_->setObjectName(QStringLiteral("reconnecterListe"));
    liste_->setSelectionMode(QAbstractItemView::NoSelection);
    racine->addWidget(liste_, 1);

    racine->addWidget(new QLabel(tr("Ancien préfixe (dossier d'origine des manquants)\u00a0:"), this));
    ancien_ = new QLineEdit(this);
    ancien_->setObjectName(QStringLiteral("reconnecterAncien"));
    ancien_->setMinimumHeight(24);
    ancien_->setPlaceholderText(tr("ex. /media/Ancien/Photos/"));
    racine->addWidget(ancien_);
    racine->addWidget(new QLabel(tr("Nouveau dossier\u00a0:"), this));
    auto* sous = new QVBoxLayout;
    nouveau_ = new QLineEdit(this);
    nouveau_->setObjectName(QStringLiteral("reconnecterNouveau"));
    nouveau_->setMinimumHeight(24);
    nouveau_->setPlaceholderText(tr("ex. /media/Nouveau/Photos/"));
    sous->addWidget(nouveau_);
    choisir_ = new QPushButton(tr("Choisir le nouveau dossier…"), this);
    choisir_->setMinimumHeight(24);
    sous->addWidget(choisir_);
    racine->addLayout(sous);

    boutons_ = new QDialogButtonBox(this);
    reconnecter_ = boutons_->addButton(tr("Reconnecter"), QDialogButtonBox::AcceptRole);
    reconnecter_->setObjectName(QStringLiteral("reconnecterValider"));
    // Stays disabled until onScanFinished reports at least one missing file, so applyRemap cannot
    // be clicked while the scan is still running.
    reconnecter_->setEnabled(false);
    fermer_ = boutons_->addButton(QDialogButtonBox::Close);
    fermer_->setObjectName(QStringLiteral("reconnecterFermer"));
    racine->addWidget(boutons_);

    connect(choisir_, &QPushButton::clicked, this, &ReconnectDialog::chooseNewFolder);
    // The box's accepted signal is left unconnected: clicking this button runs applyRemap and the
    // dialog stays open until the content search ends.
    connect(reconnecter_, &QPushButton::clicked, this, &ReconnectDialog::applyRemap);
    connect(boutons_, &QDialogButtonBox::rejected, this, &ReconnectDialog::reject);
    // Must come last: startScan shows attente_, and its result handler writes to the list, the
    // fields and the buttons built above.
    startScan();
}

// The flag is raised before the waits so that the loops in both workers stop at their next check.
// The completion handlers capture this, hence the wait for both tasks before the members go.
ReconnectDialog::~ReconnectDialog() {
    cancel_->store(true);
    scan_.annuler();
    scan_.attendre();
    recherche_.attendre();
}

// An empty string stays empty rather than becoming "/", which as a prefix would match every
// absolute path.
QString ReconnectDialog::avecSeparateur(const QString& dossier) {
    if (dossier.isEmpty() || dossier.endsWith(QLatin1Char('/'))) return dossier;
    return dossier + QLatin1Char('/');
}

// Shortens the first path to what it shares with each other one, then cuts back to the last slash
// so that half a folder name is never kept. "/m/A/2019/x.jpg" and "/m/A/2020/y.jpg" share
// "/m/A/20", which gives "/m/A/". With a single path the result is its folder.
QString ReconnectDialog::prefixeCommun(const QStringList& chemins) {
    if (chemins.isEmpty()) return {};
    QString prefixe = chemins.front();
    for (const QString& c : chemins) {
        qsizetype n = 0;
        while (n < prefixe.size() && n < c.size() && prefixe.at(n) == c.at(n)) ++n;
        prefixe.truncate(n);
        if (prefixe.isEmpty()) break;
    }
    const qsizetype barre = prefixe.lastIndexOf(QLatin1Char('/'));
    // Covers both no slash (-1) and only the root slash (0): a bare "/" is too broad to suggest as
    // an old prefix.
    if (barre <= 0) return {};
    return prefixe.left(barre + 1);
}

// Runs on the worker thread and touches no member. A cancelled scan returns what it had so far,
// examined counting just the files really tested; a null annuler means it cannot be cancelled.
ReconnectDialog::ScanResult ReconnectDialog::scanner(const QStringList& chemins, int total,
                                                     const std::atomic<bool>* annuler) {
    ScanResult r;
    r.total = total;
    for (const QString& c : chemins.mid(0, kLimiteScan)) {
        if (annuler != nullptr && annuler->load()) break;
        ++r.examined;
        if (!QFileInfo::exists(c)) r.missing << c;
    }
    r.commonPrefix = prefixeCommun(r.missing);
    return r;
}

// Reads the catalogue here and hands the worker plain strings. total keeps the full photo count
// although the list is capped: with 12000 photos, 5000 paths are sent and total stays 12000, which
// is how onScanFinished knows to mention the limit.
void ReconnectDialog::startScan() {
    const std::vector<PhotoRecord> photos = catalogue_ ? catalogue_->listPhotos(PhotoFilter{}) : std::vector<PhotoRecord>{};
    const int total = int(photos.size());
    QStringList chemins;
    for (int i = 0; i < std::min(total, kLimiteScan); ++i)
        chemins << QString::fromStdString(photos[std::size_t(i)].file_path.str());
    attente_->show();
    // The worker holds its own reference to the flag, so the pointer passed to scanner stays valid
    // for the whole run.
    const std::shared_ptr<std::atomic<bool>> annuler = cancel_;
    scan_.lancer([annuler, chemins, total](const CancelToken&) { return scanner(chemins, total, annuler.get()); },
                 [this](const ScanResult& r) { onScanFinished(r); });
}

void ReconnectDialog::onScanFinished(const ScanResult& r) {
    attente_->hide();
    missing_ = r.missing;
    liste_->clear();
    liste_->addItems(missing_);
    const int n = int(missing_.size());
    if (n > 0) {
        QString texte = tr("%1 %2 %3 sur %4 %5.")
                            .arg(n)
                            .arg(n > 1 ? tr("originaux") : tr("original"))
                            .arg(accorderAdjectif(n, tr("introuvable")))
                            .arg(r.examined)
                            .arg(accorderAdjectif(r.examined, tr("examiné")));
        if (r.examined < r.total) texte += tr(" (limité aux 5000 premières photos)");
        statut_->setText(texte);
        // The suggestion fills the field only when it is empty, so a prefix typed during the scan
        // is kept.
        if (ancien_->text().isEmpty() && !r.commonPrefix.isEmpty()) ancien_->setText(r.commonPrefix);
        reconnecter_->setEnabled(true);
    } else {
        statut_->setText(tr("Tous les originaux sont accessibles (%1 %2).")
                             .arg(compteEtNom(r.examined, tr("photo")), accorderAdjectif(r.examined, tr("examinée"))));
        reconnecter_->setEnabled(false);
    }
}

void ReconnectDialog::chooseNewFolder() {
    const QString choix = QFileDialog::getExistingDirectory(this, tr("Choisir le nouveau dossier des originaux"),
                                                            QString(), QFileDialog::ShowDirsOnly);
    if (!choix.isEmpty()) nouveau_->setText(avecSeparateur(choix));
}

// Rows the catalogue's rewrite changes: masters under the prefix whose new
// path no other master holds, and the virtual copies of those that move.
int ReconnectDialog::cheminsDeplaces(const QString& ancien, const QString& nouveau) const {
    // Returning 0 here also protects applyRemap, which uses catalogue_ without a null test only
    // when the count is positive.
    if (!catalogue_) return 0;
    const std::vector<PhotoRecord> photos = catalogue_->listPhotos(PhotoFilter{});
    const std::string a = ancien.toStdString();
    const std::string b = nouveau.toStdString();
    std::unordered_set<std::string> maitres;
    for (const PhotoRecord& p : photos)
        if (p.master_id < 0) maitres.insert(p.file_path.str());
    // Ids of the masters that move, needed by the second pass because a virtual copy may be listed
    // before its master.
    std::unordered_set<std::int64_t> bouges;
    int n = 0;
    for (const PhotoRecord& p : photos) {
        const std::string& c = p.file_path.str();
        // compare() also differs when the path is shorter than the prefix, so the substr below
        // never starts past the end.
        if (p.master_id >= 0 || c.compare(0, a.size(), a) != 0) continue;
        // With "/old/" and "/new/", "/old/a.jpg" targets "/new/a.jpg"; if another master already
        // holds that path, the row is not counted.
        const std::string cible = b + c.substr(a.size());
        if (cible != c && maitres.count(cible) != 0) continue;
        bouges.insert(p.id);
        ++n;
    }
    for (const PhotoRecord& p : photos)
        if (p.master_id >= 0 && bouges.count(p.master_id) != 0 && p.file_path.str().compare(0, a.size(), a) == 0) ++n;
    return n;
}

// Rewrites the prefix first, then searches by content. Declining the confirmation or a failed
// rewrite returns before any state changes, leaving the dialog ready for another try.
void ReconnectDialog::applyRemap() {
    if (busy_) return;
    // Both ends of the rewrite stop at a folder boundary.
    const QString ancien = avecSeparateur(ancien_->text().trimmed());
    const QString nouveau = avecSeparateur(nouveau_->text().trimmed());
    if (nouveau.isEmpty()) {
        QMessageBox::information(this, tr("Reconnecter un dossier"),
                                 tr("Renseignez l'ancien préfixe et choisissez le nouveau dossier."));
        return;
    }
    // An empty old prefix would match every path, and an identical one changes nothing; both skip
    // the rewrite but still go on to the content search.
    if (!ancien.isEmpty() && ancien != nouveau) {
        const int n = cheminsDeplaces(ancien, nouveau);
        if (n > 0) {
            QMessageBox question(QMessageBox::Question, tr("Reconnecter un dossier"),
                                 tr("Le chemin de %1 passera de «\u00a0%2\u00a0» à «\u00a0%3\u00a0».")
                                     .arg(compteEtNom(n, tr("photo")), ancien, nouveau),
                                 QMessageBox::NoButton, this);
            question.setObjectName(QStringLiteral("reconnecterConfirmation"));
            QPushButton* oui = question.addButton(tr("Reconnecter"), QMessageBox::AcceptRole);
            QPushButton* non = question.addButton(tr("Annuler"), QMessageBox::RejectRole);
            non->setProperty("arAnnuler", true);
            question.setDefaultButton(oui);
            question.exec();
            if (question.clickedButton() != oui) return;
            std::string erreur;
            if (!catalogue_->replacePathPrefix(ancien.toStdString(), nouveau.toStdString(), nullptr, &erreur)) {
                QMessageBox::warning(this, tr("Reconnecter un dossier"),
                                     tr("Reconnexion impossible\u00a0:\n%1").arg(QString::fromStdString(erreur)));
                return;
            }
        }
    }
    // From here until onContentSearchFinished, reject() only asks for cancellation, which is why
    // the close button is relabelled below.
    busy_ = true;
    cancel_->store(false);
    reconnecter_->setEnabled(false);
    ancien_->setEnabled(false);
    nouveau_->setEnabled(false);
    fermer_->setText(tr("Annuler"));
    fermer_->setProperty("arAnnuler", true);
    attente_->show();
    statut_->setText(tr("Recherche des fichiers renommés par leur contenu…"));
    // Read after the rewrite, so the search starts from the catalogue as it now stands.
    std::vector<EmpreinteContenuEntree> empreintes = catalogue_ ? catalogue_->empreintesContenu()
                                                                : std::vector<EmpreinteContenuEntree>{};
    const std::shared_ptr<std::atomic<bool>> annuler = cancel_;
    const QStringList manquants = missing_;
    recherche_.lancer([empreintes = std::move(empreintes), annuler, manquants, ancien, nouveau](const CancelToken&) {
        ContentResult r;
        for (const QString& c : manquants) {
            if (annuler->load()) break;
            // missing_ still holds the paths from before the rewrite, so the prefix is swapped
            // again in the text: "/old/a.jpg" is tested as "/new/a.jpg". Paths outside the prefix
            // are tested unchanged, which counts files that have come back since the scan.
            const QString candidat =
                !ancien.isEmpty() && c.startsWith(ancien) ? nouveau + c.mid(ancien.size()) : c;
            if (QFileInfo::exists(candidat)) ++r.foundByPath;
        }
        r.search = retrouver::chercher(empreintes, nouveau, annuler.get());
        return r;
    }, [this](const ContentResult& r) { onContentSearchFinished(r); });
}

// Applies the matches, builds the summary and closes the dialog. busy_ is cleared first so that
// closing takes the normal path again.
void ReconnectDialog::onContentSearchFinished(const ContentResult& r) {
    busy_ = false;
    attente_->hide();
    const bool annulee = r.search.annulee;
    int relies = 0;
    // A cancelled search applies none of its matches; the files found by path are still reported,
    // since the prefix rewrite came earlier.
    if (annulee) {
        summary_ = retrouver::messageBilan(r.foundByPath, 0, 0, 0, 0, 0) + QLatin1Char(' ') +
                   tr("Recherche par le contenu annulée.");
    } else {
        std::string erreur;
        relies = catalogue_ ? retrouver::appliquer(*catalogue_, r.search, &erreur) : 0;
        // A negative result signals failure; it is reset to 0 so that the summary and the emitted
        // total do not count it.
        if (relies < 0) {
            QMessageBox::warning(this, tr("Reconnecter un dossier"),
                                 tr("Reconnexion impossible\u00a0:\n%1").arg(QString::fromStdString(erreur)));
            relies = 0;
        }
        // Files relinked just now are taken off the missing ones: 10 missing with 7 relinked
        // leaves 3.
        summary_ = retrouver::messageBilan(r.foundByPath, relies, r.search.doublons(), r.search.sansEmpreinte,
                                           r.search.manquantes - relies, r.search.nuage);
    }
    // Emitted on cancellation too, because the catalogue's paths may already have been rewritten.
    emit reconnected(relies + r.foundByPath);
    // closeRequested_ covers a search that finished before noticing the flag: the user asked to
    // leave, so the dialog closes without the summary box.
    if (annulee || closeRequested_) {
        QDialog::reject();
        return;
    }
    QMessageBox::information(this, tr("Reconnecter un dossier"), summary_);
    accept();
}

// Escape and the window's close button come here as well as the Close button. During a content
// search the dialog stays open with the flag raised, and onContentSearchFinished closes it once
// the worker has returned; otherwise it closes at once and the destructor stops a scan still
// running.
void ReconnectDialog::reject() {
    if (!busy_) {
        QDialog::reject();
        return;
    }
    cancel_->store(true);
    closeRequested_ = true;
    fermer_->setEnabled(false);
}

}  // namespace vantorel

#include "moc_reconnect_dialog.cpp"
