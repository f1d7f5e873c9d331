// The people page's lists: the people read from the index, their rows and
// how a row is painted, the photos of each person and the suggestions of the
// last analysis.
#include "ui/library/views/volet_personnes.h"
#include "ui/library/views/volet_personnes_p.h"

#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Turns the content of the people index into the page's two lists and answers questions about
// people and their photos. actualiser reads the index into `d->liste`, reconstruireListe makes the
// rows from that copy and from the stored suggestions, and this delegate paints them from their
// item roles. Selections and suggestions then act on person and face ids, not on row numbers,
// because heading rows shift the people list. Most lookups use the copy of the last reload, so a
// change to the index must be followed by actualiser before they reflect it.
class DelegatePersonne final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        using namespace theme::detail;
        const QRect r = option.rect;
        const int gauche = r.left(), haut = r.top(), droite = r.right(), bas = r.bottom();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QFont police = option.font;
        police.setStyle(QFont::StyleNormal);
        const QString texte = index.data(Qt::DisplayRole).toString();
        // A heading is text only, without background, disc or count. This branch returns early, so
        // it needs its own restore to match the save above.
        if (index.data(rolespersonnes::EnTete).toBool()) {
            police.setPixelSize(gJetons.fontsect);
            police.setWeight(QFont::DemiBold);
            painter->setFont(police);
            painter->setPen(gJetons.txtlab);
            painter->drawText(QRect(QPoint(gauche + 8, haut), QPoint(droite - 8, bas)), Qt::AlignLeft | Qt::AlignBottom,
                              texte);
            painter->restore();
            return;
        }
        // A default QColor is invalid, which stands for a row neither selected nor hovered; no
        // background is then drawn. Selection is tested first and wins over hovering.
        QColor fond;
        if (option.state & QStyle::State_Selected) {
            if (gTheme == 0)
                fond = gJetons.pressbg;
            else if (gTheme == 2)
                fond = QColor(214, 214, 214);
            else
                fond = gNuit == 0 ? QColor(72, 72, 72) : QColor(58, 58, 58);
        } else if (option.state & QStyle::State_MouseOver) {
            fond = gJetons.hoverbg;
        }
        if (fond.isValid()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(fond);
            painter->drawRoundedRect(QRectF(gauche + 2, haut + 2, droite - gauche - 4, bas - haut - 3), 8, 8);
        }
        // QRect's bottom is top + height - 1, hence 29 for a disc of 30. In a row 40 high, bas -
        // haut is 39 and the disc starts (39 - 29) / 2 = 5 below the top, leaving 5 on both sides.
        const QRectF disque(gauche + 8, haut + (bas - haut - 29) / 2.0, 30, 30);
        const QIcon icone = index.data(Qt::DecorationRole).value<QIcon>();
        if (icone.isNull()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(gJetons.hoverbg);
            painter->drawEllipse(disque);
        } else {
            // The inner save and restore confine the circular clip to the thumbnail; without them
            // the name and the count would be clipped to the disc too.
            painter->save();
            QPainterPath cercle;
            cercle.addEllipse(disque);
            painter->setClipPath(cercle);
            // The pixmap is asked for at 60, twice the side of the disc, which keeps detail on
            // dense screens.
            painter->drawPixmap(disque.toRect(), icone.pixmap(QSize(60, 60), QIcon::Normal, QIcon::Off));
            painter->restore();
        }
        police.setPixelSize(gTheme == 0 ? gJetons.fontbase : 13);
        painter->setFont(police);
        int limite = droite - 10;
        const int n = index.data(rolespersonnes::NbPhotos).toInt();
        // A negative number would leave the count out and give its space to the name.
        if (n >= 0) {
            const QString compte = QString::number(n);
            const int w = painter->fontMetrics().horizontalAdvance(compte);
            painter->setPen(gJetons.txtdim);
            painter->drawText(QRect(QPoint(droite - 10 - w, haut), QPoint(droite - 11, bas)),
                              Qt::AlignRight | Qt::AlignVCenter, compte);
            limite = droite - w - 20;
        }
        // With gauche 0, droite 239 and a count 14 wide, the count starts at 215 and limite is
        // 205. The name gets 205 - 38 - 10 = 157, so it runs from 48 to 205 and stays 10 clear of
        // the count. In a very narrow panel the width stops at 0.
        const int largeur = std::max(0, limite - (gauche + 38) - 10);
        painter->setPen(gJetons.txt);
        painter->drawText(QRect(gauche + 48, haut, largeur, bas - haut + 1), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(texte, Qt::ElideRight, largeur));
        painter->restore();
    }

    // The width comes from the base class; the heights are fixed, lower for headings than for
    // people.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                index.data(rolespersonnes::EnTete).toBool() ? 26 : 40};
    }
};

}  // namespace

