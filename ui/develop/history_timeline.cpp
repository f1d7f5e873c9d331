/*
 * Turns the stored steps into list items whose data roles carry all that the delegate paints, so
 * painting never goes back to the steps. setSteps copies the steps, forgets the hovered row and
 * calls rebuild, which parses each time, sorts each label into a category and fills the roles. A
 * list row and an index in steps_ are the same number, and clicks and hovers rely on that to find
 * their step. Entering a row announces its settings once; leaving the list's viewport ends the
 * preview.
 */
#include "ui/develop/history_timeline.h"

#include <QDateTime>
#include <QEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Stored times are UTC; a parsed time without zone is declared UTC first.
QDateTime tempsEtapeHistorique(const QString& texte) {
    QDateTime t = QDateTime::fromString(texte, Qt::ISODate);
    if (!t.isValid()) t = QDateTime::fromString(texte, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) return {};
    // Only the zone label changes here, the clock digits stay; toLocalTime then shifts them.
    // "2024-05-01T10:00:00" reads 12:00 on a machine at UTC+2. A text with its own "Z" or offset
    // is not local time and skips this step.
    if (t.timeSpec() == Qt::LocalTime) t.setTimeSpec(Qt::UTC);
    return t.toLocalTime();
}

// One kind of edit: the label fragments that reveal it, its translatable name and its dot colour.
struct CategorieHistorique {
    // Unused slots are null and end the search early; a row may also fill all eight, as the
    // "Couleur" row does, and then the array's end stops it.
    std::array<const char*, 8> motsCles;
    const char* nom;
    QColor couleur;  // invalid: read from the tokens (accent or zero mark)
};

