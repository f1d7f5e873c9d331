/*
 * Turns the catalogue's published sets into two-line rows, and clicks on them into signals. The
 * constructor and setCatalog both end in refresh, which rebuilds the list and chooses between it
 * and the message page. Each row carries its set's id, subtitle and link flag in item roles, so
 * drawing and the context menu need no catalogue access. The comments dialog goes back to the
 * catalogue with the id. The title label keeps its full text apart from the shown one, so it can
 * give way to the header's buttons and grow back.
 */
#include "ui/publish/galleries_panel.h"

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/publish/entete_espace.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/bouton_retour_bibliotheque.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Written by refresh for each row. idAt reads the id, SetDelegate the subtitle, and contextMenuAt
// the public flag that decides whether a link can be copied.
constexpr int kRoleId = Qt::UserRole;
constexpr int kRoleSousTitre = Qt::UserRole + 1;
constexpr int kRolePublic = Qt::UserRole + 2;

}  // namespace

// ---- TitreCedant

TitreCedant::TitreCedant(const QString& texte, QWidget* parent) : QLabel(parent), complet_(texte) {
    setText(texte);
}

// elider leaves the label alone when the shown text stays the same, so updateGeometry is called
// here to tell the layout that the wanted width may have changed with the full text.
void TitreCedant::poserTexte(const QString& texte) {
    complet_ = texte;
    elider();
    updateGeometry();
}

// Asks for the width of the full text even while a shortened one is shown; otherwise a squeezed
// title could not grow back. If the label's own hint is 40 px for a shown text of 34 px and the
// full text takes 90 px, the result is 40 + 90 - 34 = 96 px.
QSize TitreCedant::sizeHint() const {
    QSize s = QLabel::sizeHint();
    const QFontMetrics fm(font());
    s.rwidth() += fm.horizontalAdvance(complet_) - fm.horizontalAdvance(text());
    return s;
}

// One pixel lets the layout squeeze the title before the buttons; the height keeps the label's own
// minimum.
QSize TitreCedant::minimumSizeHint() const { return {1, QLabel::minimumSizeHint().height()}; }

void TitreCedant::resizeEvent(QResizeEvent* evenement) {
    QLabel::resizeEvent(evenement);
    elider();
}

// Cuts from the full text, not from the shown one, so a wider label gets its letters back. Setting
// the text only on a change avoids a needless layout request at each resize.
void TitreCedant::elider() {
    const QString montre = QFontMetrics(font()).elidedText(complet_, Qt::ElideRight, contentsRect().width());
    if (montre != text()) setText(montre);
}

// ---- SetDelegate

class SetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the row background first and the two lines over it. The painter is shared by the rows
    // of the view, hence the save and restore around the font, pen and hint changes.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const theme::Jetons& j = theme::detail::gJetons;
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        const QRect r = option.rect;
        // Selection wins over hover: a selected row under the pointer keeps the selected look,
        // with its 2 px bar at the left edge.
        if (option.state & QStyle::State_Selected) {
            p->fillRect(r, j.input);
            p->fillRect(QRect(r.left(), r.top(), 2, r.height()), j.brand);
        } else if (option.state & QStyle::State_MouseOver) {
            p->fillRect(r, j.hoverbg);
        }
        QFont f = p->font();
        f.setWeight(QFont::Weight(600));
        // A pixel size must be above zero. The lower bound matters for the subtitle, where a base
        // of 1 would give 0.
        f.setPixelSize(std::max(1, j.fontbase));
        p->setFont(f);
        p->setPen(j.txt);
        // QRect built from two points includes both corners, so the title is 18 px high (6 to 23)
        // and the subtitle 16 px (26 to 41). With 14 px at each side, a 200 px row leaves 172 px,
        // the same width given to elidedText.
        const QRect titre(QPoint(r.left() + 14, r.top() + 6), QPoint(r.right() - 14, r.top() + 23));
        p->drawText(titre, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                               r.width() - 28));
        f.setPixelSize(std::max(1, j.fontbase - 1));
        p->setFont(f);
        p->setPen(j.txtdim);
        const QRect sous(QPoint(r.left() + 14, r.top() + 26), QPoint(r.right() - 14, r.top() + 41));
        p->drawText(sous, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(index.data(kRoleSousTitre).toString(), Qt::ElideRight,
                                               r.width() - 28));
        p->restore();
    }

    // The same height for each row, as setUniformItemSizes on the list requires. The subtitle ends
    // at 41, which leaves 10 px under it.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 52}; }
};

// ---- GalleriesPanel

