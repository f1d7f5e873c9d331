#include "ui/library/views/metadata_panel.h"
#include "ui/library/views/options_vues.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "platform/fenetre_native.h"
#include "ui/library/library_model.h"
#include "ui/library/views/identite.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

QString metadataFiletCouleur() {
    using namespace theme::detail;
    QColor c;
    if (gTheme == 0)
        c = gJetons.bord;
    else if (gTheme == 2)
        c = QColor(0xd0, 0xd0, 0xd0);
    else if (gVerre && !verre::detail::gOpaque)
        c = QColor(255, 255, 255, 26);
    else
        c = QColor(0x38, 0x38, 0x38);
    // The #rrggbb form drops the alpha, so it serves opaque colours only; the translucent white
    // (26 of 255, about 10 %) goes through rgbaCss.
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : theme::rgbaCss(c, c.alphaF());
}

}  // namespace

MetadataPanel::MetadataPanel(QWidget* parent) : QWidget(parent) {
    buildUi();
    updateInteractiveState();
    const QString fichier = options_vues::catalogueMetadonnees();
    if (!fichier.isEmpty()) {
        std::shared_ptr<Catalog> demo = Catalog::open(fichier.toStdString());
        if (demo) {
            QList<qint64> ids;
            for (const PhotoRecord& r : demo->listPhotos(PhotoFilter{})) ids.append(r.id);
            setPhotos(std::move(demo), ids);
        }
    }
    // Runs last so that the samples replace whatever the selection put in the fields. They raise
    // no edit flag, so applyToSelection does not take them for changes.
    if (options_vues::demoMetadonnees()) {
        const QString auteur = identite::auteurParDefaut();
        const QString textes[4] = {QStringLiteral("Coucher de soleil sur la côte"),
                                   QStringLiteral("Marée basse, lumière rasante, Finistère."),
                                   identite::indicationCopyright(),
                                   auteur.isEmpty() ? QCoreApplication::translate("Identite", "Votre nom") : auteur};
        for (int i = 0; i < 4; ++i) {
            champs_[i]->setText(textes[i]);
            champs_[i]->setEnabled(true);
            champs_[i]->setCursorPosition(0);
        }
        compte_->setText(tr("Aperçu de démonstration"));
    }
}

MetadataPanel::~MetadataPanel() = default;

void MetadataPanel::buildUi() {
    setMinimumWidth(240);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(8, 12, 8, 12);
    colonne->setSpacing(8);
    compte_ = new QLabel(this);
    compte_->setWordWrap(true);
    colonne->addWidget(compte_);
    infos_ = new QLabel(this);
    infos_->setObjectName(QStringLiteral("metadataInformationsPhoto"));
    infos_->setTextFormat(Qt::RichText);
    infos_->setWordWrap(true);
    infos_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    colonne->addWidget(infos_);
    filet_ = new QFrame(this);
    filet_->setObjectName(QStringLiteral("metadataFiletGroupes"));
    filet_->setFixedHeight(1);
    filet_->hide();
    theme::reappliquerApparence(filet_, [] {
        // The selector matches the object name set above, and the two must change together. The
        // colour is computed inside the function, so each call uses the theme of that moment.
        return QStringLiteral("QFrame#metadataFiletGroupes { background:%1; border:none; }").arg(metadataFiletCouleur());
    });
    colonne->addWidget(filet_);
    auto* formulaire = new QFormLayout;
    formulaire->setLabelAlignment(Qt::AlignLeft);
    formulaire->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formulaire->setSpacing(8);
    const QString libelles[4] = {tr("Titre"), tr("Légende"), tr("Copyright"), tr("Auteur")};
    for (int i = 0; i < 4; ++i) {
        champs_[i] = new QLineEdit(this);
        champs_[i]->setClearButtonEnabled(true);
        // textEdited comes from user edits, never from setText, so filling the fields from the
        // catalogue does not mark them as changed.
        connect(champs_[i], &QLineEdit::textEdited, this, [this, i] { modifie_[i] = true; });
        formulaire->addRow(libelles[i], champs_[i]);
    }
    colonne->addLayout(formulaire);
    boutonAppliquer_ = new QPushButton(tr("Appliquer à la sélection"), this);
    connect(boutonAppliquer_, &QPushButton::clicked, this, &MetadataPanel::applyToSelection);
    colonne->addWidget(boutonAppliquer_);
    colonne->addStretch();
}

void MetadataPanel::setPhotos(std::shared_ptr<Catalog> catalogue, const QList<qint64>& ids) {
    catalogue_ = std::move(catalogue);
    ids_ = ids;
    actualiserInfos();
    // Edits not yet applied are dropped here, so text typed for one selection cannot be written to
    // the next. reloadFromSelection leaves the flags alone; its callers clear them.
    modifie_.fill(false);
    reloadFromSelection();
    updateInteractiveState();
}

