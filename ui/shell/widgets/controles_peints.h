#pragma once
// Small images the style sheets point to: check-box and radio indicators,
// slider handles and combo chevrons. Each name is painted once per process,
// at scale 1 and 2 ("@2x.png"), into a folder that only this user can write.
// Interface thread only.

#include <QColor>
#include <QString>

#include <functional>

class QBoxLayout;
class QPainter;
class QWidget;

namespace vantorel::theme {

// The classic combo chevron, drawn in the classic txtdim (#9a9a96) whatever
// theme is current: <folder>/arl-chevron-down.png; empty without a folder.
QString comboChevronPath();

// Adds to `mise` a section title label (child of `parent`) in txtdim, bold,
// with 8 px above it.
void ajouterTitreSection(QWidget* parent, QBoxLayout* mise, const QString& texte);

namespace studio {

enum class Indicateur { Case, Radio };

struct EtatIndicateur {
    bool coche = false;
    bool survol = false;
    bool eteint = false;
    bool mixte = false;
};

// Path of <folder>/arl-studio-<nom>.png. On the first request of `nom` in the
// process, or when `signature` differs from the one it was painted for (the
// colours a theme suffix cannot name: by default the system accent), paints
// it through `peintre(painter, scale)` at scale 1 and 2 on a transparent image
// of largeur x hauteur logical pixels and writes both PNGs. Empty, nothing
// painted, when the process has no private images folder.
QString imageStudio(const QString& nom, int largeur, int hauteur,
                    const std::function<void(QPainter&, qreal)>& peintre, const QString& signature = {});

// 16 x 16 indicator in the current tokens' colours.
QString imageIndicateur(Indicateur type, const EtatIndicateur& etat);
// 13 x 13 slider handle: a disc of `couleur`; `etat` names the image.
QString imagePoignee(const QColor& couleur, const QString& etat);
// 10 x 6 studio chevron in txtdim.
QString imageChevron();

} // namespace studio

namespace detail {
// "-clair", "-sombre-gris" or "-sombre" after the current theme and variant.
QString suffixeTheme();
// The folder the images go to: <base>/ardelune-images, created when missing,
// used only when it is a real folder (not a link) owned by this user that no
// one else can read or write; otherwise a fresh private folder of the process
// under the temporary folder. Empty when no private folder can be made.
QString dossierPrive(const QString& base);
// The images' folder of this process, decided once: dossierPrive of the
// per-user runtime folder.
QString dossierImagesPeintes();
// The path of a painted image in that folder; empty when there is no folder
// (the painting then fails: the image functions return an empty path and
// write nothing).
QString cheminImagePeinte(const QString& nom);
// Replaces the images' folder for the rest of the process (empty: none, the
// painting then fails as without a folder).
void poserDossierImagesPeintes(const QString& dossier);
// Forgets what this process painted: each image is painted again when next
// asked, as in a new run.
void oublierImagesPeintes();
} // namespace detail

} // namespace vantorel::theme