// Tested in this order; the first keyword found wins ("retour" before "courbe").
const CategorieHistorique* categoriesHistorique(int* nombre) {
    // Keywords match anywhere in the label, so row order decides between several hits: a label
    // "Masque : exposition" becomes "Masques", not "Lumière". Put a new row before the broader
    // ones it must beat.
    static const CategorieHistorique table[] = {
        {{"masque", "mask"}, QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Masques"), QColor(168, 138, 214)},
        {{"preset"}, QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Presets"), QColor(206, 110, 180)},
        {{"instantan", "snapshot"}, QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Instantané"),
         QColor(150, 153, 160)},
        {{"retour", "restore"}, QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Restauration"),
         QColor(150, 153, 160)},
        {{"optique", "optic"}, QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Optique"), QColor(120, 145, 205)},
        {{"recadr", "crop", "géom", "geom"}, QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Géométrie"),
         QColor(222, 138, 84)},
        {{"courbe", "curve"}, QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Courbe"), QColor(90, 190, 180)},
        {{"couleur", "color", "balance des blancs", "white balance", "noir et blanc", "black and white", "teinte",
          "tint"},
         QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Couleur"),
         QColor(198, 120, 150)},
        {{"présence", "presence", "texture", "clarté", "clarity", "vibrance", "voile", "dehaze"},
         QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Présence"),
         QColor(120, 185, 140)},
        {{"détail", "detail", "netteté", "sharpen", "bruit", "noise"},
         QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Détail"),
         QColor(100, 175, 205)},
        {{"tons", "tones", "exposition", "exposure", "lumière", "light"},
         QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Lumière"),
         QColor()},
    };
    *nombre = int(std::size(table));
    return table;
}

// Category name (untranslated) and dot colour of a label.
std::pair<const char*, QColor> categorieEtape(const QString& label) {
    int n = 0;
    const CategorieHistorique* table = categoriesHistorique(&n);
    for (int i = 0; i < n; ++i) {
        for (const char* mot : table[i].motsCles) {
            if (mot == nullptr) break;
            if (label.contains(QString::fromUtf8(mot), Qt::CaseInsensitive))
                return {table[i].nom, table[i].couleur.isValid() ? table[i].couleur : theme::detail::gJetons.acc};
        }
    }
    // No keyword matched, an empty label included. This colour and the accent are read from the
    // theme now and stored in the item, so they follow a theme change at the next rebuild.
    return {QT_TRANSLATE_NOOP("vantorel::HistoryTimeline", "Réglage"), theme::detail::gJetons.accmix};
}

// Paints a row from its roles alone: a 34 pixel band with line, dot, time and label, under a 22
// pixel date header where a session starts.
class TimelineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The header test must stay the same as in paint, or the header would be drawn without room or
    // leave a gap. Row 0 carries the session role but gets no header. 56 is 22 for the header plus
    // 34 for the band.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool entete = index.row() != 0 && index.data(HistoryTimeline::RoleDebutSession).toBool();
        return {option.rect.width(), entete ? 56 : 34};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

void TimelineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    using namespace theme::detail;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect R = option.rect;
    // The band is anchored to the bottom so that a header only adds space above it.
    // QRect::bottom() is the last row of pixels: in a 56 pixel row starting at 0 it is 55, and the
    // band covers 22 to 55.
    const int hautBande = R.bottom() - 33;
    const QRect bande(R.left(), hautBande, R.width(), 34);

    QColor ligne;
    if (gTheme == 1)
        ligne = QColor(255, 255, 255, 41);
    else if (gTheme == 2)
        ligne = QColor(0, 0, 0, 41);
    else
        ligne = gJetons.bordhi;

    if (index.row() != 0 && index.data(HistoryTimeline::RoleDebutSession).toBool()) {
        p->setPen(ligne);
        p->drawLine(QPoint(R.left() + 8, R.top() + 13), QPoint(R.right() - 8, R.top() + 13));
        const QString entete = index.data(HistoryTimeline::RoleEnTeteSession).toString();
        if (!entete.isEmpty()) {
            // A font sized in pixels reports a point size of -1 and so takes the second branch: at
            // 96 dpi, 96 / 72 rounds to 1 and 12 pixels become 11.
            QFont f = option.font;
            if (f.pointSizeF() > 1)
                f.setPointSizeF(f.pointSizeF() - 1);
            else if (f.pixelSize() > 1)  // a font sized in pixels: one point in pixels
                f.setPixelSize(std::max(1, f.pixelSize() - qRound(p->device()->logicalDpiY() / 72.0)));
            p->setFont(f);
            const QString texte = QStringLiteral("  %1  ").arg(entete);
            const int avance = QFontMetrics(f).horizontalAdvance(texte);
            const QRect boite(QPoint(R.left() + 8, R.top() + 2), QPoint(R.right() - 8, R.top() + 19));
            // Covers the rule behind the text with the list's base colour, exactly as wide as the
            // text; the two spaces on each side leave a gap before the rule. It has to come after
            // the rule and before the text.
            p->fillRect(QRect(QPoint(R.right() - 8 - avance, R.top() + 2), QPoint(R.right() - 9, R.top() + 19)),
                        option.palette.base());
            p->setPen(gJetons.txtdim);
            p->drawText(boite, Qt::AlignRight | Qt::AlignVCenter, texte);
        }
    }

    // The background fills the band only, never the header, and is painted first so that line, dot
    // and texts stay on top. Selection wins over hover.
    const bool choisie = option.state & QStyle::State_Selected;
    if (choisie)
        p->fillRect(bande, gJetons.raised);
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(bande, gJetons.hoverbg);

    QPen trait(ligne, 1.5);
    p->setPen(trait);
    // Each row draws its own piece; adjoining bands make one continuous line, which a header
    // interrupts. The left positions 16, 28 and 68 count from the viewport's edge, not from the
    // row's.
    p->drawLine(QPointF(16, bande.top()), QPointF(16, bande.bottom()));

    const int c = (bande.top() + bande.bottom()) / 2;
    p->setPen(Qt::NoPen);
    p->setBrush(index.data(HistoryTimeline::RoleCouleur).value<QColor>());
    p->drawEllipse(QRect(11, c - 5, 10, 10));

    p->setFont(option.font);
    p->setPen(gJetons.txtdim);
    p->drawText(QRect(QPoint(28, bande.top()), QPoint(63, bande.top() + 33)), Qt::AlignLeft | Qt::AlignVCenter,
                index.data(HistoryTimeline::RoleTemps).toString());

    p->setPen(choisie ? gJetons.acc : gJetons.txt);
    // The width equals that of the rectangle drawn into below, from 68 to R.right() - 7: with
    // R.right() at 299 both are 225 pixels. Change them together.
    const QString libelle = QFontMetrics(option.font)
                                .elidedText(index.data(HistoryTimeline::RoleLibelle).toString(), Qt::ElideRight,
                                            R.right() - 74);
    p->drawText(QRect(QPoint(68, bande.top()), QPoint(R.right() - 7, bande.top() + 33)),
                Qt::AlignLeft | Qt::AlignVCenter, libelle);
    p->restore();
}

}  // namespace

HistoryTimeline::HistoryTimeline(QWidget* parent) : QWidget(parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    liste_ = new QListWidget(this);
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setStyleSheet(QStringLiteral("QListWidget{border:none;background:transparent;outline:none;}"));
    liste_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are 34 or 56 pixels high, so the view must ask the delegate for each height.
    liste_->setUniformItemSizes(false);
    // Without mouse tracking, itemEntered would come only while a button is held, and hovering
    // would preview nothing.
    liste_->setMouseTracking(true);
    liste_->viewport()->setMouseTracking(true);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not take ownership of a delegate; the parent given here deletes it.
    liste_->setItemDelegate(new TimelineDelegate(liste_));
    liste_->setToolTip(tr("Cliquez pour restaurer cet état, survolez pour le prévisualiser"));
    // The viewport, not the list itself, receives the mouse events, Leave included.
    liste_->viewport()->installEventFilter(this);
    l->addWidget(liste_);
    connect(liste_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int r = liste_->row(item);
        if (r >= 0 && r < steps_.size()) emit stepClicked(steps_[r].id);
    });
    connect(liste_, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { hoverRow(liste_->row(item)); });
}

HistoryTimeline::~HistoryTimeline() = default;

void HistoryTimeline::setSteps(const QList<Step>& steps) {
    steps_ = steps;
    // hoverRow ignores the row it already holds, so an old index kept here would swallow the first
    // hover on that row of the new list.
    survol_ = -1;
    rebuild();
}

void HistoryTimeline::clearSteps() {
    steps_.clear();
    survol_ = -1;
    liste_->clear();
}

bool HistoryTimeline::startsSession(int row) const {
    if (row < 0 || row >= steps_.size()) return false;
    if (row == 0) return true;
    const QDateTime ici = tempsEtapeHistorique(steps_[row].createdAt);
    const QDateTime plusRecent = tempsEtapeHistorique(steps_[row - 1].createdAt);
    // The newer step is the row above, so the gap is normally positive: 1800 s (10:00:00 to
    // 10:30:00) starts a session, 1799 s does not. A time that does not parse starts none.
    return ici.isValid() && plusRecent.isValid() && ici.secsTo(plusRecent) > 1799;
}

void HistoryTimeline::rebuild() {
    liste_->clear();
    // Each time parsed once (a local-time conversion reads the zone).
    QList<QDateTime> quand;
    quand.reserve(steps_.size());
    for (const Step& e : std::as_const(steps_)) quand.append(tempsEtapeHistorique(e.createdAt));
    for (int r = 0; r < steps_.size(); ++r) {
        const Step& e = steps_[r];
        const QDateTime& t = quand[r];
        // When the time does not parse, the characters where "HH:mm" would stand are shown as they
        // are; a shorter text gives an empty string.
        const QString temps = t.isValid() ? t.toString(QStringLiteral("HH:mm")) : e.createdAt.mid(11, 5);
        const auto [nom, couleur] = categorieEtape(e.label);
        // As startsSession.
        const bool debut = r == 0 || (t.isValid() && quand[r - 1].isValid() && t.secsTo(quand[r - 1]) > 1799);
        auto* item = new QListWidgetItem;
        item->setData(RoleId, qlonglong(e.id));
        item->setData(RoleTemps, temps);
        item->setData(RoleLibelle, e.label);
        item->setData(RoleCouleur, couleur);
        item->setData(RoleDebutSession, debut);
        item->setData(RoleEnTeteSession,
                      debut && r != 0 && t.isValid() ? t.toString(QStringLiteral("dd/MM  HH:mm")) : QString());
        // The category name is translated only here, in the context its table entry is marked
        // with. All three values go in with one arg call, so a "%1" inside a label stays as typed.
        item->setData(Qt::ToolTipRole, QStringLiteral("%1 · %2  (%3)").arg(temps, e.label, tr(nom)));
        liste_->addItem(item);
    }
}

// Sends the same signal as a click, without changing the list's selection; a row out of range is
// ignored.
void HistoryTimeline::activateRow(int row) {
    if (row >= 0 && row < steps_.size()) emit stepClicked(steps_[row].id);
}

void HistoryTimeline::hoverRow(int row) {
    // Moving within one row must not ask for the same preview again.
    if (row < 0 || row >= steps_.size() || row == survol_) return;
    survol_ = row;
    emit stepHovered(steps_[row].paramsJson);
}

void HistoryTimeline::hoverEnd() {
    // Nothing is hovered, so there is no preview to end: hoverLeft goes out at most once per
    // hover.
    if (survol_ < 0) return;
    survol_ = -1;
    emit hoverLeft();
}

bool HistoryTimeline::eventFilter(QObject* watched, QEvent* event) {
    if (watched == liste_->viewport() && event->type() == QEvent::Leave && survol_ >= 0) {
        survol_ = -1;
        emit hoverLeft();
    }
    // The event is passed on after the signal, so the viewport still handles its own Leave.
    return QWidget::eventFilter(watched, event);
}

} // namespace vantorel

#include "moc_history_timeline.cpp"
