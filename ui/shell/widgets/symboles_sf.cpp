/*
 * Turns a symbol name into a tinted image by finding its SVG in a sorted table, rendering it as
 * black coverage and then replacing the black with the wanted colour. Separating shape from colour
 * lets one rendering serve several tints, which the state icons rely on. A name that is not in the
 * table, or whose drawing cannot be loaded, takes another path: a dashed placeholder and a single
 * report on standard error. Icons and direct painting are built on the same image function, so
 * they share its size rules and its placeholder.
 */
#include "ui/shell/widgets/symboles_sf.h"

#include "ui/shell/widgets/theme.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Several names may share one drawing, as "flag" and "flag.fill" do, so the table cannot be read
// backwards from file to name.
struct CorrespondanceSf {
    const char* nom;      // system symbol name
    const char* fichier;  // Adwaita symbolic drawing, without "-symbolic.svg"
};

// Sorted by name (byte order) for the binary search; symboles/SOURCE.md lists
// the same pairs.
constexpr CorrespondanceSf kCorrespondancesSf[] = {
    {"1.magnifyingglass", "zoom-original"},
    {"aqi.low", "content-loading"},
    {"aqi.medium", "view-app-grid"},
    {"arrow.counterclockwise", "document-revert"},
    {"arrow.left", "go-previous"},
    {"arrow.left.and.right.righttriangle.left.righttriangle.right", "object-flip-horizontal"},
    {"arrow.up.and.down.righttriangle.up.righttriangle.down", "object-flip-vertical"},
    {"arrow.up.arrow.down", "mail-send-receive"},
    {"arrow.up.left.and.arrow.down.right", "view-fullscreen"},
    {"arrow.uturn.backward", "edit-undo"},
    {"bandage", "error-correct"},
    {"calendar", "x-office-calendar"},
    {"camera.aperture", "camera-photo"},
    {"camera.filters", "preferences-color"},
    {"checkmark.rectangle.stack", "checkbox-checked"},
    {"chevron.down", "go-down"},
    {"chevron.right", "go-next"},
    {"circle.circle", "media-optical"},
    {"circle.dashed", "radio-checked"},
    {"circle.dashed.inset.filled", "radio-checked"},
    {"circle.dotted", "process-working"},
    {"circle.hexagongrid", "input-dialpad"},
    {"circle.lefthalf.filled", "security-medium"},
    {"circle.righthalf.filled", "security-medium-rtl"},
    {"circle.righthalf.filled.inverse", "security-medium-rtl"},
    {"clock.arrow.circlepath", "document-open-recent"},
    {"cloud", "weather-overcast"},
    {"cloud.fog", "weather-fog"},
    {"crop", "edit-cut"},
    {"cube.transparent", "insert-object"},
    {"cursorarrow", "input-mouse"},
    {"dial.medium", "power-profile-balanced"},
    {"doc.on.clipboard", "edit-paste"},
    {"doc.on.doc", "edit-copy"},
    {"dot.circle.viewfinder", "find-location"},
    {"eraser", "edit-clear"},
    {"exclamationmark.triangle", "dialog-warning"},
    {"eye", "view-reveal"},
    {"eye.slash", "view-conceal"},
    {"eyedropper", "color-select"},
    {"face.smiling", "face-smile"},
    {"film", "applications-multimedia"},
    {"flag", "emoji-flags"},
    {"flag.fill", "emoji-flags"},
    {"flag.slash", "action-unavailable"},
    {"folder", "folder"},
    {"gearshape", "emblem-system"},
    {"hand.raised", "preferences-system-privacy"},
    {"icloud", "weather-overcast"},
    {"level", "view-continuous"},
    {"line.3.horizontal.decrease", "view-sort-descending"},
    {"line.3.horizontal.decrease.circle", "format-justify-center"},
    {"line.3.horizontal.decrease.circle.fill", "format-justify-center"},
    {"list.bullet", "view-list-bullet"},
    {"lock", "changes-prevent"},
    {"magnifyingglass", "edit-find"},
    {"moon", "weather-clear-night"},
    {"mountain.2", "folder-pictures"},
    {"paintbrush.pointed", "input-tablet"},
    {"paintbrush.pointed.fill", "input-tablet"},
    {"paintpalette", "applications-graphics"},
    {"pencil.and.scribble", "document-edit"},
    {"pencil.tip", "document-edit"},
    {"person.2", "system-users"},
    {"person.2.crop.square.stack", "system-users"},
    {"person.and.background.dotted", "auth-face"},
    {"person.crop.circle", "avatar-default"},
    {"person.crop.rectangle", "auth-face"},
    {"photo", "image-x-generic"},
    {"photo.on.rectangle", "image-x-generic"},
    {"photo.stack", "emblem-photos"},
    {"plus", "list-add"},
    {"plus.magnifyingglass", "zoom-in"},
    {"plus.square.dashed", "tab-new"},
    {"printer", "printer"},
    {"rectangle.bottomhalf.filled", "drive-removable-media"},
    {"rectangle.bottomthird.inset.filled", "media-view-subtitles"},
    {"rectangle.grid.2x2", "preferences-desktop-apps"},
    {"rectangle.grid.3x2", "preferences-desktop-apps"},
    {"rectangle.inset.filled.and.person.filled", "preferences-desktop-wallpaper"},
    {"rectangle.split.2x1", "view-dual"},
    {"rectangle.stack", "view-paged"},
    {"rotate.left", "object-rotate-left"},
    {"rotate.right", "object-rotate-right"},
    {"scribble", "edit-find-replace"},
    {"scribble.variable", "edit-find-replace"},
    {"sidebar.left", "sidebar-show"},
    {"slider.horizontal.3", "preferences-system"},
    {"square", "checkbox"},
    {"square.3.layers.3d", "view-paged"},
    {"square.and.arrow.down", "document-save"},
    {"square.and.arrow.up", "send-to"},
    {"square.bottomhalf.filled", "drive-removable-media"},
    {"square.dashed", "edit-select-all"},
    {"square.dashed.inset.filled", "edit-select-all"},
    {"square.grid.2x2", "view-grid"},
    {"square.grid.3x1.below.line.grid.1x2", "preferences-desktop-apps"},
    {"square.on.square", "edit-copy"},
    {"squares.below.rectangle", "media-view-subtitles"},
    {"star", "non-starred"},
    {"star.fill", "starred"},
    {"sun.horizon", "daytime-sunset"},
    {"sun.max", "weather-clear"},
    {"swatchpalette", "applications-graphics"},
    {"wand.and.rays", "star-new"},
    {"waveform.path", "weather-windy"},
    {"xmark", "process-stop"},
    {"xmark.circle", "edit-delete"},
    {"xmark.circle.fill", "edit-delete"},
};

