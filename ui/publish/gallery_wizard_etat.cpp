// The gallery wizard's published-set panel: the set's counts and changes
// since its last publication, its history, the republication button, and
// what the end of a republication records.
#include "ui/publish/gallery_wizard.h"

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "metadata/formulation_comptes.h"
#include "publish/republish.h"
#include "ui/publish/galleries_panel.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/ecrivain_catalogue.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vantorel {

namespace {

// Between `minimum` and `maximum` rows high, without horizontal scrolling.
void ajusterHauteur(QListWidget* liste, int minimum, int maximum) {
    // Uniform sizes let the height of row 0, read below, stand for the whole list.
    liste->setUniformItemSizes(true);
    liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int ligne = liste->count() > 0 ? liste->sizeHintForRow(0) : 0;
    // An empty list has no row to measure, so the font height plus 6 pixels gives the row height
    // and the list keeps a usable size.
    if (ligne <= 0) ligne = liste->fontMetrics().height() + 6;
    // With bounds 3 and 6, one row still gets the height of three, and nine rows get the height of
    // six and scroll vertically.
    const int rangs = std::clamp(int(liste->count()), minimum, maximum);
    liste->setFixedHeight(ligne * rangs + 2 * liste->frameWidth());
}

QString ligneHistorique(const std::string& quand, const QString& resume) {
    // An empty result from formatDate() counts as an unknown date, so a history line does not
    // start with a bare comma.
    QString date = GalleriesPanel::formatDate(quand);
    if (date.isEmpty()) date = GalleryWizard::tr("date inconnue");
    // The two-argument arg() replaces both markers in one pass, so a percent sign inside the
    // summary is not taken for a marker.
    return GalleryWizard::tr("%1, %2").arg(date, resume);
}

}  // namespace