// The list becomes the delegate's parent and deletes it; setting a delegate on a view does not
// transfer ownership.
QAbstractItemDelegate* creerDelegatePersonne(QListWidget* liste) { return new DelegatePersonne(liste); }

void VoletPersonnes::actualiser() {
    // The copy is emptied first, so without a catalogue or an open index the rest of the method
    // shows an empty page instead of the previous people.
    d->liste = {};
    if (d->catalogue) ouvrirIndex(false, nullptr);
    if (indexOuvert())
        d->liste = personnes::composerListe(d->indexPersonnes.listerPersonnes(false),
                                            d->indexPersonnes.visagesAvecPersonne(), d->montrerIncertains);
    // The rows are built with the thumbnails already in memory before chargerVignettes is called,
    // so the list does not wait for images.
    reconstruireListe();
    majEtat();
    chargerVignettes();
    emit personnesRelues();
}

void VoletPersonnes::reconstruireListe() {
    // Clearing deletes the items, so a row pointer kept from before this call is no longer valid.
    d->liste_->clear();
    bool entete = false;
    for (const people::Personne& p : d->liste.affichees) {
        const bool confirmee = p.etat == people::kPersonneConfirmee;
        // The heading goes in once, before the first unconfirmed person, which relies on confirmed
        // people coming first in `affichees`. For A and B confirmed, then C and D, the rows are A,
        // B, heading, C, D: C is at row 3 although its index is 2.
        if (!confirmee && !entete) {
            auto* titre = new QListWidgetItem(tr("À nommer"), d->liste_);
            titre->setData(rolespersonnes::EnTete, true);
            titre->setFlags(Qt::NoItemFlags);
            entete = true;
        }
        const QString libelle = libellePersonne(p);
        auto* item = new QListWidgetItem(libelle, d->liste_);
        // Face 0 means no representative face. It finds no thumbnail, and the delegate paints a
        // plain disc for the missing icon.
        const qint64 visage = d->liste.representatifs.value(p.id, 0);
        item->setData(rolespersonnes::Personne, qint64(p.id));
        item->setData(rolespersonnes::NbPhotos, int(d->liste.photos.value(p.id).size()));
        item->setData(rolespersonnes::Visage, visage);
        item->setToolTip(confirmee ? libelle : tr("Nommez ce groupe ou validez ses visages pour le confirmer."));
        const QImage image = d->vignettes.value(visage);
        if (!image.isNull()) item->setIcon(QIcon(QPixmap::fromImage(image)));
    }
    d->listeSuggestions->clear();
    const QLocale locale;
    for (const people::SuggestionVisage& s : d->suggestions) {
        qint64 id = s.personne;
        // A suggestion without a person compares two faces. The other face may have joined a
        // person since the analysis, so its current person is looked up at each rebuild.
        if (id == 0 && s.autreVisage != 0) id = personneDuVisage(s.autreVisage);
        QString nom = tr("un autre visage");
        if (id != 0) {
            const auto p = std::find_if(d->liste.affichees.begin(), d->liste.affichees.end(),
                                        [id](const people::Personne& q) { return q.id == id; });
            people::Personne trouvee;
            // Listed people are found in the copy; one that is not listed is read from the index.
            // If neither knows the id, the general wording set above stays.
            if (p != d->liste.affichees.end())
                nom = libellePersonne(*p);
            else if (d->indexPersonnes.personne(id, &trouvee))
                nom = libellePersonne(trouvee);
        }
        // Each suggestion adds one row in order, so a row number here equals the index that
        // accepterSuggestion and ecarterSuggestion expect.
        auto* item = new QListWidgetItem(tr("Ce visage ressemble à %1 (similarité %2)")
                                             .arg(nom, locale.toString(double(s.similarite), 'f', 2)),
                                         d->listeSuggestions);
        item->setData(rolespersonnes::Visage, qint64(s.visage));
    }
}

QList<qint64> VoletPersonnes::personnesAffichees() const {
    QList<qint64> ids;
    ids.reserve(qsizetype(d->liste.affichees.size()));
    for (const people::Personne& p : d->liste.affichees) ids.append(p.id);
    return ids;
}