void MetadataPanel::actualiserInfos(const PhotoRecord* ligne) {
    infos_->clear();
    if (catalogue_ && ids_.size() == 1) {
        std::optional<PhotoRecord> r;
        // A row handed in spares the catalogue query, but only when it is the selected photo; a
        // row with another id is ignored and the photo is read instead.
        if (ligne != nullptr && ligne->id == ids_.front())
            r = *ligne;
        else
            r = catalogue_->photoById(ids_.front());
        if (r) {
            const QString drapeau = r->flag == 1 ? tr("Retenue") : r->flag == -1 ? tr("Rejetée") : tr("Aucun");
            QString ext = QString::fromStdString(r->ext);
            if (ext.isEmpty()) ext = QFileInfo(QString::fromStdString(r->file_name)).suffix();
            // The label is rich text, so the extension and path are escaped, or a < in them would
            // be read as markup. The multi-argument arg replaces its places in one pass, so a %2
            // inside an inserted value stays as it is. 26,214,400 bytes show as 25.00 Mo.
            infos_->setText(LibraryModel::tooltipFor(*r) +
                            tr("<p>Format : %1<br>Taille : %2 Mo<br>Note : %3 / 5<br>Drapeau : %4</p>")
                                .arg(ext.toUpper().toHtmlEscaped(),
                                     QString::number(double(r->file_size) / 1048576.0, 'f', 2),
                                     QString::number(r->rating), drapeau) +
                            tr("<p>Fichier : %1</p>").arg(QString::fromStdString(r->file_path).toHtmlEscaped()));
        }
    }
    filet_->setVisible(!infos_->text().isEmpty());
}

void MetadataPanel::reloadFromSelection() {
    if (!catalogue_ || ids_.isEmpty()) {
        for (QLineEdit* c : champs_) {
            c->clear();
            c->setPlaceholderText(QString());
        }
        compte_->setText(tr("Aucune photo sélectionnée"));
        return;
    }
    // One aggregate query for the whole selection: a select-all of a large
    // library reads four values per field, not a record per photo.
    const IptcCommon commun = catalogue_->commonIptcOfPhotos(std::vector<std::int64_t>(ids_.cbegin(), ids_.cend()))
                                  .value_or(IptcCommon{0, std::string(), std::string(), std::string(), std::string()});
    // A value that is set, even to an empty string, is common to the selection; an unset one means
    // the photos differ. A query without a result was replaced above by zero photos and four empty
    // strings, so the fields go blank rather than announce multiple values.
    const std::optional<std::string>* valeurs[4] = {&commun.title, &commun.caption, &commun.copyright, &commun.creator};
    for (int i = 0; i < 4; ++i) {
        if (valeurs[i]->has_value()) {
            champs_[i]->setText(QString::fromStdString(**valeurs[i]));
            champs_[i]->setCursorPosition(0);
            champs_[i]->setPlaceholderText(QString());
        } else {
            champs_[i]->clear();
            champs_[i]->setPlaceholderText(tr("(valeurs multiples)"));
        }
    }
    const int n = int(commun.photos);
    compte_->setText(n == 1 ? tr("1 photo sélectionnée") : tr("%1 photos sélectionnées").arg(n));
}

void MetadataPanel::updateInteractiveState() {
    const bool actif = catalogue_ != nullptr && !ids_.isEmpty();
    for (QLineEdit* c : champs_) c->setEnabled(actif);
    boutonAppliquer_->setEnabled(actif);
}

void MetadataPanel::applyToSelection() {
    if (!catalogue_ || ids_.isEmpty()) return;
    if (!(modifie_[0] || modifie_[1] || modifie_[2] || modifie_[3])) {
        emit statusMessage(tr("Aucun champ modifié : rien à appliquer."));
        return;
    }
    // All four texts are copied, but an untouched field with multiple values is blank, so the mask
    // has to say which ones the user changed. A field emptied by typing is flagged and goes out as
    // an empty text.
    IptcFields champs;
    champs.title = champs_[0]->text().toStdString();
    champs.caption = champs_[1]->text().toStdString();
    champs.copyright = champs_[2]->text().toStdString();
    champs.creator = champs_[3]->text().toStdString();
    IptcMask masque;
    masque.title = modifie_[0];
    masque.caption = modifie_[1];
    masque.copyright = modifie_[2];
    masque.creator = modifie_[3];
    if (!ecrivain_) ecrivain_ = std::make_shared<taches::EcrivainCatalogue>();
    ++ecritures_;
    const QList<qint64> ecrits = ids_;
    // The task works on its own copies, and its shared handle keeps the catalogue alive, so a new
    // selection or catalogue in the meantime does not alter the write.
    ecrivain_->ecrire(
        [catalogue = catalogue_, ids = std::vector<std::int64_t>(ids_.begin(), ids_.end()), champs, masque] {
            std::string erreur;
            if (catalogue->setIptcOnPhotos(ids, champs, masque, &erreur)) return std::string();
            // An empty string means success to the callback below, so a refusal without a reason
            // gets a text of its own.
            return erreur.empty() ? std::string("écriture refusée") : erreur;
        },
        this,
        [this, catalogue = catalogue_, ecrits](const QString& refus) {
            --ecritures_;
            // A refusal leaves the flags and texts as they are, so pressing the button again on
            // the same selection sends the edits once more.
            if (!refus.isEmpty()) {
                emit statusMessage(tr("Échec de l'écriture des métadonnées : %1").arg(refus));
                return;
            }
            // The edits were of this selection: the fields show what is stored.
            if (catalogue == catalogue_ && ecrits == ids_) {
                modifie_.fill(false);
                reloadFromSelection();
            }
            emit statusMessage(ecrits.size() == 1 ? tr("Métadonnées appliquées à 1 photo.")
                                                  : tr("Métadonnées appliquées à %1 photos.").arg(ecrits.size()));
            // Carries the photos written, not the current selection, which may have moved on.
            emit metadataApplied(ecrits);
        });
}

}  // namespace vantorel

#include "moc_metadata_panel.cpp"
