/*
 * Draws a list of masks as stacked blocks: a header for selecting, renaming and dragging, then a
 * foldable body of component rows with two buttons to add or subtract a shape. The panel works on
 * its own copy of the layers, handed in by setLayers, and shows the last layer in the top row. The
 * row widgets know just their display row and call the panel's methods, which turn it into a layer
 * index. Selection and folding are changed in the copy at once; other user actions leave as
 * signals, and the display follows when the layers are set again. A reorder passes through
 * debutGlisser, dropEvent, finGlisser and moveRow, in that order.
 */
#include "ui/develop/tools/masques/mask_layers_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "metadata/formulation_comptes.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

// Private drag format whose data is a display row in decimal text. The header writes it when a
// drag starts and the panel's drag handlers look for it, so both ends must use the same name.
const char kMimeMasque[] = "application/x-ardelune-masque";

// The helpers of this anonymous namespace are free functions without tr(), so they look texts up
// under the panel's context by hand. QT_TRANSLATE_NOOP at the call sites marks the literals for
// extraction; its context must match the one given here or the lookup falls back to the source
// text.
QString texteMasques(const char* source) { return QCoreApplication::translate("vantorel::MaskLayersPanel", source); }

// Full label (headers and tooltips), short label (component rows), icon.
QString presentationTypeMasque(int type) {
    // Type 0 and unknown numbers share the default, here and in the two switches below, so an
    // unexpected type is still drawn as a linear gradient. A new type needs a case in each of them
    // and in libelleType.
    switch (type) {
    case 1: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Dégradé radial"));
    case 2: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Pinceau"));
    case 3: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Luminance"));
    case 4: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Couleur"));
    case 5: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Sélection automatique"));
    case 6: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Profondeur"));
    default: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Dégradé linéaire"));
    }
}

// Component rows also have to fit the operation and the inverted state beside the name, hence
// "Radial" here where the tooltip says "Dégradé radial".
QString libelleCourtMasque(int type) {
    switch (type) {
    case 1: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Radial"));
    case 2: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Pinceau"));
    case 3: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Luminance"));
    case 4: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Couleur"));
    case 5: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Sélection automatique"));
    case 6: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Profondeur"));
    default: return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Linéaire"));
    }
}

// Must stay in step with the two label functions above: a type missing here would get its right
// name beside the linear gradient's icon.
ToolRail::Icon iconeTypeMasque(int type) {
    switch (type) {
    case 1: return ToolRail::RadialGradient;
    case 2: return ToolRail::Brush;
    case 3: return ToolRail::LuminanceRange;
    case 4: return ToolRail::ColourRange;
    case 5: return ToolRail::SmartSelect;
    case 6: return ToolRail::LensBlur;
    default: return ToolRail::LinearGradient;
    }
}

// Operation 1 subtracts, 2 intersects, and 0 or another value reads as add. The two buttons of a
// block send just 0 and 1; an intersecting component can still arrive through setLayers and is
// named here.
QString libelleOperationMasque(int op) {
    if (op == 1) return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Soustraire"));
    if (op == 2) return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Intersecter"));
    return texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Ajouter"));
}

// Theme 0 takes the classic drawing; the other themes take the studio symbols and sizes.
bool studioMasques() { return theme::detail::gTheme != 0; }

// Takes the colour by value, so the shared theme colour passed in keeps its own alpha.
QColor avecAlphaMasque(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// Shared background of headers and component rows.
void peindreFondLigne(QPainter& p, const QRect& r, bool selected, bool hover) {
    using namespace theme::detail;
    // Without the floating glass the row is a plain rectangle in theme colours. With it the row
    // gets a translucent white rounded shape, so that what lies behind shows through. In both
    // cases selection wins over hover: a selected row under the pointer looks the same as one that
    // is not.
    if (!verreflottant::actif()) {
        if (selected)
            p.fillRect(r, gJetons.raised);
        else if (hover)
            p.fillRect(r, avecAlphaMasque(gJetons.txt, 12));
        return;
    }
    if (!selected && !hover) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, selected ? 42 : 26));
    // The half-pixel inset puts the antialiased edge inside the row, so the rounded outline is not
    // cut by the widget's border.
    p.drawRoundedRect(QRectF(r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1), 8, 8);
    p.restore();
}

// A studio symbol in a square of side `taille` centred in r; false when the
// name has no drawing (the caller paints the classic path instead).
bool peindreSymboleCentre(QPainter& p, const QRectF& r, const QString& nom, const QColor& couleur, double taille) {
    // Also false in the classic theme, before the name is looked up. A caller therefore needs a
    // path of its own for both cases, and must return when this gives true or the two drawings
    // would overlap.
    if (!studioMasques() || !sf::symboleExiste(nom)) return false;
    const QPointF c = r.center();
    ToolRail::peindreSymboleSf(p, nom, QRectF(c.x() - taille / 2, c.y() - taille / 2, taille, taille), couleur);
    return true;
}

// The chevron points down when the body is open and right when it is folded. The fallback path is
// the same shape turned: 6 wide by 3 high when open, 3 by 6 when folded, centred in r either way.
void peindreRepli(QPainter& p, const QRectF& r, bool deplie) {
    const QColor encre = theme::detail::gJetons.txtdim;
    if (peindreSymboleCentre(p, r, deplie ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), encre,
                             11))
        return;
    const QPointF c = r.center();
    QPainterPath chemin;
    if (deplie) {
        chemin.moveTo(c.x() - 3, c.y() - 1.5);
        chemin.lineTo(c.x(), c.y() + 1.5);
        chemin.lineTo(c.x() + 3, c.y() - 1.5);
    } else {
        chemin.moveTo(c.x() - 1.5, c.y() - 3);
        chemin.lineTo(c.x() + 1.5, c.y());
        chemin.lineTo(c.x() - 1.5, c.y() + 3);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(encre, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chemin);
    p.restore();
}

// A hidden mask gets the disabled ink whatever colour is passed, so the eye looks dimmed although
// its button stays enabled and can be clicked to show the mask again.
void peindreOeil(QPainter& p, const QRectF& r, const QColor& couleurDonnee, bool visible) {
    const QColor couleur = visible ? couleurDonnee : theme::detail::gJetons.txtdis;
    if (peindreSymboleCentre(p, r, visible ? QStringLiteral("eye") : QStringLiteral("eye.slash"), couleur, 16))
        return;
    const QPointF c = r.center();
    QPainterPath oeil;
    oeil.moveTo(c.x() - 7, c.y());
    // A quadratic curve rises half as far as its control point: controls 4.5 above and below the
    // centre give lids 2.25 away from it, an eye 14 wide and 4.5 high, around a pupil 3.6 across.
    oeil.quadTo(QPointF(c.x(), c.y() - 4.5), QPointF(c.x() + 7, c.y()));
    oeil.quadTo(QPointF(c.x(), c.y() + 4.5), QPointF(c.x() - 7, c.y()));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(couleur, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(oeil);
    if (visible) {
        p.setPen(Qt::NoPen);
        p.setBrush(couleur);
        p.drawEllipse(QRectF(c.x() - 1.8, c.y() - 1.8, 3.6, 3.6));
    } else {
        p.drawLine(QPointF(c.x() - 7, c.y() + 4.5), QPointF(c.x() + 7, c.y() - 4.5));
    }
    p.restore();
}

// No fallback path is needed, since paintToolIcon draws this icon in both themes; the theme
// changes just its side, 17 or 18.
void peindreInversion(QPainter& p, const QRectF& r, const QColor& couleur) {
    const double cote = studioMasques() ? 17 : 18;
    const QPointF c = r.center();
    ToolRail::paintToolIcon(p, ToolRail::Invert, QRectF(c.x() - cote / 2, c.y() - cote / 2, cote, cote), couleur);
}

// The symbol is drawn at 12; the fallback strokes two diagonals reaching 3.6 from the centre, with
// round caps that add to their length.
void peindreCroix(QPainter& p, const QRectF& r, const QColor& couleur) {
    if (peindreSymboleCentre(p, r, QStringLiteral("xmark"), couleur, 12)) return;
    const QPointF c = r.center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(couleur, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - 3.6, c.y() - 3.6), QPointF(c.x() + 3.6, c.y() + 3.6));
    p.drawLine(QPointF(c.x() - 3.6, c.y() + 3.6), QPointF(c.x() + 3.6, c.y() - 3.6));
    p.restore();
}