// Checks at compile time that each name is strictly greater than the one before. The loop skips
// the common prefix and compares the first differing byte; the end of a string counts as 0, so
// "circle.dashed" comes before "circle.dashed.inset.filled". Two equal names both stop at 0 and
// fail the test.
constexpr bool correspondancesTriees() {
    for (std::size_t i = 1; i < std::size(kCorrespondancesSf); ++i) {
        const char* a = kCorrespondancesSf[i - 1].nom;
        const char* b = kCorrespondancesSf[i].nom;
        while (*a && *a == *b) ++a, ++b;
        // Compared as unsigned bytes because strcmp, used by the search, orders them that way.
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b)) return false;
    }
    return true;
}
// An entry out of order could be missed by the binary search, and its symbol would then appear as
// the placeholder.
static_assert(correspondancesTriees(), "symbol names must stay sorted and unique");

// Returns a pointer into the constant table, valid for the whole process, or null when the name
// has no entry.
const CorrespondanceSf* chercherSymbole(const QString& nom) {
    if (nom.isEmpty()) return nullptr;
    const QByteArray cle = nom.toUtf8();
    const auto* fin = std::end(kCorrespondancesSf);
    const auto* it = std::lower_bound(std::begin(kCorrespondancesSf), fin, cle,
                                      [](const CorrespondanceSf& c, const QByteArray& k) {
                                          return std::strcmp(c.nom, k.constData()) < 0;
                                      });
    // lower_bound gives the first entry not less than the key, which may be a longer or later
    // name: "eyes" lands on "film". The equality test rejects those.
    if (it == fin || cle != it->nom) return nullptr;
    return it;
}