QSet<qint64> VoletPersonnes::photosDePersonne(qint64 personne) const {
    if (!indexOuvert()) return {};
    // For a listed person this is the very set whose size the row shows as its count.
    if (const auto connues = d->liste.photos.constFind(personne); connues != d->liste.photos.constEnd())
        return *connues;
    // Not listed (ignored, or every face hidden): read from the index.
    people::Personne p;
    if (!d->indexPersonnes.personne(personne, &p)) return {};
    QSet<qint64> visibles;
    for (const people::Visage& v : d->indexPersonnes.visagesDePersonne(personne))
        if (personnes::visageVisible(v, d->montrerIncertains)) visibles.insert(v.photoId);
    QSet<qint64> photos;
    // A photo must pass both tests: be returned by the index for this person and hold one of its
    // visible faces. If the index returns photos 4, 7 and 9 and the face in 9 is hidden, the
    // result is 4 and 7.
    for (const int64_t id : d->indexPersonnes.photosDePersonne(personne, p.etat == people::kPersonneConfirmee))
        if (visibles.contains(id)) photos.insert(id);
    return photos;
}

QSet<qint64> VoletPersonnes::photosDesPersonnes() const {
    QSet<qint64> toutes;
    // A photo showing two listed people enters the set once, so the result can be smaller than the
    // sum of the row counts.
    for (const qint64 id : personnesAffichees()) toutes.unite(photosDePersonne(id));
    return toutes;
}

qint64 VoletPersonnes::personneDuVisage(qint64 visage) const {
    if (visage == 0 || !indexOuvert()) return 0;
    // The answer comes from the last reload, not from a query, and an unknown or free face gives
    // 0.
    return d->liste.personneDuVisage.value(visage, 0);
}

void VoletPersonnes::choisirPersonne(qint64 personne) {
    // Rows are matched by stored id. Heading rows have no person and read as id 0, so they are
    // excluded explicitly.
    for (int i = 0; i < d->liste_->count(); ++i)
        if (d->liste_->item(i)->data(rolespersonnes::Personne).toLongLong() == personne &&
            !d->liste_->item(i)->data(rolespersonnes::EnTete).toBool())
            d->liste_->setCurrentRow(i);
    people::Personne p;
    // The index decides here, not the list: a person without a row can still be chosen, while an
    // unknown id emits nothing.
    if (!d->indexPersonnes.personne(personne, &p)) return;
    emit personneChoisie(personne, libellePersonne(p), photosDePersonne(personne));
}

void VoletPersonnes::surClic(QListWidgetItem* item) {
    if (item == nullptr || item->data(rolespersonnes::EnTete).toBool()) return;
    choisirPersonne(item->data(rolespersonnes::Personne).toLongLong());
}

int VoletPersonnes::nombreSuggestions() const { return int(d->suggestions.size()); }

bool VoletPersonnes::accepterSuggestion(int index) {
    if (index < 0 || index >= nombreSuggestions() || !indexOuvert() || d->analyseEnCours) return false;
    // A copy is taken, since the entry is erased further down.
    const people::SuggestionVisage s = d->suggestions[std::size_t(index)];
    qint64 cible = s.personne;
    if (cible == 0 && s.autreVisage != 0) cible = personneDuVisage(s.autreVisage);
    // With a target person, the face is first attached to it and then confirmed, and a failed
    // first write skips the second. Without one, the two faces together become a new unnamed
    // person, for which an id of 0 means failure.
    const bool ecrit = cible != 0 ? d->indexPersonnes.proposerAppartenance(s.visage, cible) &&
                                        d->indexPersonnes.confirmerVisage(s.visage)
                                  : d->indexPersonnes.separer({s.visage, s.autreVisage}, std::string()) != 0;
    if (!ecrit) {
        // The first of the two writes may have gone through, so the page is reloaded even on
        // failure. The suggestion stays and can be tried again.
        actualiser();
        return false;
    }
    // The entry goes before the reload, which rebuilds the rows from what remains. Later
    // suggestions move up by one, so an index held by a caller is out of date after this.
    d->suggestions.erase(d->suggestions.begin() + index);
    actualiser();
    return true;
}

void VoletPersonnes::ecarterSuggestion(int index) {
    if (index < 0 || index >= nombreSuggestions()) return;
    d->suggestions.erase(d->suggestions.begin() + index);
    // Nothing was written to the index, so rebuilding the rows is enough and the people are not
    // read again.
    reconstruireListe();
    majEtat();
}

}  // namespace vantorel