using GlypheMasque = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// The small painted buttons of headers and component rows.
class BoutonLigne : public QAbstractButton {
public:
    // The glyph is a function, so one class serves fold, eye, invert and delete. WA_Hover and the
    // enter and leave handlers make the button repaint when the pointer comes or goes. TabFocus
    // lets the keyboard reach it while a click leaves the focus where it was.
    BoutonLigne(GlypheMasque glyphe, int largeur, QWidget* parent) : QAbstractButton(parent), glyphe_(std::move(glyphe)) {
        setFixedSize(largeur, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
    }
    ~BoutonLigne() override = default;

    bool on() const { return on_; }
    // This state is apart from Qt's checked state, and a click does not flip it. The click asks
    // the panel for a change, and the button shows the new state once the row's actualiser passes
    // it back. An unchanged value returns early and costs no repaint.
    void setOn(bool on) {
        if (on == on_) return;
        on_ = on;
        update();
    }
    // The fold and eye buttons switch the tint off: their glyph already tells the state, and open
    // or visible is not something to highlight. There is no repaint here, as it is set while the
    // header is being built.
    void setTeinteQuandOn(bool teinte) { teinteQuandOn_ = teinte; }

    // A bare QAbstractButton has no size hint of its own; giving the fixed size keeps the row's
    // layout from squeezing the button.
    QSize sizeHint() const override { return size(); }
    QSize minimumSizeHint() const override { return size(); }

protected:
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        using namespace theme::detail;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF cadre(0.5, 0.5, width() - 1, height() - 1);
        const double rayon = studioMasques() ? 6 : gJetons.rayonpetit;
        p.setPen(Qt::NoPen);
        // The tint of an active button takes precedence over the hover shade. The focus ring comes
        // after both, and the glyph last so that nothing covers it.
        if (on_ && teinteQuandOn_) {
            QColor c = gJetons.acc;
            c.setAlphaF(0.28f);
            p.setBrush(c);
            p.drawRoundedRect(cadre, rayon, rayon);
        } else if (testAttribute(Qt::WA_UnderMouse) && !testAttribute(Qt::WA_Disabled)) {
            p.setBrush(avecAlphaMasque(gJetons.txt, 26));
            p.drawRoundedRect(cadre, rayon, rayon);
        }
        if (hasFocus()) {
            p.setPen(QPen(gJetons.acc, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(cadre, rayon, rayon);
        }
        glyphe_(p, QRectF(0, 0, width(), height()), isEnabled() ? gJetons.txt : gJetons.txtdis);
    }

private:
    GlypheMasque glyphe_;
    bool on_ = false;
    bool teinteQuandOn_ = true;
};

// Thumbnail, name and opacity inside a header.
class ZoneNom : public QWidget {
public:
    explicit ZoneNom(QWidget* parent) : QWidget(parent) {}
    ~ZoneNom() override = default;

    // Plain fields filled by EnTeteMasque::actualiser. Writing one does not repaint, so the writer
    // has to call update() afterwards.
    QImage vignette;
    QString nom;
    QString opacite;
    bool visible = true;
    bool selectionne = false;

protected:
    void paintEvent(QPaintEvent*) override {
        using namespace theme::detail;
        QPainter p(this);
        const int w = width(), h = height();
        // The black square stays visible as a one-pixel edge around the 30 by 30 thumbnail, and
        // fills the whole place when there is no thumbnail yet.
        p.fillRect(QRect(2, 4, 32, 32), Qt::black);
        if (!vignette.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(3, 5, 30, 30), vignette, QRectF(vignette.rect()));
        }
        p.setPen(QPen(selectionne ? gJetons.txt : gJetons.bord, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(2, 4, 31, 31));
        const QFontMetrics fm(font());
        const int a = fm.horizontalAdvance(opacite);
        p.setPen(visible ? gJetons.txt : gJetons.txtdis);
        // The name gives way to the opacity text, which is measured first and not shortened. QRect
        // built from two points includes both: with w = 200 and an opacity 30 wide, the name runs
        // from x = 40 to 161, which is 122 pixels, the same w - a - 48 given to elidedText.
        p.drawText(QRect(QPoint(40, 0), QPoint(w - a - 9, h - 1)), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(nom, Qt::ElideRight, w - a - 48));
        p.setPen(visible ? gJetons.txtdim : gJetons.txtdis);
        p.drawText(QRect(QPoint(w - a - 3, 0), QPoint(w - 2, h - 1)), Qt::AlignRight | Qt::AlignVCenter, opacite);
    }
};

// One component row, or the shape row of a simple mask (index -1).
class LigneComposante : public QWidget {
public:
    // The row number is a position in the list, not a mask's identity. It stays right when masks
    // trade places, because refresh rewrites what the widgets show and leaves the widgets where
    // they are.
    LigneComposante(MaskLayersPanel* panneau, int row, int indexComposante, QWidget* parent)
        : QWidget(parent), panneau_(panneau), row_(row), indexComposante_(indexComposante) {
        setFixedHeight(34);
        setAttribute(Qt::WA_Hover);
        setObjectName(QStringLiteral("maskComponentRow"));
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 4, 0);
        l->setSpacing(2);
        l->addStretch(1);
        // The shape row of a simple mask stops here without buttons, since there is no component
        // to invert or remove. inverser_ and supprimer_ stay null, which actualiser and paintEvent
        // test for.
        if (indexComposante < 0) return;
        inverser_ = new BoutonLigne(peindreInversion, 22, this);
        inverser_->setObjectName(QStringLiteral("compInvertBtn"));
        inverser_->setAccessibleName(
            texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Inverser la composante")));
        connect(inverser_, &QAbstractButton::clicked, this,
                [this] { panneau_->toggleComponentInvertAtRow(row_, indexComposante_); });
        l->addWidget(inverser_);
        supprimer_ = new BoutonLigne(peindreCroix, 22, this);
        supprimer_->setObjectName(QStringLiteral("compDeleteBtn"));
        supprimer_->setAccessibleName(
            texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Retirer la composante")));
        supprimer_->setToolTip(
            texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Retire cette composante du masque")));
        connect(supprimer_, &QAbstractButton::clicked, this,
                [this] { panneau_->deleteComponentAtRow(row_, indexComposante_); });
        l->addWidget(supprimer_);
    }
    ~LigneComposante() override = default;

    // Rewrites the texts, the tooltip and the invert button from one component's data;
    // BlocMasque's rows are reused through here as long as their number fits. With `simple` the
    // operation and inversion are left out of the texts, as they have no meaning for a lone shape.
    void actualiser(int type, int op, bool invert, bool selected, bool simple) {
        const QString nbsp = theme::kNbsp;
        type_ = type;
        nom_ = libelleCourtMasque(type);
        // For a subtracted and inverted brush the name is "Pinceau" and the detail " · Soustraire
        // · inversée". They are kept apart because the detail is drawn dimmer and is the first to
        // give way in a narrow row.
        detail_ = simple ? QString()
                         : QStringLiteral(" · ") + libelleOperationMasque(op) +
                               (invert ? texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", " · inversée"))
                                       : QString());
        selectionne_ = selected;
        if (inverser_ != nullptr) {
            inverser_->setOn(invert);
            // %1 is a no-break space, so the punctuation that follows cannot wrap alone onto the
            // next line. arg() fills each place that carries the same number, so one value is
            // enough for several.
            inverser_->setToolTip(
                texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Inverser")) + QLatin1Char('\n') +
                (invert ? texteMasques(QT_TRANSLATE_NOOP(
                              "vantorel::MaskLayersPanel",
                              "Composante inversée%1: elle compte à l'extérieur de sa forme. Clic%1: la remettre à "
                              "l'intérieur."))
                        : texteMasques(
                              QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel",
                                                "Composante appliquée à l'intérieur de sa forme. Clic%1: l'appliquer à "
                                                "l'extérieur.")))
                    .arg(nbsp));
        }
        // The number shown counts from 1: component index 1 reads "Composante 2". Here %2 is the
        // no-break space, as %1 is taken by that number.
        if (simple)
            setToolTip(texteMasques(QT_TRANSLATE_NOOP(
                                        "vantorel::MaskLayersPanel",
                                        "Forme du masque%1: %2. Combinez-la avec «\u00a0+ Ajouter\u00a0» ou «\u00a0− Soustraire\u00a0»."))
                           .arg(nbsp, presentationTypeMasque(type)));
        else
            setToolTip(texteMasques(QT_TRANSLATE_NOOP(
                                        "vantorel::MaskLayersPanel",
                                        "Composante %1%2: %3, opération %4. Clic%2: la sélectionner pour l'éditer."))
                           .arg(QString::number(indexComposante_ + 1), nbsp, presentationTypeMasque(type),
                                libelleOperationMasque(op).toLower()));
        setAccessibleName(nom_ + detail_);
        update();
    }

    const QString& nom() const { return nom_; }
    const QString& detail() const { return detail_; }
    BoutonLigne* boutonInverser() const { return inverser_; }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(e);
            return;
        }
        // Focus goes to the panel rather than to the row, so the arrow keys and F2 work right
        // after a click.
        panneau_->setFocus(Qt::MouseFocusReason);
        // The shape row passes its index -1 on, which selectComponentAtRow takes as a selection of
        // the mask itself.
        panneau_->selectComponentAtRow(row_, indexComposante_);
        e->accept();
    }
    void enterEvent(QEnterEvent* e) override {
        update();
        QWidget::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QWidget::leaveEvent(e);
    }
    void paintEvent(QPaintEvent*) override;

private:
    MaskLayersPanel* panneau_;
    int row_;
    int indexComposante_;
    BoutonLigne* inverser_ = nullptr;
    BoutonLigne* supprimer_ = nullptr;
    int type_ = 0;
    QString nom_;
    QString detail_;
    bool selectionne_ = false;
};

void LigneComposante::paintEvent(QPaintEvent*) {
    using namespace theme::detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width(), h = height();
    peindreFondLigne(p, QRect(0, 0, w, h), selectionne_, testAttribute(Qt::WA_UnderMouse));
    p.fillRect(QRectF(2, 2, 30, 30), verreflottant::actif() ? QColor(255, 255, 255, 26) : gJetons.deep);
    p.setPen(selectionne_ ? QPen(gJetons.acc, 2) : QPen(gJetons.bord, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 2, 29, 29));
    ToolRail::paintToolIcon(p, iconeTypeMasque(type_), QRectF(8, (h - 18) / 2.0, 18, 18), gJetons.txtdim);

    // The text ends where the invert button begins. That button sits 50 pixels from the right
    // edge: margin 4, two buttons of 22 and a spacing of 2. In a row 250 wide R is 200 and the
    // text spans 40 to 195, or 156 pixels.
    const int R = inverser_ != nullptr ? inverser_->geometry().left() : w;
    const QRect texte(QPoint(40, 0), QPoint(R - 5, h - 1));
    const QFontMetrics fm(font());
    const QString nom = fm.elidedText(nom_, Qt::ElideRight, texte.width());
    p.setPen(gJetons.txt);
    p.drawText(texte, Qt::AlignLeft | Qt::AlignVCenter, nom);
    const int reste = texte.width() - fm.horizontalAdvance(nom);
    // The detail gets what the name leaves over, and is dropped when 12 pixels or fewer remain,
    // too little for readable text. With 156 pixels and a name of 60, the detail is shortened to
    // fit 96.
    if (!detail_.isEmpty() && reste > 12) {
        p.setPen(gJetons.txtdim);
        const QRect zone(texte.left() + fm.horizontalAdvance(nom), 0, reste, h);
        p.drawText(zone, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(detail_, Qt::ElideRight, reste));
    }
}

// The header of a block: selection, renaming, drag start and context menu.
class EnTeteMasque : public QWidget {
public:
    EnTeteMasque(MaskLayersPanel* panneau, int row, QWidget* parent);
    ~EnTeteMasque() override = default;