// Pixel side of a square image: ceil(cote), kept within what an icon can be
// (NaN, negative and absurd sizes give an empty image).
int pixelsSf(double cote) {
    if (!(cote > 0.0)) return 0;
    // The cap is applied before the conversion, since turning a double too large for int is
    // undefined. A side of 19.5 gives 20 pixels.
    return int(std::ceil(std::min(cote, 16384.0)));
}

double ratioSf(double ratio) { return ratio >= 1.0 ? ratio : 1.0; }  // NaN counts as below 1

// Coverage of a drawing: the symbol in opaque black, centred in a square of
// max(taille, drawing) points at `ratio`. A drawing made only of faded parts is
// brought to full strength, so that the tint shows as asked; multi-tone
// drawings keep their lighter parts.
QImage couvertureSf(QSvgRenderer& rendu, double taille, double ratio) {
    QRectF boite = rendu.viewBoxF();
    // A drawing without a usable view box is measured by its default size instead.
    if (boite.isEmpty()) boite = QRectF(QPointF(0, 0), QSizeF(rendu.defaultSize()));
    const double grand = std::max(boite.width(), boite.height());
    // The longer side is scaled to `taille` and the proportions are kept. A 16 x 8 box at 20
    // points gives a scale of 1.25, so w = 20, h = 10 and, at ratio 2, an image of 40 pixels. A
    // zero, negative or NaN size gives scale 0 and a null image; the test on `grand` avoids a
    // division by zero.
    const double echelle = grand > 0.0 && taille > 0.0 ? taille / grand : 0.0;
    const double w = boite.width() * echelle;
    const double h = boite.height() * echelle;
    const double cote = std::max({taille, w, h});
    const int pixels = pixelsSf(ratio * cote);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read below.
        QPainter p;
        if (!p.begin(&image)) return image;
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        // Coordinates are in points here, because the painter is already scaled by the ratio. The
        // 20 x 10 drawing above is placed at (0, 5).
        rendu.render(&p, QRectF((cote - w) * 0.5, (cote - h) * 0.5, w, h));
    }
    // Finds the strongest alpha in the image, which decides whether the drawing needs
    // strengthening.
    int plein = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* ligne = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) plein = std::max(plein, qAlpha(ligne[x]));
    }
    // Skips a blank image, which would divide by zero, and one that already reaches 255. Otherwise
    // alphas are stretched so that the strongest becomes 255: with a peak of 128, 128 becomes 255
    // and 64 becomes 128. The pixels can be written directly in the premultiplied format because
    // black has zero colour components at any alpha.
    if (plein > 0 && plein < 255) {
        for (int y = 0; y < image.height(); ++y) {
            auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                ligne[x] = qRgba(0, 0, 0, std::min(255, (qAlpha(ligne[x]) * 255 + plein / 2) / plein));
        }
    }
    return image;
}

// Keeps the coverage and replaces the colour (source-in), then sets the ratio.
QImage teinterSf(QImage image, const QColor& couleur, double ratio) {
    if (image.isNull()) return image;
    {
        // The image is taken by value and shares its pixels until this painter opens it, so a
        // caller's coverage stays black and can be tinted again.
        QPainter p;
        if (!p.begin(&image)) return image;
        // The result takes its colour from the fill and multiplies the two alphas, so a
        // half-transparent `couleur` gives a half-transparent symbol.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), couleur.toRgb());
    }
    // Set after painting, so that the fill above works in plain pixels.
    image.setDevicePixelRatio(ratio);
    return image;
}

