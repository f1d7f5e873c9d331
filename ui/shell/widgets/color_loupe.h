#pragma once
// A colour picked from an image: a swatch, an optional magnified view of the
// sampled pixels and up to three lines naming hue, saturation, luminosity and
// hexadecimal code. Embedded in a panel (Panneau) or as a floating bubble
// that follows the pointer (Bulle, a frameless tool-tip window kept inside
// the available area of the screen under the pointer). Interface thread.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vantorel {

namespace theme {
// The magnified view's pixel grid and the outline under its centre cell.
inline const QColor kLoupeGrille{0, 0, 0, 90};
inline const QColor kLoupeVisee{0, 0, 0, 200};
}  // namespace theme

// What the loupe says of a colour; {-1, 0, 0, ""} for none.
struct ReferenceCouleur {
    int teinte = -1;      // degrees 0..359, -1 achromatic or none
    int saturation = 0;   // percent
    int luminosite = 0;   // HSV value, percent
    QString hex;          // "#RRGGBB", empty for none

    QString texteTeinte() const;
    QString texteSaturation() const;
    QString texte() const;
};

class ColorLoupe : public QWidget {
    Q_OBJECT

public:
    enum Mode { Panneau = 0, Bulle = 1 };

    explicit ColorLoupe(Mode mode = Panneau, QWidget* parent = nullptr);

    // Mean colour of the non-transparent pixels of the square of half-side
    // `radius` around `centre`, clipped to the image; rounded to nearest.
    // Invalid for a null image, an empty square or only transparent pixels.
    static QColor moyenne(const QImage& image, const QPoint& centre, int radius);
    static ReferenceCouleur reference(const QColor& couleur);

    void poserCouleur(const QColor& couleur, int radius);
    // The mean colour, and the sampled square (clipped) to magnify.
    void poserEchantillon(const QImage& image, const QPoint& centre, int radius);
    // No colour; the radius stays.
    void effacer();

    QStringList lignesReference() const;
    QString texteReference() const;

    // Bubble only: placed beside the pointer inside the screen, shown, raised.
    void suivrePointeur(const QPoint& globalPos);
    void masquerBulle();

    void setAfficherVoisinage(bool afficher);
    bool afficherVoisinage() const { return voisinage_; }

    int hauteurNaturelle() const;
    int largeurTexteNaturelle() const;
    int xTexte() const;
    int largeurTexteDisponible() const;
    bool referenceElidee() const;

    Mode mode() const { return mode_; }
    const QColor& couleur() const { return couleur_; }
    int rayon() const { return rayon_; }
    const ReferenceCouleur& referenceCourante() const { return reference_; }
    const QImage& echantillon() const { return echantillon_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont policeLigne(int i) const;
    QColor couleurLigne(int i) const;
    void majInfobulle();

    Mode mode_;
    QColor couleur_;
    int rayon_ = 2;
    ReferenceCouleur reference_;
    QImage echantillon_;
    bool voisinage_;
};

}  // namespace vantorel