    // Called by the panel's refresh; a header keeps no link to the layer itself, just the values
    // copied here.
    void actualiser(const MaskLayersPanel::Layer& couche, const QString& libelleDefaut, const QString& nomAffiche,
                    bool selectionne);
    // Renaming happens in place: the editor is laid over the name, and terminerRenommage closes
    // it, with or without keeping the text.
    void commencerRenommage();
    void terminerRenommage(bool valider);
    QLineEdit* editeur() const { return editeur_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override {
        update();
        QWidget::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QWidget::leaveEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        peindreFondLigne(p, QRect(0, 0, width(), height()), selectionne_, testAttribute(Qt::WA_UnderMouse));
    }
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    MaskLayersPanel* panneau_;
    int row_;
    BoutonLigne* repli_ = nullptr;
    BoutonLigne* oeil_ = nullptr;
    ZoneNom* zone_ = nullptr;
    BoutonLigne* inverser_ = nullptr;
    BoutonLigne* supprimer_ = nullptr;
    QLineEdit* editeur_ = nullptr;
    // The shown name may be the default label, while nom_ is the stored name and is empty when the
    // default applies. Renaming starts from the first and compares with the second.
    QString nomAffiche_;
    QString libelleDefaut_;
    QString nom_;
    bool selectionne_ = false;
    // True between the opening of the editor and its first closing; it keeps a second end-of-edit
    // notice from handling the text again.
    bool renommage_ = false;
    // Where the left button went down, in header coordinates: the start for the drag distance and
    // the hot spot of the dragged picture.
    QPoint pointPresse_;
    // Set by a left press, cleared by the release or the start of a drag, so that one press gives
    // at most one drag.
    bool presse_ = false;
};

EnTeteMasque::EnTeteMasque(MaskLayersPanel* panneau, int row, QWidget* parent)
    : QWidget(parent), panneau_(panneau), row_(row) {
    setFixedHeight(40);
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("maskRowHeader"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(2, 0, 4, 0);
    l->setSpacing(2);

    // The glyph reads the button through the member when it paints, not when the lambda is made,
    // because repli_ is not assigned until the constructor call is done. The eye below does the
    // same.
    repli_ = new BoutonLigne([this](QPainter& p, const QRectF& r, const QColor&) { peindreRepli(p, r, repli_->on()); },
                             16, this);
    repli_->setObjectName(QStringLiteral("maskFoldBtn"));
    repli_->setTeinteQuandOn(false);
    repli_->setAccessibleName(texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Composantes du masque")));
    repli_->setToolTip(texteMasques(
        QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Replier ou déplier les composantes de ce masque")));
    // The new state comes from the panel's layer, not from the button. A row without a layer
    // passes true, which has no effect since setExpandedAtRow drops such a row.
    connect(repli_, &QAbstractButton::clicked, this, [this] {
        const int p = panneau_->rowToParam(row_);
        panneau_->setExpandedAtRow(row_, p >= 0 ? !panneau_->layers()[p].expanded : true);
    });
    l->addWidget(repli_);

    oeil_ = new BoutonLigne(
        [this](QPainter& p, const QRectF& r, const QColor& c) { peindreOeil(p, r, c, oeil_->on()); }, 22, this);
    oeil_->setObjectName(QStringLiteral("maskEyeBtn"));
    oeil_->setTeinteQuandOn(false);
    oeil_->setAccessibleName(texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Visibilité du masque")));
    oeil_->setToolTip(texteMasques(
        QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Afficher ou masquer l'effet de ce masque, sans le supprimer")));
    connect(oeil_, &QAbstractButton::clicked, this, [this] { panneau_->toggleVisibilityAtRow(row_); });
    l->addWidget(oeil_);

    zone_ = new ZoneNom(this);
    zone_->setMinimumWidth(48);
    zone_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Mouse events pass through the thumbnail and name to the header, which handles selection,
    // double-click and drag over that whole area.
    zone_->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(zone_, 1);

    inverser_ = new BoutonLigne(peindreInversion, 22, this);
    inverser_->setObjectName(QStringLiteral("maskInvertBtn"));
    inverser_->setAccessibleName(texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Inverser le masque")));
    connect(inverser_, &QAbstractButton::clicked, this, [this] { panneau_->toggleInvertAtRow(row_); });
    l->addWidget(inverser_);

    supprimer_ = new BoutonLigne(peindreCroix, 22, this);
    supprimer_->setObjectName(QStringLiteral("maskDeleteBtn"));
    supprimer_->setAccessibleName(texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Supprimer le masque")));
    supprimer_->setToolTip(texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Supprimer ce masque")));
    connect(supprimer_, &QAbstractButton::clicked, this, [this] { panneau_->deleteAtRow(row_); });
    l->addWidget(supprimer_);

    editeur_ = new QLineEdit(zone_);
    editeur_->setObjectName(QStringLiteral("maskNameEditor"));
    editeur_->setFrame(true);
    editeur_->hide();
    // Qt sends editingFinished when the field loses focus too, so clicking elsewhere keeps the
    // typed name. Escape is caught by the event filter installed below and discards it.
    connect(editeur_, &QLineEdit::editingFinished, this, [this] { terminerRenommage(true); });
    editeur_->installEventFilter(this);
}

// Copies what the header shows out of the layer. The text of an open editor is left alone, so a
// refresh during a rename does not wipe what the user is typing.
void EnTeteMasque::actualiser(const MaskLayersPanel::Layer& couche, const QString& libelleDefaut,
                              const QString& nomAffiche, bool selectionne) {
    const QString nbsp = theme::kNbsp;
    libelleDefaut_ = libelleDefaut;
    nom_ = couche.name;
    nomAffiche_ = nomAffiche;
    zone_->vignette = couche.thumbnail;
    zone_->nom = nomAffiche;
    // Adding one half before the cut rounds to the nearest whole percentage: 62.4 shows as 62 and
    // 62.5 as 63. This holds for opacities of zero or more.
    zone_->opacite = textePourcentage(int(couche.opacity + 0.5));
    zone_->visible = couche.visible;
    zone_->selectionne = selectionne;
    selectionne_ = selectionne;
    repli_->setOn(couche.expanded);
    oeil_->setOn(couche.visible);
    inverser_->setOn(couche.inverted);
    inverser_->setToolTip(texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Inverser")) + QLatin1Char('\n') +
                          (couche.inverted
                               ? texteMasques(QT_TRANSLATE_NOOP(
                                     "vantorel::MaskLayersPanel",
                                     "Effet appliqué à l'extérieur du masque. Clic%1: l'appliquer à l'intérieur."))
                               : texteMasques(QT_TRANSLATE_NOOP(
                                     "vantorel::MaskLayersPanel",
                                     "Effet appliqué à l'intérieur du masque. Clic%1: l'appliquer à l'extérieur.")))
                              .arg(nbsp));
    setToolTip(
        QStringLiteral("%1 · %2").arg(presentationTypeMasque(couche.type), nomAffiche) + QLatin1Char('\n') +
        texteMasques(
            QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel",
                              "Clic%1: afficher ou retirer le masque · double-clic%1: renommer · glisser%1: réordonner "
                              "· clic droit%1: menu"))
            .arg(nbsp));
    setAccessibleName(nomAffiche);
    update();
    // The name zone paints itself from its fields, so it gets its own update() beside the
    // header's.
    zone_->update();
}

// Starts from the shown name, the default label included, with the text selected so that typing
// replaces it. The geometry is set again at each opening because the zone's width follows the
// panel; the editor is in no layout.
void EnTeteMasque::commencerRenommage() {
    editeur_->setText(nomAffiche_);
    editeur_->setGeometry(QRect(8, 4, zone_->width() - 10, zone_->height() - 8));
    editeur_->selectAll();
    renommage_ = true;
    editeur_->show();
    editeur_->setFocus(Qt::OtherFocusReason);
}

// Closes the editor and, if asked, passes the new name on. Enter, Escape and the loss of focus all
// lead here.
void EnTeteMasque::terminerRenommage(bool valider) {
    if (!renommage_) return;
    // Cleared before the editor is hidden: hiding it and moving the focus can send
    // editingFinished, which calls this method again. That inner call then returns at the test
    // above instead of committing a name the user cancelled.
    renommage_ = false;
    const QString texte = editeur_->text().trimmed();
    editeur_->hide();
    panneau_->setFocus(Qt::OtherFocusReason);
    if (!valider) return;
    // Typing the default label stores an empty name, so the mask keeps a label that follows its
    // position. For the mask at index 1, "Masque 2" becomes empty; a blank text gives the same
    // result.
    const QString nouveau = texte == libelleDefaut_ ? QString() : texte;
    // An unchanged name sends nothing. The row is tested again because the list may have become
    // shorter while the editor was open.
    if (nouveau != nom_ && panneau_->rowToParam(row_) >= 0) panneau_->renameAtRow(row_, nouveau);
}

bool EnTeteMasque::eventFilter(QObject* watched, QEvent* event) {
    // Both keys are consumed. An Enter let through could travel up to the panel, whose
    // keyPressEvent takes it as a request to start renaming.
    if (watched == editeur_ && event->type() == QEvent::KeyPress) {
        const int cle = static_cast<QKeyEvent*>(event)->key();
        if (cle == Qt::Key_Escape) {
            terminerRenommage(false);
            return true;
        }
        if (cle == Qt::Key_Return || cle == Qt::Key_Enter) {
            terminerRenommage(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EnTeteMasque::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    pointPresse_ = e->position().toPoint();
    presse_ = true;
    panneau_->setFocus(Qt::MouseFocusReason);
    // This emits layerSelected, and a listener may set the layers again and have the blocks
    // rebuilt. The header is still there for the next line, since rebuild defers the deletion.
    panneau_->selectRow(row_);
    e->accept();
}

void EnTeteMasque::mouseReleaseEvent(QMouseEvent* e) {
    presse_ = false;
    QWidget::mouseReleaseEvent(e);
}

// Qt delivers the second press of a double-click here instead of to mousePressEvent, so presse_
// stays false and a small movement while renaming begins cannot start a drag.
void EnTeteMasque::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    panneau_->beginRenameAtRow(row_);
}

void EnTeteMasque::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton) || !presse_) return;
    const QPoint d = e->position().toPoint() - pointPresse_;
    // The horizontal and vertical distances are added. With a start distance of 10, a move of 6
    // right and 5 up gives 11 and starts the drag, while 5 and 4 is still a click.
    if (std::abs(d.x()) + std::abs(d.y()) < QApplication::startDragDistance()) return;
    // Cleared before exec, which runs its own event loop, so that later moves of the same press do
    // not start a second drag.
    presse_ = false;
    auto* donnees = new QMimeData;
    donnees->setData(QString::fromLatin1(kMimeMasque), QByteArray::number(row_));
    auto* glisser = new QDrag(this);
    glisser->setMimeData(donnees);
    glisser->setPixmap(grab());
    // The picture is a grab of the whole header, so the press point keeps it under the pointer
    // just where it was seized.
    glisser->setHotSpot(pointPresse_);
    // exec returns when the drag is over, and by then the panel and this header may be gone. The
    // guarded local pointer is tested afterwards and no member is touched.
    QPointer<MaskLayersPanel> panneau = panneau_;
    // Has to come before exec: the panel refuses drags until it knows the source row. The drop is
    // handled within exec, so the target is already recorded when finGlisser runs.
    panneau->debutGlisser(row_);
    glisser->exec(Qt::MoveAction);
    if (panneau) panneau->finGlisser();
}

void EnTeteMasque::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu;
    QAction* renommer =
        menu.addAction(texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Renommer le masque")));
    QAction* dupliquer =
        menu.addAction(texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Dupliquer le masque")));
    QAction* supprimer =
        menu.addAction(texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Supprimer le masque")));
    // The menu runs its own event loop, during which the list can be rebuilt or shortened. The
    // guard and the row test are made before the choice is used; a null choice means the menu was
    // closed without one.
    QPointer<EnTeteMasque> moi = this;
    QAction* choix = menu.exec(e->globalPos());
    if (!moi || choix == nullptr || panneau_->rowToParam(row_) < 0) return;
    if (choix == renommer)
        panneau_->beginRenameAtRow(row_);
    else if (choix == dupliquer)
        panneau_->duplicateAtRow(row_);
    else if (choix == supprimer)
        panneau_->deleteAtRow(row_);
}

// The add and subtract buttons with their menu of component types.
QPushButton* creerBoutonComposante(MaskLayersPanel* panneau, int row, QWidget* parent, const QString& libelle,
                                   const QString& nomObjet, int op, const QString& nomAccessible,
                                   const QString& infobulle) {
    // Makes one button for one operation: 0 adds, 1 subtracts. The menu entries carry the type,
    // and row, type and operation together go to requestComponentAtRow. The menu belongs to the
    // button and goes away with it when the block is rebuilt.
    auto* b = new QPushButton(libelle, parent);
    b->setObjectName(nomObjet);
    b->setMinimumHeight(22);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAccessibleName(nomAccessible);
    b->setToolTip(infobulle);
    auto* menu = new QMenu(b);
    for (int type : MaskLayersPanel::typesDeComposante()) {
        QAction* a = menu->addAction(MaskLayersPanel::libelleType(type));
        QObject::connect(a, &QAction::triggered, panneau,
                         [panneau, row, type, op] { panneau->requestComponentAtRow(row, type, op); });
    }
    // The icons are drawn in the theme's text colour, so they are set by this function, handed to
    // the theme, and not once in the loop above. Entry i matches type i because the menu was
    // filled from the same list in the same order.
    theme::attacherGesteApparence(b, [panneau, menu] {
        const QList<int> types = MaskLayersPanel::typesDeComposante();
        const QList<QAction*> actions = menu->actions();
        for (int i = 0; i < actions.size() && i < types.size(); ++i)
            actions[i]->setIcon(panneau->iconeComposante(types[i]));
    });
    b->setMenu(menu);
    return b;
}

// One mask: its header, then its body of component rows and action buttons.
class BlocMasque : public QWidget {
public:
    // The set of rows is fixed at construction. A mask whose number of components changes needs a
    // new block, which is why the panel compares that number before it reuses one.
    BlocMasque(MaskLayersPanel* panneau, int row, int nombreComposantes, QWidget* parent)
        : QWidget(parent), nombreComposantes(nombreComposantes) {
        setObjectName(QStringLiteral("maskBlock"));
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        entete = new EnTeteMasque(panneau, row, this);
        corps = new QWidget(this);
        corps->setObjectName(QStringLiteral("maskBlockBody"));
        auto* lc = new QVBoxLayout(corps);
        lc->setContentsMargins(24, 2, 0, 4);
        lc->setSpacing(1);
        // A simple mask has no components but still shows its shape, in a single row with index
        // -1. Its count stays 0, so gaining a first component counts as a change of structure and
        // replaces that row by a real one.
        if (nombreComposantes == 0) {
            lignes.append(new LigneComposante(panneau, row, -1, corps));
        } else {
            for (int j = 0; j < nombreComposantes; ++j) lignes.append(new LigneComposante(panneau, row, j, corps));
        }
        for (LigneComposante* ligne : std::as_const(lignes)) lc->addWidget(ligne);
        auto* actions = new QWidget(corps);
        actions->setObjectName(QStringLiteral("maskCompActions"));
        auto* la = new QHBoxLayout(actions);
        la->setContentsMargins(0, 3, 4, 0);
        la->setSpacing(6);
        const QString nbsp = theme::kNbsp;
        ajouter = creerBoutonComposante(
            panneau, row, actions, texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "+ Ajouter")),
            QStringLiteral("maskAddCompBtn"), 0,
            texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Ajouter une composante")),
            texteMasques(QT_TRANSLATE_NOOP(
                             "vantorel::MaskLayersPanel",
                             "Ajoute une zone à ce masque%1: pinceau, dégradé ou plage. Un masque simple est d'abord "
                             "converti%1: sa forme devient la composante 1."))
                .arg(nbsp));
        la->addWidget(ajouter, 1);
        soustraire = creerBoutonComposante(
            panneau, row, actions,
            QStringLiteral("\u2212 ") + texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Soustraire")),
            QStringLiteral("maskSubCompBtn"), 1,
            texteMasques(QT_TRANSLATE_NOOP("vantorel::MaskLayersPanel", "Soustraire une composante")),
            texteMasques(QT_TRANSLATE_NOOP(
                             "vantorel::MaskLayersPanel",
                             "Retire une zone de ce masque%1: pinceau, dégradé ou plage. Un masque simple est d'abord "
                             "converti%1: sa forme devient la composante 1."))
                .arg(nbsp));
        la->addWidget(soustraire, 1);
        lc->addWidget(actions);
        l->addWidget(entete);
        l->addWidget(corps);
    }
    ~BlocMasque() override = default;

    // Compared by memeStructure with the incoming layers. For a simple mask it is 0 although
    // `lignes` holds one row.
    const int nombreComposantes;
    EnTeteMasque* entete = nullptr;
    // Hidden by refresh when the mask is folded; the header stays.
    QWidget* corps = nullptr;
    QList<LigneComposante*> lignes;
    QPushButton* ajouter = nullptr;
    QPushButton* soustraire = nullptr;
};

}  // namespace

MaskLayersPanel::MaskLayersPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("maskLayersPanel"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // The height follows the layout's hint and does not stretch, so a fold or a rebuild has to
    // announce the new hint with updateGeometry.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(tr("Œil%1: visibilité%1; double-clic%1: renommer%1; glisser%1: réordonner%1; clic droit%1: dupliquer "
                  "ou supprimer")
                   .arg(theme::kNbsp));
    // The line that shows where a dragged mask would land. It is a child of the panel but not in
    // the layout: dragMoveEvent places it over the gap, and the rows do not shift.
    marqueur_ = new QFrame(this);
    marqueur_->setObjectName(QStringLiteral("maskDropMarker"));
    marqueur_->setFixedHeight(2);
    marqueur_->hide();
    theme::reappliquerApparence(marqueur_, [] {
        return QStringLiteral("background:%1;border:none;").arg(theme::detail::gJetons.acc.name());
    });
}

MaskLayersPanel::~MaskLayersPanel() = default;

// Takes over the layers and the selection. Indexes out of range become -1, and a component cannot
// be selected without its mask: with 3 layers, (5, 0) gives (-1, -1).
void MaskLayersPanel::setLayers(const QList<Layer>& layers, int selectedParam, int selectedComponent) {
    // Compared before the copy is replaced, as the test also checks the old number of layers.
    const bool meme = memeStructure(layers);
    layers_ = layers;
    const int n = int(layers_.size());
    selectedParam_ = selectedParam >= 0 && selectedParam < n ? selectedParam : -1;
    selectedComponent_ = selectedComponent >= 0 && selectedParam_ >= 0 &&
                                 selectedComponent < layers_[selectedParam_].components.size()
                             ? selectedComponent
                             : -1;
    // Reusing the widgets keeps an open name editor and the keyboard focus alive through ordinary
    // updates such as a new opacity; a rebuild loses them.
    if (meme)
        refresh();
    else
        rebuild();
    emit layersUpdated(n, selectedParam_, selectedComponent_);
}

void MaskLayersPanel::clearLayers() {
    layers_.clear();
    selectedParam_ = -1;
    selectedComponent_ = -1;
    rebuild();
    emit layersUpdated(0, -1, -1);
}

// Changes the selection without touching the layers, under the same range rules as setLayers. It
// emits layersUpdated, not layerSelected, which is kept for choices made in the list.
void MaskLayersPanel::setSelection(int param, int component) {
    const int n = int(layers_.size());
    selectedParam_ = param >= 0 && param < n ? param : -1;
    selectedComponent_ =
        component >= 0 && selectedParam_ >= 0 && component < layers_[selectedParam_].components.size() ? component
                                                                                                        : -1;
    refresh();
    emit layersUpdated(n, selectedParam_, selectedComponent_);
}

void MaskLayersPanel::setThumbnails(const QList<QImage>& images) {
    // Images come in layer order, not in row order. A list that is too short clears the remaining
    // thumbnails, and surplus images are ignored.
    for (int i = 0; i < layers_.size(); ++i) layers_[i].thumbnail = i < images.size() ? images[i] : QImage();
    refresh();
}

// The last layer is shown on top, so the order is mirrored: with 4 layers, row 0 is layer 3 and
// row 3 is layer 0. Out of range gives -1, which the callers test before they index the list.
int MaskLayersPanel::rowToParam(int row) const {
    const int n = int(layers_.size());
    return row >= 0 && row < n ? n - 1 - row : -1;
}

// The mirror is its own inverse, so the same formula works both ways; -1 stays -1.
int MaskLayersPanel::paramToRow(int param) const { return rowToParam(param); }

bool MaskLayersPanel::isExpandedAtRow(int row) const {
    const int p = rowToParam(row);
    return p >= 0 && layers_[p].expanded;
}

QWidget* MaskLayersPanel::rowWidget(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row] : nullptr;
}

// Tells whether the existing blocks can show the new layers as they are: same number of masks, and
// for each row the same number of components. Names, types, settings and even the order may
// differ, since refresh rewrites them.
bool MaskLayersPanel::memeStructure(const QList<Layer>& layers) const {
    const qsizetype n = layers.size();
    if (n != layers_.size() || n != rows_.size()) return false;
    for (qsizetype r = 0; r < n; ++r)
        if (static_cast<BlocMasque*>(rows_[r])->nombreComposantes != layers[n - 1 - r].components.size()) return false;
    return true;
}

// Numbered by layer index, not by row: the bottom row is "Masque 1", and a mask added at the end
// of the list gets the next number without renaming the others.
QString MaskLayersPanel::libelleParDefaut(int param) const { return tr("Masque %1").arg(param + 1); }

QString MaskLayersPanel::nomAffiche(int param) const {
    if (param < 0 || param >= layers_.size()) return {};
    return layers_[param].name.isEmpty() ? libelleParDefaut(param) : layers_[param].name;
}

// Replaces the blocks with one for each layer, top row first, then lets refresh fill them in.
void MaskLayersPanel::rebuild() {
    for (QWidget* bloc : std::as_const(rows_)) {
        layout_->removeWidget(bloc);
        bloc->hide();
        // A rebuild can be set off by a signal sent from a button or header inside one of these
        // blocks. Deleting it at once would destroy a widget whose handler is still running, so it
        // is taken out of view now and deleted later.
        bloc->deleteLater();
    }
    rows_.clear();
    const int n = int(layers_.size());
    for (int r = 0; r < n; ++r) {
        auto* bloc = new BlocMasque(this, r, int(layers_[n - 1 - r].components.size()), this);
        layout_->addWidget(bloc);
        rows_.append(bloc);
    }
    refresh();
    // The new blocks are stacked above their older siblings and would cover the marker.
    marqueur_->raise();
    updateGeometry();
}

// Writes the layers and the selection into the existing blocks. It creates no widgets and emits
// nothing, so it can be called after a change of state without setting off another one.
void MaskLayersPanel::refresh() {
    for (int r = 0; r < rows_.size(); ++r) {
        const int p = rowToParam(r);
        if (p < 0) continue;
        auto* bloc = static_cast<BlocMasque*>(rows_[r]);
        const Layer& couche = layers_[p];
        const bool choisi = p == selectedParam_;
        const int composanteChoisie = choisi ? selectedComponent_ : -1;
        bloc->entete->actualiser(couche, libelleParDefaut(p), nomAffiche(p), choisi);
        bloc->corps->setVisible(couche.expanded);
        if (couche.components.isEmpty()) {
            // The shape row is highlighted together with its mask. For a mask with components,
            // selecting the mask alone highlights its header and none of its rows.
            if (!bloc->lignes.isEmpty()) bloc->lignes[0]->actualiser(couche.type, 0, false, choisi, true);
            continue;
        }
        for (int j = 0; j < couche.components.size() && j < bloc->lignes.size(); ++j) {
            const Component& c = couche.components[j];
            bloc->lignes[j]->actualiser(c.type, c.op, c.invert, choisi && composanteChoisie == j, false);
        }
    }
}

// The types offered by the add and subtract menus. Types 5 and 6 have labels but cannot be added
// from here. The order matters: menu entries and cached icons are matched to it by position.
QList<int> MaskLayersPanel::typesDeComposante() { return {0, 1, 2, 3, 4}; }

// The wording of the menus, where luminance and colour are named as ranges; the rows and tooltips
// use the shorter forms above.
QString MaskLayersPanel::libelleType(int type) {
    switch (type) {
    case 1: return tr("Dégradé radial");
    case 2: return tr("Pinceau");
    case 3: return tr("Plage de luminance");
    case 4: return tr("Plage de couleur");
    case 5: return tr("Sélection automatique");
    case 6: return tr("Profondeur");
    default: return tr("Dégradé linéaire");
    }
}

// The points are fractions of r, so the drawing scales with it. The mountain is hatched first and
// outlined after, which covers the ends of the hatching.
void MaskLayersPanel::peindrePictogrammePaysage(QPainter& painter, const QRectF& r, const QColor& couleur) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const QPen principal(couleur, studioMasques() ? 1.5 : 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPainterPath montagne;
    montagne.moveTo(x + 0.08 * w, y + 0.84 * h);
    montagne.lineTo(x + 0.38 * w, y + 0.36 * h);
    montagne.lineTo(x + 0.56 * w, y + 0.60 * h);
    montagne.lineTo(x + 0.70 * w, y + 0.46 * h);
    montagne.lineTo(x + 0.92 * w, y + 0.84 * h);
    montagne.closeSubpath();

    painter.save();
    painter.setClipPath(montagne);
    const double cote = std::min(w, h);
    painter.setPen(QPen(couleur, std::max(0.045 * cote, 1.2), Qt::SolidLine, Qt::FlatCap));
    // The minimum spacing keeps the lines apart in small icons: at a side of 18, 0.13 times the
    // side is 2.34 and 4.2 is used. The proportional value takes over above a side of about 32.
    const double pas = std::max(0.13 * cote, 4.2);
    const QRectF b = montagne.boundingRect();
    // Each line leans by the full height, so its foot lies that far left of its top; s must run to
    // width plus height to reach the lower right corner. In an 18 by 18 square the mountain is
    // 15.12 by 8.64, and s goes from 0 to 25.2 in 7 lines.
    for (double s = 0; s < b.width() + b.height() + pas; s += pas)
        painter.drawLine(QPointF(b.x() + s, b.y()), QPointF(b.x() + s - b.height(), b.y() + b.height()));
    // Ends the clip before the outline is drawn; otherwise the outer half of its stroke would be
    // cut off and the circle above the slope would not appear.
    painter.restore();

    painter.setPen(principal);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(montagne);
    painter.drawEllipse(QPointF(x + 0.76 * w, y + 0.22 * h), 0.1 * w, 0.1 * h);
    painter.restore();
}

QIcon MaskLayersPanel::iconeComposante(int type) const {
    const QRgb encre = theme::detail::gJetons.txt.rgba();
    // The icons are kept until the theme or the text colour changes, then redrawn together. The
    // members change although the method is const: they are a cache.
    if (themeIcones_ != theme::detail::gTheme || encreIcones_ != encre) {
        iconesComposantes_.clear();
        themeIcones_ = theme::detail::gTheme;
        encreIcones_ = encre;
        for (int t : typesDeComposante()) {
            // 36 real pixels at a ratio of 2 make an icon of 18 units, so the drawing below works
            // in 0 to 18 and stays sharp on dense screens.
            QPixmap px(36, 36);
            px.setDevicePixelRatio(2);
            px.fill(Qt::transparent);
            QPainter p(&px);
            p.setRenderHint(QPainter::Antialiasing);
            ToolRail::paintToolIcon(p, iconeTypeMasque(t), QRectF(0, 0, 18, 18), theme::detail::gJetons.txt);
            p.end();
            iconesComposantes_.append(QIcon(px));
        }
    }
    const qsizetype i = typesDeComposante().indexOf(type);
    // A type that the menus do not offer, such as 5 or 6, has no cached icon and gives an empty
    // one.
    return i >= 0 ? iconesComposantes_[i] : QIcon();
}

QIcon MaskLayersPanel::iconePaysage(const QColor& couleur, int taille) {
    if (studioMasques()) {
        const QString symbole = ToolRail::symboleSf(ToolRail::Landscape);
        // A theme symbol is preferred when the studio themes have one for the landscape tool; an
        // empty name falls through to the drawn mountain.
        if (!symbole.isEmpty()) return sf::iconeSf(symbole, 0.78 * taille, sf::Graisse::Regular, couleur);
    }
    QPixmap px(2 * taille, 2 * taille);
    px.setDevicePixelRatio(2);
    px.fill(Qt::transparent);
    QPainter p(&px);
    peindrePictogrammePaysage(p, QRectF(0, 0, taille, taille), couleur);
    p.end();
    return QIcon(px);
}

// The selection is updated and shown before the signal, so a listener finds the panel already in
// its new state. A row out of range clears the selection and emits -1.
void MaskLayersPanel::selectRow(int displayRow) {
    selectedParam_ = rowToParam(displayRow);
    selectedComponent_ = -1;
    refresh();
    emit layerSelected(selectedParam_);
}

// Sends the wanted state, the opposite of the present one, and leaves the layer as it is. The eye
// changes when the owner sets the layers again. Renaming, duplicating, deleting and inverting
// below work the same way.
void MaskLayersPanel::toggleVisibilityAtRow(int displayRow) {
    const int p = rowToParam(displayRow);
    if (p >= 0) emit visibilityToggled(p, !layers_[p].visible);
}

void MaskLayersPanel::renameAtRow(int displayRow, const QString& name) {
    const int p = rowToParam(displayRow);
    if (p >= 0) emit nameEdited(p, name);
}

void MaskLayersPanel::duplicateAtRow(int displayRow) {
    const int p = rowToParam(displayRow);
    if (p >= 0) emit duplicateRequested(p);
}

void MaskLayersPanel::deleteAtRow(int displayRow) {
    const int p = rowToParam(displayRow);
    if (p >= 0) emit deleteRequested(p);
}

void MaskLayersPanel::toggleInvertAtRow(int displayRow) {
    const int p = rowToParam(displayRow);
    if (p >= 0) emit invertToggled(p, !layers_[p].inverted);
}

// Folding is applied to the panel's copy at once and then reported. Nothing is sent when the state
// is already the wanted one, so a listener that sets the same state again does not cause a loop.
void MaskLayersPanel::setExpandedAtRow(int displayRow, bool expanded) {
    const int p = rowToParam(displayRow);
    if (p < 0 || layers_[p].expanded == expanded) return;
    layers_[p].expanded = expanded;
    refresh();
    updateGeometry();
    emit expansionToggled(p, expanded);
}

// Emits the new order and leaves the layers as they are. The target is the row the mask has after
// the move, brought into the list's range when it lies outside.
void MaskLayersPanel::moveRow(int fromDisplayRow, int toDisplayRow) {
    const int n = int(layers_.size());
    if (fromDisplayRow < 0 || fromDisplayRow >= n) return;
    const int vers = std::clamp(toDisplayRow, 0, n - 1);
    if (vers == fromDisplayRow) return;
    QList<int> d;
    // The list is built in row order so that the move can be made in rows, then turned back to
    // layer order. With 4 masks, row 0 to row 2: 3 2 1 0 becomes 2 1 3 0, reversed 0 3 1 2. Entry
    // i is the old index of the mask that goes to position i.
    for (int p = n - 1; p >= 0; --p) d.append(p);
    const int e = d.takeAt(fromDisplayRow);
    d.insert(vers, e);
    std::reverse(d.begin(), d.end());
    emit reordered(d);
}

// A valid component selects it with its mask. Another index, such as the -1 of a shape row,
// selects the mask alone and emits layerSelected instead of componentSelected.
void MaskLayersPanel::selectComponentAtRow(int displayRow, int componentIndex) {
    const int p = rowToParam(displayRow);
    if (p < 0) return;
    selectedParam_ = p;
    if (componentIndex >= 0 && componentIndex < layers_[p].components.size()) {
        selectedComponent_ = componentIndex;
        refresh();
        emit componentSelected(p, componentIndex);
        return;
    }
    selectedComponent_ = -1;
    refresh();
    emit layerSelected(p);
}

void MaskLayersPanel::toggleComponentInvertAtRow(int displayRow, int componentIndex) {
    const int p = rowToParam(displayRow);
    // Both indexes are tested before use, because a row's button may still act on a component that
    // the current layers no longer have.
    if (p < 0 || componentIndex < 0 || componentIndex >= layers_[p].components.size()) return;
    emit componentInvertToggled(p, componentIndex, !layers_[p].components[componentIndex].invert);
}

void MaskLayersPanel::deleteComponentAtRow(int displayRow, int componentIndex) {
    const int p = rowToParam(displayRow);
    if (p < 0 || componentIndex < 0 || componentIndex >= layers_[p].components.size()) return;
    emit componentDeleteRequested(p, componentIndex);
}

void MaskLayersPanel::requestComponentAtRow(int displayRow, int type, int op) {
    const int p = rowToParam(displayRow);
    if (p >= 0) emit componentAddRequested(p, type, op);
}

void MaskLayersPanel::beginRenameAtRow(int displayRow) {
    // Tested against the widgets, not the layers, since the editor belongs to the block.
    if (displayRow < 0 || displayRow >= rows_.size() || rows_[displayRow] == nullptr) return;
    static_cast<BlocMasque*>(rows_[displayRow])->entete->commencerRenommage();
}

// A source row of 0 or more marks that this panel's own drag is running; the drag handlers rely on
// it. The target of an earlier drag is forgotten.
void MaskLayersPanel::debutGlisser(int displayRow) {
    sourceGlisser_ = displayRow;
    cibleDepot_ = -1;
}

// Runs after each drag, dropped or cancelled. The state is copied and reset first; a cancelled
// drag leaves the target at -1 and moves nothing.
void MaskLayersPanel::finGlisser() {
    const int source = sourceGlisser_, cible = cibleDepot_;
    sourceGlisser_ = -1;
    cibleDepot_ = -1;
    marqueur_->hide();
    if (source >= 0 && cible >= 0 && source != cible)
        QTimer::singleShot(0, this, [this, source, cible] { moveRow(source, cible); });
}

// Counts the blocks whose middle lies above y, which gives a gap from 0 (before the first) to the
// number of rows (after the last). With blocks at 0 to 39 and 42 to 81 the middles are 19 and 61:
// y = 10 gives 0, 30 gives 1 and 70 gives 2.
int MaskLayersPanel::fenteDeDepot(int y) const {
    int fente = 0;
    for (const QWidget* bloc : rows_) {
        const QRect g = bloc->geometry();
        if ((g.top() + g.bottom()) / 2 < y) ++fente;
    }
    return fente;
}

int MaskLayersPanel::fenteSousPointeur(double y) const { return fenteDeDepot(int(std::lround(y))); }

void MaskLayersPanel::keyPressEvent(QKeyEvent* event) {
    const int n = int(layers_.size());
    const int r = paramToRow(selectedParam_);
    int nouvelle = -1;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        // Without a selection there is nothing to rename, so the key is passed on to the parent
        // widget.
        if (r < 0) {
            event->ignore();
            return;
        }
        beginRenameAtRow(r);
        return;
    case Qt::Key_Up:
        if (n == 0) return;
        // With nothing selected, both arrows start at the top row. At either end the row stays the
        // same, and layerSelected is sent again for it.
        nouvelle = r < 0 ? 0 : std::max(r - 1, 0);
        break;
    case Qt::Key_Down:
        if (n == 0) return;
        nouvelle = r < 0 ? 0 : std::min(r + 1, n - 1);
        break;
    default: event->ignore(); return;
    }
    selectedParam_ = rowToParam(nouvelle);
    selectedComponent_ = -1;
    refresh();
    emit layerSelected(selectedParam_);
}

// Drags are taken only while this panel's own drag runs: a row number from
// another window or another running program names a row of another list.
void MaskLayersPanel::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kMimeMasque)) && sourceGlisser_ >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void MaskLayersPanel::dragMoveEvent(QDragMoveEvent* event) {
    // The test for an empty list also protects rows_.last() below.
    if (!event->mimeData()->hasFormat(QString::fromLatin1(kMimeMasque)) || rows_.isEmpty() || sourceGlisser_ < 0) {
        event->ignore();
        return;
    }
    const int s = fenteSousPointeur(event->position().y());
    // Gap s lies just above row s; the gap after the last row has no row below it and uses the
    // bottom of the last block. Above the first row top - 1 would be -1, hence the floor at 0.
    const int y = s < rows_.size() ? rows_[s]->geometry().top() - 1 : rows_.last()->geometry().bottom();
    marqueur_->setGeometry(QRect(0, std::max(y, 0), width(), 2));
    marqueur_->show();
    marqueur_->raise();
    event->acceptProposedAction();
}

void MaskLayersPanel::dragLeaveEvent(QDragLeaveEvent* event) {
    marqueur_->hide();
    QWidget::dragLeaveEvent(event);
}

// Records where the mask should go and moves nothing: the drag is still running, and finGlisser
// makes the move once it has ended.
void MaskLayersPanel::dropEvent(QDropEvent* event) {
    marqueur_->hide();
    const QString format = QString::fromLatin1(kMimeMasque);
    bool lu = false;
    const int source = event->mimeData()->hasFormat(format) ? event->mimeData()->data(format).toInt(&lu, 10) : -1;
    // The number must parse and name the very row whose drag is running here; a refused drop
    // leaves the target at -1, so the drag ends like a cancelled one.
    if (!lu || source < 0 || source >= rows_.size() || sourceGlisser_ < 0 || source != sourceGlisser_) {
        event->ignore();
        return;
    }
    const int s = fenteSousPointeur(event->position().y());
    event->acceptProposedAction();
    // A gap counts the dragged row itself, so once that row is taken out the gaps below it shift
    // up by one. Dragging row 0 to gap 2 gives row 1, and dragging row 3 to gap 1 gives row 1. The
    // gaps on both sides of the source give the source itself, and finGlisser then does nothing.
    cibleDepot_ = source < s ? s - 1 : s;
}

} // namespace vantorel

#include "moc_mask_layers_panel.cpp"