// The first time a name is met unknown, one line on standard error.
void signalerInconnu(const QString& nom) {
    static QMutex verrou;
    static QSet<QString> signales;
    {
        // Test and insertion happen under one lock, so two threads meeting the same name cannot
        // both report it. The lock is released before writing to standard error.
        QMutexLocker garde(&verrou);
        if (signales.contains(nom)) return;
        signales.insert(nom);
    }
    std::fprintf(stderr, "[ARL_SF] symbole inconnu : %s (repli visible)\n", nom.toUtf8().constData());
    std::fflush(stderr);
}

// Dashed rounded square crossed by its diagonal, in the colour.
QImage repliSf(double taille, const QColor& couleur, double ratio) {
    const int pixels = pixelsSf(taille * ratio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    {
        QPainter p;
        if (!p.begin(&image)) return image;
        p.setRenderHint(QPainter::Antialiasing);
        QPen stylo(QBrush(couleur), std::max(1.2 * ratio, 1.0), Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
        p.setPen(stylo);
        p.setBrush(Qt::NoBrush);
        // The image has no device ratio yet, so lengths are multiplied by `ratio` by hand. For 16
        // points at ratio 2 the image is 32 pixels wide, the pen 2.4, and the frame runs from 3 to
        // 29, which keeps the stroke inside the image.
        const QRectF cadre(1.5 * ratio, 1.5 * ratio, pixels - 3.0 * ratio, pixels - 3.0 * ratio);
        p.drawRoundedRect(cadre, 2.0 * ratio, 2.0 * ratio, Qt::AbsoluteSize);
        // The frame stays dashed while the diagonal is solid; the pen must be set again because
        // the painter holds its own copy.
        stylo.setStyle(Qt::SolidLine);
        p.setPen(stylo);
        p.drawLine(cadre.topLeft(), cadre.bottomRight());
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

namespace vantorel::sf {

// Looks at the table only: a listed name whose SVG fails to load still gives true here, while
// imageSf reports it as not found.
bool symboleExiste(const QString& nom) { return chercherSymbole(nom) != nullptr; }

QImage imageSf(const QString& nom, double taille, Graisse, const QColor& couleur, double ratio, bool* trouve) {
    const CorrespondanceSf* c = chercherSymbole(nom);
    // Corrected before either path, so the drawing and the placeholder get the same ratio: 0.5 is
    // treated as 1.
    ratio = ratioSf(ratio);
    if (c != nullptr) {
        QSvgRenderer rendu(detail::fichierSymbole(nom));
        if (rendu.isValid()) {
            if (trouve) *trouve = true;
            return teinterSf(couvertureSf(rendu, taille, ratio), couleur, ratio);
        }
    }
    // Reached for an unlisted name and also for a listed one whose resource is not a valid SVG;
    // both are reported as unknown.
    if (trouve) *trouve = false;
    signalerInconnu(nom);
    return repliSf(taille, couleur, ratio);
}

QIcon iconeSf(const QString& nom, double taille, Graisse graisse, const QColor& couleur) {
    QIcon icone;
    for (double ratio : {1.0, 2.0})
        icone.addPixmap(QPixmap::fromImage(imageSf(nom, taille, graisse, couleur, ratio)), QIcon::Normal, QIcon::Off);
    return icone;
}

void peindreSf(QPainter& painter, const QString& nom, const QRectF& rect, const QColor& couleur, Graisse graisse,
               double taillePoints) {
    const QPaintDevice* appareil = painter.device();
    // On a device at ratio 1 the symbol is still rendered at 2 and scaled down when drawn.
    const double ratio = appareil != nullptr ? std::max(appareil->devicePixelRatioF(), 2.0) : 2.0;
    const QImage image = imageSf(nom, taillePoints, graisse, couleur, ratio);
    if (image.isNull()) return;
    // Taken from the real pixel count, because rounding up can enlarge the image slightly: 13
    // points at ratio 2.5 need 32.5 pixels, get 33, and are drawn 13.2 wide. `rect` gives the
    // centre and neither scales nor clips the symbol.
    const QSizeF logique = QSizeF(image.size()) / image.devicePixelRatio();
    const QRectF cible(rect.center() - QPointF(logique.width() / 2.0, logique.height() / 2.0), logique);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(cible, image, QRectF(image.rect()));
    painter.restore();
}

CouleursEtats couleursEtatsDuTheme() {
    using namespace theme::detail;
    CouleursEtats c;
    c.normale = gJetons.txtdim;
    c.survol = gJetons.txt;
    // Read from gAccentSysteme and not from the acc token, since appliquerStyleApplication can
    // install a studio dark table whose acc was not derived from the system accent.
    c.activee = gTheme != 0 ? gAccentSysteme : gJetons.acc;
    c.desactivee = gJetons.txtdis;
    return c;
}

QIcon iconeSfEtats(const QString& nom, double taille, Graisse graisse, const CouleursEtats& couleurs) {
    struct Ligne {
        // Points into the `couleurs` argument, so a row must not outlive the call.
        const QColor* couleur;
        QIcon::Mode mode;
        QIcon::State etat;
    };
    // The rows cover the four modes in both states, so QIcon has a pixmap for each combination and
    // need not derive one from another.
    const std::array<Ligne, 8> lignes{{
        {&couleurs.normale, QIcon::Normal, QIcon::Off},
        {&couleurs.survol, QIcon::Active, QIcon::Off},
        {&couleurs.activee, QIcon::Normal, QIcon::On},
        {&couleurs.activee, QIcon::Active, QIcon::On},
        {&couleurs.activee, QIcon::Selected, QIcon::Off},
        {&couleurs.activee, QIcon::Selected, QIcon::On},
        {&couleurs.desactivee, QIcon::Disabled, QIcon::Off},
        {&couleurs.desactivee, QIcon::Disabled, QIcon::On},
    }};
    QIcon icone;
    // A known symbol is drawn once per ratio and tinted per row: the same
    // pixels as one imageSf call per row.
    QImage couvertures[2];
    // Stays false when the name is unlisted or its SVG is invalid; each row then goes through
    // imageSf and gets a placeholder in its own colour, with one report in total.
    bool dessine = false;
    if (symboleExiste(nom)) {
        QSvgRenderer rendu(detail::fichierSymbole(nom));
        if (rendu.isValid()) {
            couvertures[0] = couvertureSf(rendu, taille, 1.0);
            couvertures[1] = couvertureSf(rendu, taille, 2.0);
            dessine = true;
        }
    }
    for (const Ligne& l : lignes) {
        for (int i = 0; i < 2; ++i) {
            const double ratio = i == 0 ? 1.0 : 2.0;
            // A found symbol costs two renderings for the sixteen pixmaps; the rest is tinting.
            const QImage image = dessine ? teinterSf(couvertures[i], *l.couleur, ratio)
                                         : imageSf(nom, taille, graisse, *l.couleur, ratio);
            icone.addPixmap(QPixmap::fromImage(image), l.mode, l.etat);
        }
    }
    return icone;
}

QIcon iconeSfEtats(const QString& nom, double taille, Graisse graisse) {
    // The colours are fixed in the pixmaps at this point, so an icon must be built again after a
    // theme change.
    return iconeSfEtats(nom, taille, graisse, couleursEtatsDuTheme());
}

namespace detail {

QStringList symbolesConnus() {
    QStringList noms;
    noms.reserve(int(std::size(kCorrespondancesSf)));
    // Table order is kept, which makes the list sorted.
    for (const CorrespondanceSf& c : kCorrespondancesSf) noms << QString::fromLatin1(c.nom);
    return noms;
}

QString fichierSymbole(const QString& nom) {
    const CorrespondanceSf* c = chercherSymbole(nom);
    if (c == nullptr) return {};
    // For example "eye" gives ":/symboles/view-reveal-symbolic.svg".
    return QStringLiteral(":/symboles/%1-symbolic.svg").arg(QLatin1String(c->fichier));
}

} // namespace detail

} // namespace vantorel::sf