// Creates the widgets empty and the panel hidden: refreshState() fills them and applyMode()
// decides whether the panel shows. The panel is the parent of its widgets, so Qt deletes them with
// it.
void GalleryWizard::buildStatePanel() {
    statePanel_ = new QGroupBox(tr("État de l'ensemble publié"), this);
    statePanel_->setObjectName(QStringLiteral("galerieEtatEnsemble"));
    statePanel_->hide();
    auto* pile = new QVBoxLayout(statePanel_);
    stateName_ = new QLabel(statePanel_);
    stateName_->setObjectName(QStringLiteral("galerieEtatNom"));
    // The set's name is free text from the catalogue; plain format keeps Qt from reading markup in
    // it.
    stateName_->setTextFormat(Qt::PlainText);
    QFont gras = stateName_->font();
    gras.setWeight(QFont::Bold);
    stateName_->setFont(gras);
    stateCounts_ = new QLabel(statePanel_);
    stateCounts_->setObjectName(QStringLiteral("galerieEtatComptes"));
    // Rich text is needed for the bold tags refreshState() writes; what it inserts between them
    // are integers.
    stateCounts_->setTextFormat(Qt::RichText);
    stateChanges_ = new QListWidget(statePanel_);
    stateChanges_->setObjectName(QStringLiteral("galerieEtatChangements"));
    stateChanges_->setToolTip(tr("Voici ce qui a changé depuis la dernière publication"));
    republish_ = new QPushButton(tr("Republier les modifications"), statePanel_);
    republish_->setObjectName(QStringLiteral("galerieRepublier"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could start a
    // republication.
    republish_->setAutoDefault(false);
    republish_->setToolTip(
        tr("Envoie seulement les photos nouvelles ou modifiées et efface du serveur les photos retirées."));
    republishWaiting_ = new AttenteRonde(tr("Republication en cours"), statePanel_, 14);
    republishWaiting_->setObjectName(QStringLiteral("galerieRepublierAttente"));
    QSizePolicy garde = republishWaiting_->sizePolicy();
    // The hidden indicator keeps its place in the row, so the layout does not shift when it
    // appears or goes.
    garde.setRetainSizeWhenHidden(true);
    republishWaiting_->setSizePolicy(garde);
    republishWaiting_->hide();
    stateNote_ = new QLabel(statePanel_);
    stateNote_->setObjectName(QStringLiteral("galerieEtatNote"));
    stateNote_->setTextFormat(Qt::PlainText);
    stateNote_->setWordWrap(true);
    // Disabling the label greys its text; setText() and show() still work on it.
    stateNote_->setEnabled(false);
    stateNote_->hide();
    auto* titreHistorique = new QLabel(tr("Historique des publications\u00a0:"), statePanel_);
    stateHistory_ = new QListWidget(statePanel_);
    stateHistory_->setObjectName(QStringLiteral("galerieEtatHistorique"));

    pile->addWidget(stateName_);
    pile->addWidget(stateCounts_);
    pile->addWidget(stateChanges_);
    auto* rang = new QHBoxLayout;
    rang->addWidget(republish_);
    rang->addWidget(republishWaiting_, 0, Qt::AlignVCenter);
    rang->addStretch();
    pile->addLayout(rang);
    pile->addWidget(stateNote_);
    pile->addWidget(titreHistorique);
    pile->addWidget(stateHistory_);
    connect(republish_, &QPushButton::clicked, this, &GalleryWizard::doRepublish);
}

// Recomputes the whole panel from the catalogue, keeping no earlier result. It may hide the note
// or replace its text, so a caller with a message of its own must set it after this call, as
// finRepublication() does.
void GalleryWizard::refreshState() {
    if (statePanel_ == nullptr) return;
    QString nom;
    int aJour = 0, modifiees = 0, nouvelles = 0, retirees = 0;
    QStringList changements;
    QStringList historique;
    if (demo_) {
        nom = tr("Galerie mariage (démonstration)");
        aJour = 194;
        modifiees = 3;
        nouvelles = 2;
        retirees = 1;
        // These lines agree with the counts above: two new, three modified and one removed photo,
        // six in all.
        changements = {tr("Nouvelle, %1").arg(QStringLiteral("DSC00981.jpg")),
                       tr("Nouvelle, %1").arg(QStringLiteral("DSC00982.jpg")),
                       tr("Modifiée, %1").arg(QStringLiteral("DSC00312.jpg (recadrage)")),
                       tr("Modifiée, %1").arg(QStringLiteral("DSC00318.jpg (exposition)")),
                       tr("Modifiée, %1").arg(QStringLiteral("DSC00344.jpg (courbe)")),
                       tr("Retirée, %1").arg(QStringLiteral("DSC00777.jpg"))};
        historique = {ligneHistorique("2026-07-20T18:04:00", tr("Publication initiale\u00a0: 200 photos")),
                      ligneHistorique("2026-07-24T10:12:00", tr("Republication\u00a0: 1 modifiée"))};
    } else if (catalog_ != nullptr && publishedSetId_ >= 0) {
        const std::optional<Catalog::PublishedSetRecord> ensemble = catalog_->publishedSetById(publishedSetId_);
        // When the set is not found, the panel keeps the texts, counts and button state it already
        // had.
        if (!ensemble) return;
        nom = QString::fromStdString(ensemble->name);
        // The render profile comes from the set's stored options, the same JSON doRepublish()
        // reads, so the panel and the job compare photos under the same settings.
        const publish::RenderProfile profil = publish::renderProfileFromJson(QString::fromStdString(ensemble->options));
        QList<publish::PhotoState> etats;
        QHash<qint64, QString> noms;
        // A negative id means the set has no source collection; the published rows are then
        // compared with an empty list of photos.
        if (ensemble->sourceCollectionId >= 0) {
            PhotoFilter filtre;
            filtre.collectionId = ensemble->sourceCollectionId;
            const std::vector<PhotoRecord> photos = catalog_->listPhotos(filtre);
            etats.reserve(qsizetype(photos.size()));
            for (const PhotoRecord& r : photos) {
                etats.append(publish::photoStateOf(r));
                noms.insert(r.id, QString::fromStdString(r.file_name));
            }
        }
        QList<publish::PublishedPhoto> publiees;
        for (const Catalog::PublishedPhotoRecord& p : catalog_->publishedPhotos(publishedSetId_))
            publiees.append({p.photoId, QString::fromStdString(p.remoteName), QString::fromStdString(p.fingerprint)});
        const publish::Diff diff = publish::computeDiff(profil, etats, publiees);
        aJour = int(diff.unchanged.size());
        modifiees = int(diff.changed.size());
        nouvelles = int(diff.added.size());
        retirees = int(diff.removed.size());
        // An id without a known file name is shown as its number.
        const auto nomDe = [&noms](qint64 id) { return noms.value(id, QString::number(id)); };
        for (qint64 id : diff.added) changements << tr("Nouvelle, %1").arg(nomDe(id));
        for (qint64 id : diff.changed) changements << tr("Modifiée, %1").arg(nomDe(id));
        // A removed photo may have left the collection, and then has no entry in the name table;
        // its remote name comes from the published row instead.
        for (const publish::RemovedPhoto& r : diff.removed) changements << tr("Retirée, %1").arg(r.remoteName);
        for (const Catalog::PublishedLogEntry& e : catalog_->publishedLog(publishedSetId_, 100))
            historique << ligneHistorique(e.at, QString::fromStdString(e.summary));
    }
    stateName_->setText(nom);
    stateCounts_->setText(tr("À jour\u00a0: <b>%1</b> &nbsp;·&nbsp; Modifiées\u00a0: <b>%2</b> &nbsp;·&nbsp; "
                             "Nouvelles\u00a0: <b>%3</b> &nbsp;·&nbsp; Retirées\u00a0: <b>%4</b>")
                              .arg(aJour)
                              .arg(modifiees)
                              .arg(nouvelles)
                              .arg(retirees));
    stateChanges_->clear();
    // A placeholder row tells an up-to-date set apart from a list that was not filled.
    if (changements.isEmpty())
        stateChanges_->addItem(tr("Aucun changement depuis la dernière publication."));
    else
        stateChanges_->addItems(changements);
    stateHistory_->clear();
    stateHistory_->addItems(historique);
    // The heights are set after filling, since they depend on the number of rows and the size of
    // the first one.
    ajusterHauteur(stateChanges_, 3, 6);
    ajusterHauteur(stateHistory_, 2, 4);
    // Unchanged photos do not count: 3 modified, 2 new and 1 removed make 6 to republish, whatever
    // the number up to date.
    const int aRepublier = modifiees + nouvelles + retirees;
    const bool possible = catalog_ != nullptr && publishedSetId_ >= 0 && aRepublier > 0;
    // While a finished run is still being recorded, the catalogue holds the old rows and the
    // comparison would offer the same photos again, so the button stays disabled.
    republish_->setEnabled(possible && !enregistrementEnCours_);
    republish_->setText(aRepublier > 0 || demo_ ? tr("Republier les modifications") : tr("Tout est à jour"));
    // In demo mode the counts are non-zero without coming from a catalogue; the note then explains
    // why the button is disabled.
    if (!possible && aRepublier > 0) {
        stateNote_->setText(demo_ ? tr("Aperçu de démonstration\u00a0: ces changements ne viennent d'aucun catalogue, "
                                       "il n'y a donc rien à republier.")
                                  : tr("Republication indisponible\u00a0: cet ensemble n'est plus rattaché à un "
                                       "catalogue ouvert."));
        stateNote_->show();
    } else {
        stateNote_->hide();
    }
}

// The wizard shares ownership of the writer. With none set, finRepublication() does its catalogue
// write directly, before returning.
void GalleryWizard::setEcrivain(std::shared_ptr<taches::EcrivainCatalogue> ecrivain) { ecrivain_ = std::move(ecrivain); }

// Ends a run started by doRepublish(). The photos passed are those really rendered, and the
// profile is the one read at the start of the run: rereading it here could record fingerprints for
// settings that were not sent.
void GalleryWizard::finRepublication(bool ok, const QList<QString>& messages, const QList<PhotoRecord>& envoyees,
                                     const QList<qint64>& retirees, const publish::RenderProfile& profil) {
    // A failed run records nothing, so its photos still differ from the published rows and remain
    // to republish.
    if (!ok) {
        republishWaiting_->hide();
        if (!messages.isEmpty()) {
            // At most five messages are shown, which keeps the box readable when many photos fail.
            QMessageBox::warning(this, tr("Republication"), QStringList(messages.mid(0, 5)).join(QLatin1Char('\n')));
        }
        // Restores the button's text and state, which doRepublish() changed when the run started.
        refreshState();
        return;
    }
    const int nEnvoyees = int(envoyees.size());
    const int nRetirees = int(retirees.size());
    // What went wrong for some photos, the run ending well.
    const QString details =
        messages.isEmpty() ? QString() : QLatin1Char('\n') + QStringList(messages.mid(0, 5)).join(QLatin1Char('\n'));
    // For 3 photos sent and 1 removed, %2 and %4 take the figures 3 and 1, while %3 and %5 take
    // the adjectives agreed with them.
    const QString bilan = tr("Republication terminée%1: %2 %3, %4 %5.")
                              .arg(theme::kNbsp)
                              .arg(nEnvoyees)
                              .arg(accorderAdjectif(nEnvoyees, tr("téléversée")))
                              .arg(nRetirees)
                              .arg(accorderAdjectif(nRetirees, tr("retirée")));
    // Without a set there is no row to update; the outcome is only displayed.
    if (catalog_ == nullptr || publishedSetId_ < 0) {
        republishWaiting_->hide();
        refreshState();
        stateNote_->setText(bilan + details);
        stateNote_->show();
        return;
    }

    // The fingerprints are taken here, from the records the job was handed.
    struct Ligne {
        // Plain values copied from the records, so the write depends neither on the wizard nor on
        // the lists passed in.
        std::int64_t photo = -1;
        std::string nom;
        std::string empreinte;
    };
    std::vector<Ligne> lignes;
    lignes.reserve(std::size_t(envoyees.size()));
    // An edit made while the job ran is not in these records. Its new state gives another
    // fingerprint, so the photo can show as modified again instead of passing for published.
    for (const PhotoRecord& r : envoyees)
        lignes.push_back({r.id, r.file_name.str(), publish::fingerprint(profil, publish::photoStateOf(r)).toStdString()});
    // Local copies keep "this" out of the closure, which may outlast the wizard. The catalogue is
    // held by a bare pointer and must stay alive until the write has run.
    Catalog* const catalogue = catalog_;
    const long long ensemble = publishedSetId_;
    // Returns an empty string on success, otherwise the reason for the refusal. The log text is
    // translated now, when the closure is built, not when it runs.
    auto ecriture = [catalogue, ensemble, lignes = std::move(lignes),
                     enlevees = std::vector<qint64>(retirees.begin(), retirees.end()),
                     journal = tr("Republication\u00a0: %1 %2, %3 %4")
                                   .arg(nEnvoyees)
                                   .arg(accorderAdjectif(nEnvoyees, tr("téléversée")))
                                   .arg(nRetirees)
                                   .arg(accorderAdjectif(nRetirees, tr("retirée")))
                                   .toStdString()]() -> std::string {
        // The write stops at the first refusal and does not undo the rows set before it. A fixed
        // text replaces an empty reason, because an empty result would read as success.
        std::string erreur;
        for (const Ligne& l : lignes) {
            // A photo removed from the catalogue meanwhile gets no row.
            if (!catalogue->photoById(l.photo)) continue;
            if (!catalogue->setPublishedPhoto(ensemble, l.photo, l.nom, l.empreinte, &erreur))
                return erreur.empty() ? std::string("enregistrement impossible") : erreur;
        }
        // A removed photo's row has to go, or the next comparison would list it as removed once
        // more.
        for (qint64 id : enlevees)
            if (!catalogue->removePublishedPhoto(ensemble, id, &erreur))
                return erreur.empty() ? std::string("retrait impossible") : erreur;
        // The history entry comes last, so it is written after the photo rows have been accepted.
        if (!catalogue->appendPublishedLog(ensemble, journal, &erreur))
            return erreur.empty() ? std::string("historique impossible") : erreur;
        return {};
    };
    // Told here while the wizard is open, else on its parent: a refusal is
    // never lost.
    QPointer<GalleryWizard> garde(this);
    // The parent is tracked too: if it has been destroyed, the pointer is null and the warning box
    // opens without a parent.
    QPointer<QWidget> parent = parentWidget();
    auto fin = [garde, parent, bilan, details](const QString& refus) {
        const QString texteRefus = tr("Republication faite, mais son enregistrement dans le catalogue a échoué%1: %2. "
                                      "Les photos non enregistrées restent à republier.")
                                       .arg(theme::kNbsp, refus);
        // With the wizard gone, success is silent and a refusal opens a box.
        if (!garde) {
            if (!refus.isEmpty()) QMessageBox::warning(parent, tr("Republication"), texteRefus);
            return;
        }
        // Must be cleared before refreshState(), which reads it to decide whether the button can
        // be enabled.
        garde->enregistrementEnCours_ = false;
        garde->republishWaiting_->hide();
        garde->refreshState();
        // Set after refreshState(), which would otherwise hide or replace this text.
        garde->stateNote_->setText(refus.isEmpty() ? bilan + details : texteRefus);
        garde->stateNote_->show();
    };
    if (!ecrivain_) {
        // Without a writer, the write and its report both finish before this method returns, so
        // the pending flag is not raised.
        fin(QString::fromStdString(ecriture()));
        return;
    }
    // Raised before the write is handed over, so a refreshState() in the meantime keeps the button
    // disabled until the closing callback clears it.
    enregistrementEnCours_ = true;
    republish_->setEnabled(false);
    // The parent remains when the wizard closes, so it is the preferred receiver; a wizard without
    // a parent receives the result itself.
    QObject* receveur = parent ? static_cast<QObject*>(parent.data()) : static_cast<QObject*>(this);
    ecrivain_->ecrire(std::move(ecriture), receveur, std::move(fin));
}

}  // namespace vantorel
