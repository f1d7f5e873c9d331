/*
 * Sizes and paints the cells of a thumbnail strip. A cell's width follows its aspect ratio, taken
 * first from the model or a default, then corrected once paint sees the real thumbnail: paint
 * caches the measured ratio and signals the change, and sizeHint then answers from that cache.
 * Height, current row, caption switch and enlargements are read through pointers at each call, so
 * their owner changes them without calling the delegate.
 */
#include <QCoreApplication>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/fenetre_native.h"
#include "ui/library/library_model.h"
#include "ui/library/renfort.h"
#include "ui/library/views/filmstrip_delegate_p.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

int bandeArrondi(double v) { return int(std::lround(v)); }

QColor bandeFondAttente() {
    using namespace theme::detail;
    if (gTheme == 2) return QColor(244, 244, 244);
    if (gTheme == 1) return !gVerre && gNuit != 0 ? QColor(44, 44, 44) : QColor(28, 28, 28);
    return gJetons.raised;
}

}  // namespace

// The pointers are kept and later dereferenced without a null check, so the pointed values must
// exist for as long as the delegate is used.
ThumbDelegate::ThumbDelegate(const int* ligneCourante, const int* hauteurVignette, const bool* bandeauExif,
                             const QHash<int, double>* grossissements, QObject* parent)
    : QStyledItemDelegate(parent),
      ligneCourante_(ligneCourante),
      hauteurVignette_(hauteurVignette),
      bandeauExif_(bandeauExif),
      grossissements_(grossissements) {}

// A measured ratio wins over the model's, which is clamped to 0.25..4; a missing or non-positive
// one gives 1.5.
double ThumbDelegate::rapport(const QModelIndex& index) const {
    const auto it = rapports_.constFind(QPersistentModelIndex(index));
    if (it != rapports_.constEnd() && it.key().isValid()) return it.value();
    const double a = index.data(LibraryModel::AspectRole).toDouble();
    return a > 0.0 ? std::clamp(a, 0.25, 4.0) : 1.5;
}

void ThumbDelegate::oublierRapports() { rapports_.clear(); }

// Persistent keys turn invalid when their rows leave the model, and their entries would otherwise
// pile up. erase returns the next position, so the iterator advances only past kept entries.
void ThumbDelegate::elaguerRapports() {
    for (auto it = rapports_.begin(); it != rapports_.end();) {
        if (it.key().isValid())
            ++it;
        else
            it = rapports_.erase(it);
    }
}

// With a ratio of 1.5 and a height of 100 the cell is 158 by 110; the margin leaves room for the
// enlarged 156 by 104 box that paint draws at an enlargement of 1.
QSize ThumbDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int h = *hauteurVignette_;
    return QSize(bandeArrondi(rapport(index) * h) + 8, h + 10);
}

void ThumbDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const theme::Jetons& j = theme::detail::gJetons;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);

    const QVariant deco = index.data(Qt::DecorationRole);
    QPixmap vignette;
    if (deco.canConvert<QPixmap>() && deco.typeId() == QMetaType::QPixmap)
        vignette = deco.value<QPixmap>();
    else if (deco.typeId() == QMetaType::QImage)
        vignette = QPixmap::fromImage(deco.value<QImage>());
    else if (deco.typeId() == QMetaType::QIcon)
        vignette = deco.value<QIcon>().pixmap(QSize(4 * *hauteurVignette_, *hauteurVignette_));

    if (!vignette.isNull() && vignette.height() > 0) {
        const double m = std::clamp(double(vignette.width()) / double(vignette.height()), 0.25, 4.0);
        // The tolerance ignores rounding differences in thumbnail sizes. The ratio is stored
        // before the signal so that a sizeHint call made in response already sees it, and the next
        // paint finds no difference and does not signal again.
        if (std::abs(m - rapport(index)) > 0.01) {
            rapports_.insert(QPersistentModelIndex(index), m);
            emit const_cast<ThumbDelegate*>(this)->sizeHintChanged(index);
        }
    }
    // Read again because the block above may have just replaced the ratio.
    const double r = rapport(index);
    const double g = grossissements_->value(index.row(), 0.0);
    const int h = *hauteurVignette_;
    const int H = bandeArrondi((1.0 + 0.04 * g) * h);
    const int W = bandeArrondi(r * H);
    const QRect cellule = option.rect;
    const QPoint centre((cellule.left() + cellule.right()) / 2, (cellule.top() + cellule.bottom()) / 2);
    QRect boite(centre - QPoint(W / 2, H / 2), QSize(W, H));

    if (vignette.isNull()) {
        if (!verreflottant::actif()) painter->fillRect(boite, bandeFondAttente());
        // Codes other than 1 to 3 leave the text empty, so the placeholder stays without a
        // message.
        const int k = index.data(LibraryModel::ThumbFailureRole).toInt();
        QString texte;
        if (k == 1) texte = QCoreApplication::translate("EtatFichierPhoto", "Fichier introuvable");
        if (k == 2) texte = QCoreApplication::translate("EtatFichierPhoto", "Fichier indisponible");
        if (k == 3) texte = QCoreApplication::translate("EtatFichierPhoto", "Aperçu impossible");
        if (!texte.isEmpty()) {
            QFont f = painter->font();
            f.setPointSizeF(9.5);
            f.setStyle(QFont::StyleNormal);
            painter->setFont(f);
            painter->setPen(j.txtdis);
            painter->drawText(boite.adjusted(3, 0, -3, 0), Qt::AlignCenter | Qt::TextWordWrap, texte);
        }
    } else {
        // Fits the image inside the box without distortion, which matters when its ratio was
        // clamped: a 1000 by 200 thumbnail in a 400 by 100 box becomes 400 by 80, moved down by
        // 10. The box shrinks to match, so the caption and frame below follow the image.
        const QSize cible = vignette.size().scaled(boite.size(), Qt::KeepAspectRatio);
        boite = QRect(boite.topLeft() + QPoint((boite.width() - cible.width()) / 2, (boite.height() - cible.height()) / 2),
                      cible);
        if (index.data(LibraryModel::FlagRole).toInt() == -1) painter->setOpacity(0.55);
        const QPixmap dessin = renfort::renforcerPixmap(vignette);
        painter->drawPixmap(QRectF(boite), dessin, QRectF(dessin.rect()));
        // Restored here so that the caption and frame of a dimmed image stay at full strength.
        painter->setOpacity(1.0);
    }

    if (*bandeauExif_) {
        const QString texte = index.data(LibraryModel::ExifRole).toString();
        if (!texte.isEmpty()) {
            // Both corners are inclusive, so the strip is 11 units high.
            const QRect bande(QPoint(boite.left(), boite.bottom() - 10), QPoint(boite.right(), boite.bottom()));
            painter->fillRect(bande, QColor(0, 0, 0, 153));
            QFont f = painter->font();
            f.setPixelSize(8);
            f.setStyle(QFont::StyleNormal);
            painter->setFont(f);
            // On the dark strip: the secondary text colour, light in the
            // studio light theme too.
            painter->setPen(theme::detail::gTheme == 2 ? QColor(255, 255, 255, 200) : j.txtdim);
            const QString elide = painter->fontMetrics().elidedText(texte, Qt::ElideRight, boite.width() - 4);
            painter->drawText(bande, Qt::AlignCenter, elide);
        }
    }

    const bool courante = index.row() == *ligneCourante_;
    // The current row is framed even when it is not selected, and more strongly than the other
    // selected rows.
    if (courante || option.state.testFlag(QStyle::State_Selected)) {
        QColor c = j.txt;
        c.setAlphaF(courante ? 0.9f : 0.45f);
        const QTransform t = painter->deviceTransform();
        // Half a device pixel in painter units, 0.25 at a scale of 2, keeps the one-pixel cosmetic
        // outline sharp and inside the box. The floor avoids dividing by zero when a scale term is
        // null, as under a quarter turn.
        const double sx = std::max(std::abs(t.m11()), 0.000001), sy = std::max(std::abs(t.m22()), 0.000001);
        QPen stylo(c, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        stylo.setCosmetic(true);
        painter->setPen(stylo);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(boite).adjusted(0.5 / sx, 0.5 / sy, -0.5 / sx, -0.5 / sy));
    }
    painter->restore();
}

}  // namespace vantorel

#include "moc_filmstrip_delegate_p.cpp"
