#pragma once
// The small icon-only return button (back to the library, or fold a column):
// a rounded plate in the theme's colours with a glyph of the tool icon set,
// sized by the interface density. Interface thread only.

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QSize>
#include <QToolButton>

class QPainter;

namespace vantorel {

// The stored interface density ("interface/densite", default "normale"):
// 0 for "compact", 2 for "confortable", 1 otherwise.
int densiteInterface();

class BoutonRetourBibliotheque : public QToolButton {
    Q_OBJECT
public:
    // The state a plate is painted for.
    struct Etat {
        bool active = true;
        bool survol = false;
        bool presse = false;
        bool anneauFocus = false;
    };
    struct Teintes {
        QColor fond;
        QColor bord;
        double epaisseurBord = 1.0;
        QColor encre;
    };

    BoutonRetourBibliotheque(const QString& nomObjet, QWidget* parent);
    ~BoutonRetourBibliotheque() override;

    // The compact form (18-pixel glyph, 24 pixels high), once.
    void passerEnCompact();
    // Glyph (a ToolRail::Icon value) and tooltip; nothing when both are unchanged.
    void poserGlyphe(int glyphe, const QString& infobulle);
    // Width: icon + 22; height by density (26, 30, 48) or the font, 24 when compact.
    QSize tailleFixe() const;
    // The glyph in the txt colour on a transparent pixmap at ratio 2.
    QIcon iconeGlyphe() const;

    bool compact() const { return compact_; }
    int glyphe() const { return glyphe_; }
    bool focusClavier() const { return focusClavier_; }

    // Colours of the plate for a state in the current theme.
    static Teintes teintesBouton(const Etat& etat);
    // The plate with its border, and the glyph centred in a square of tailleGlyphe.
    static void peindreBoutonRetour(QPainter& painter, const QRectF& zone, const Etat& etat, int tailleGlyphe,
                                    int glyphe);

protected:
    bool event(QEvent* evenement) override;
    void focusInEvent(QFocusEvent* evenement) override;
    void focusOutEvent(QFocusEvent* evenement) override;
    void enterEvent(QEnterEvent* evenement) override;
    void leaveEvent(QEvent* evenement) override;
    void paintEvent(QPaintEvent* evenement) override;

private:
    bool compact_ = false;
    int glyphe_ = 58;
    bool survol_ = false;
    bool focusClavier_ = false;
};

} // namespace vantorel