GalleriesPanel::GalleriesPanel(QWidget* parent) : QWidget(parent) {
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    QHBoxLayout* ligne = nullptr;
    QWidget* entete = espace::creerEntete(this, &ligne);
    auto* retour = new BoutonRetourBibliotheque(QStringLiteral("galeries.retour"), entete);
    connect(retour, &QToolButton::clicked, this, &GalleriesPanel::retourDemande);
    ligne->addWidget(retour);
    ligne->addSpacing(6);
    auto* titre = new TitreCedant(tr("Galeries"), entete);
    titre->setObjectName(QStringLiteral("galeries.titre"));
    espace::styliserTitre(titre);
    ligne->addWidget(titre);
    ligne->addStretch(1);
    importer_ = new QPushButton(tr("Importer une sélection…"), entete);
    importer_->setObjectName(QStringLiteral("galeries.importer"));
    importer_->setToolTip(tr("Ouvre la sélection renvoyée par un client et crée une collection par liste."));
    nouvelle_ = new QPushButton(tr("Nouvelle galerie…"), entete);
    nouvelle_->setObjectName(QStringLiteral("galeries.nouvelle"));
    for (QPushButton* b : {importer_, nouvelle_}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(22);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        ligne->addWidget(b);
    }
    connect(importer_, &QPushButton::clicked, this, &GalleriesPanel::importSelectionRequested);
    connect(nouvelle_, &QPushButton::clicked, this, &GalleriesPanel::newGalleryRequested);
    racine->addWidget(entete);

    auto* zone = new QWidget(this);
    pile_ = new QStackedLayout(zone);
    list_ = new QListWidget(zone);
    list_->setObjectName(QStringLiteral("galeries.liste"));
    list_->setFrameShape(QFrame::NoFrame);
    // The view does not take ownership of a delegate; the list as parent frees it.
    list_->setItemDelegate(new SetDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    list_->setUniformItemSizes(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette pal = list_->palette();
    pal.setColor(QPalette::Base, theme::detail::gJetons.deep);
    list_->setPalette(pal);
    list_->setProperty("apparenceFondCatalogue", true);
    connect(list_, &QListWidget::customContextMenuRequested, this, &GalleriesPanel::showContextMenu);
    // idAt answers -1 for a row without a usable id, and no signal leaves in that case.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const qint64 id = idAt(item);
        if (id >= 0) emit republishRequested(id);
    });
    vide_ = new QLabel(zone);
    vide_->setObjectName(QStringLiteral("galeries.vide"));
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setWordWrap(true);
    // Two pages of one stack: refresh shows either the rows or the message in the same place.
    pile_->addWidget(list_);
    pile_->addWidget(vide_);
    racine->addWidget(zone, 1);

    theme::reappliquerApparence(vide_, [] {
        const theme::Jetons& j = theme::detail::gJetons;
        return QStringLiteral("background:%1; color:%2; padding:24px;")
            .arg(j.deep.name(QColor::HexArgb), j.txtdim.name(QColor::HexArgb));
    });
    // Comes last because refresh touches the list, the message, both buttons and the stack. With
    // no catalogue yet, it shows the message page and disables the buttons.
    refresh();
}

void GalleriesPanel::setCatalog(std::shared_ptr<Catalog> catalog) {
    catalog_ = std::move(catalog);
    refresh();
}

// Rebuilds from nothing, so item pointers and the selection from before the call are gone
// afterwards. Code that must outlive a refresh should hold the set's id.
void GalleriesPanel::refresh() {
    list_->clear();
    const bool ouvert = catalog_ != nullptr;
    importer_->setEnabled(ouvert);
    nouvelle_->setEnabled(ouvert);
    if (!ouvert) {
        vide_->setText(tr("Aucun catalogue ouvert."));
        pile_->setCurrentWidget(vide_);
        return;
    }
    const std::vector<Catalog::PublishedSetRecord> ensembles = catalog_->listPublishedSets();
    // Holds back repainting until the rows have their subtitles.
    list_->setUpdatesEnabled(false);
    // The rows go in at once, then take their data.
    QStringList noms;
    noms.reserve(qsizetype(ensembles.size()));
    for (const Catalog::PublishedSetRecord& e : ensembles)
        noms << QString::fromStdString(e.name.empty() ? e.remotePath : e.name);
    list_->addItems(noms);
    // The list was cleared above and addItems keeps the order, so row n belongs to ensembles[n].
    for (int rang = 0; rang < int(ensembles.size()); ++rang) {
        const Catalog::PublishedSetRecord& e = ensembles[std::size_t(rang)];
        QListWidgetItem* item = list_->item(rang);
        item->setToolTip(noms[rang]);
        item->setData(kRoleId, qint64(e.id));
        QStringList parts;
        parts << compteEtNom(int(catalog_->publishedPhotos(e.id).size()), tr("photo"));
        // The last update is preferred, then the creation date. If the chosen text cannot be read
        // as a date, the subtitle has two parts, count and link state, instead of three.
        const QString date = formatDate(e.updatedAt.empty() ? e.createdAt : e.updatedAt);
        if (!date.isEmpty()) parts << date;
        const bool publicLien = !e.publicUrl.empty();
        parts << (publicLien ? tr("public") : tr("local"));
        item->setData(kRoleSousTitre, parts.join(QStringLiteral(" · ")));
        item->setData(kRolePublic, publicLien);
    }
    list_->setUpdatesEnabled(true);
    vide_->setText(tr("Aucune galerie publiée pour l'instant."));
    const QString aide =
        tr("«\u00a0Nouvelle galerie…\u00a0» publie la sélection courante · ou toute la grille si rien n'est sélectionné.");
    poserAideWidget(vide_, aide);
    poserAideWidget(nouvelle_, aide);
    // The cast gives both branches one type, as QLabel* and QListWidget* do not convert to each
    // other.
    pile_->setCurrentWidget(ensembles.empty() ? static_cast<QWidget*>(vide_) : list_);
}

// The conversion flag separates a missing id from a real 0, which toLongLong would also return on
// failure.
qint64 GalleriesPanel::idAt(QListWidgetItem* item) {
    if (item == nullptr) return -1;
    bool ok = false;
    const qint64 id = item->data(kRoleId).toLongLong(&ok);
    return ok ? id : -1;
}

QString GalleriesPanel::formatDate(const std::string& iso) {
    if (iso.empty()) return {};
    const QDateTime t = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODate);
    if (!t.isValid()) return {};
    return t.toString(QStringLiteral("dd/MM/yyyy")) + theme::kNbsp + QStringLiteral("· ") +
           t.toString(QStringLiteral("hh:mm"));
}

// The actions capture the id and not the item, since a refresh while the menu is open destroys the
// items.
QMenu* GalleriesPanel::contextMenuAt(const QPoint& pos) {
    QListWidgetItem* item = list_->itemAt(pos);
    if (item == nullptr) return nullptr;
    const qint64 id = idAt(item);
    const bool publicLien = item->data(kRolePublic).toBool();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("galeries.menu"));
    connect(menu->addAction(tr("Republier…")), &QAction::triggered, this, [this, id] { emit republishRequested(id); });
    if (publicLien)
        connect(menu->addAction(tr("Copier le lien")), &QAction::triggered, this,
                [this, id] { emit copyLinkRequested(id); });
    connect(menu->addAction(tr("Commentaires du client…")), &QAction::triggered, this, [this, id] { showComments(id); });
    menu->addSeparator();
    connect(menu->addAction(tr("Supprimer")), &QAction::triggered, this, [this, id] { emit deleteRequested(id); });
    return menu;
}

void GalleriesPanel::showContextMenu(const QPoint& pos) {
    QMenu* menu = contextMenuAt(pos);
    if (menu == nullptr) return;
    // popup returns at once, so the menu must live on after this method; it deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list_->viewport()->mapToGlobal(pos));
}

// Returns no lines and leaves *texte untouched without a catalogue or a known set. A set without
// comments also gives no lines, but does get a main text.
QStringList GalleriesPanel::commentLines(qint64 setId, QString* texte) const {
    QStringList lignes;
    if (!catalog_) return lignes;
    const std::optional<Catalog::PublishedSetRecord> ensemble = catalog_->publishedSetById(setId);
    if (!ensemble) return lignes;
    const std::vector<Catalog::GalleryCommentRecord> commentaires = catalog_->galleryComments(ensemble->remotePath);
    const std::string* envoiPrecedent = nullptr;
    // A heading is added when the sending date differs from that of the comment before. Dates A,
    // A, B give heading, two lines, heading, one line. Only neighbours are compared, so A, B, A
    // would give three headings.
    for (const Catalog::GalleryCommentRecord& c : commentaires) {
        if (envoiPrecedent == nullptr || *envoiPrecedent != c.sentAt) {
            QString date = formatDate(c.sentAt);
            if (date.isEmpty()) date = tr("date inconnue");
            const QString client =
                c.clientName.empty() ? QString() : QStringLiteral(" · %1").arg(QString::fromStdString(c.clientName));
            // Both values go in with one arg call, so a client name containing "%1" is not filled
            // in again.
            lignes << tr("Envoi du %1%2").arg(date, client);
        }
        // Points into commentaires, which is not modified during the loop. Iterating over copies
        // would leave this pointer dangling.
        envoiPrecedent = &c.sentAt;
        lignes << QStringLiteral("    ") +
                      commentLine(*catalog_, c.photoId, c.proofNumber, QString::fromStdString(c.comment));
    }
    if (texte != nullptr) {
        const int n = int(commentaires.size());
        *texte = n == 0 ? tr("Aucun commentaire reçu pour cette galerie.")
                        : tr("%1 %2.").arg(compteEtNom(n, tr("commentaire")), accorderAdjectif(n, tr("reçu")));
    }
    return lignes;
}

void GalleriesPanel::showComments(qint64 setId) {
    // Checked again here because the id comes from a menu action, and the set may have gone since
    // the menu was built.
    if (!catalog_ || !catalog_->publishedSetById(setId)) return;
    QString texte;
    const QStringList lignes = commentLines(setId, &texte);
    QMessageBox boite(QMessageBox::Information, tr("Commentaires du client"), texte, QMessageBox::Ok, this);
    boite.setObjectName(QStringLiteral("galeries.commentaires"));
    // The client wrote them: shown as they are, never as markup.
    boite.setTextFormat(Qt::PlainText);
    if (!lignes.isEmpty()) {
        boite.setInformativeText(lignes.join(QLatin1Char('\n')));
        // Qt creates this label when an informative text is first set, so it can only be looked up
        // afterwards.
        if (auto* informatif = boite.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            informatif->setTextFormat(Qt::PlainText);
    }
    boite.exec();
}

}  // namespace vantorel

#include "moc_galleries_panel.cpp"
