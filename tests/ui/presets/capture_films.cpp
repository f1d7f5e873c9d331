// The film-simulation panel with thumbnails of a real photo, saved as PNG in
// each appearance: capture_films <photo.jpg> <Hald folder> <out folder>.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <cmath>

#include "engine/ops/effects/film_sim.h"
#include "presets/film_sim_store.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/presets/grille_films.h"
#include "ui/shell/widgets/theme.h"

using namespace vantorel;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Counted after QApplication is built, because it removes Qt's own options, such as -platform,
    // from argc and argv. The three paths are then at indexes 1 to 3.
    if (argc < 4) return 2;
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Sends the settings to a temporary folder, so the run neither reads nor changes the user's
    // own. This must come before the first QSettings object, and the default format must be INI
    // for the path to apply to it.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QTemporaryDir films;
    const QString hald = QString::fromLocal8Bit(argv[2]);
    const QStringList groupes{QStringLiteral("Fuji"), QStringLiteral("Kodak"), QStringLiteral("Polaroid"),
                              QStringLiteral("Creatif")};
    // The folders must exist first, since QFile::copy does not create them. mkpath also makes the
    // parent "Noir et blanc", which then holds two subfolders.
    QDir().mkpath(films.filePath(QStringLiteral("Fuji")));
    QDir().mkpath(films.filePath(QStringLiteral("Noir et blanc/Kodak")));
    QDir().mkpath(films.filePath(QStringLiteral("Noir et blanc/Polaroid")));
    QDir().mkpath(films.filePath(QStringLiteral("Creatif")));
    QFile::copy(hald + QStringLiteral("/Fuji_Provia_100_Generic.png"), films.filePath(QStringLiteral("Fuji/Provia 100.png")));
    QFile::copy(hald + QStringLiteral("/CrispWarm.png"), films.filePath(QStringLiteral("Creatif/Crisp Warm.png")));
    QFile::copy(hald + QStringLiteral("/Hald_CLUT_Identity_12.png"), films.filePath(QStringLiteral("Creatif/Identite.png")));
    QFile::copy(hald + QStringLiteral("/Kodak_T-Max_400.png"), films.filePath(QStringLiteral("Noir et blanc/Kodak/T-Max 400.png")));
    QFile::copy(hald + QStringLiteral("/Polaroid_665_3.png"), films.filePath(QStringLiteral("Noir et blanc/Polaroid/665.png")));
    // Set before any panel is built, so both appearances start from the same film folder.
    QSettings().setValue(QStringLiteral("filmsim/dossier"), films.path());
    FilmSimStore::registerEngineLoader();

    // Fits the photo in 1200 × 1200 with its proportions kept, then fixes the layout to three
    // bytes per pixel, which the copy loop below relies on.
    const QImage photo = QImage(QString::fromLocal8Bit(argv[1])).scaled(1200, 1200, Qt::KeepAspectRatio).convertToFormat(QImage::Format_RGB888);
    auto image = std::make_shared<ImageBuffer>();
    image->width = photo.width();
    image->height = photo.height();
    image->channels = 3;
    image->colorState = ImageBuffer::LinearSRGB;
    // The photo's sRGB bytes back to linear light, as a decoder hands them over.
    std::array<uint16_t, 256> lineaire{};
    // One table entry per byte value spares a power computation for each sample. Byte 10 is
    // 0.0392, on the linear part of the curve, and gives 199; byte 255 gives 65535, the top of the
    // 16-bit range.
    for (int v = 0; v < 256; ++v) {
        const double c = v / 255.0;
        lineaire[size_t(v)] = uint16_t(std::lround(65535.0 * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4))));
    }
    image->pixels.resize(size_t(image->width) * image->height * 3);
    for (int y = 0; y < photo.height(); ++y) {
        // Each row is fetched by its own pointer because QImage pads rows to 4 bytes: at 799
        // pixels a row holds 2397 bytes but takes 2400. The destination has no padding.
        const uchar* l = photo.constScanLine(y);
        for (int i = 0; i < photo.width() * 3; ++i) image->pixels[size_t(y) * photo.width() * 3 + i] = lineaire[l[i]];
    }
    const QString sortie = QString::fromLocal8Bit(argv[3]);
    int code = 0;
    for (const int th : {0, 1}) {
        // The theme is set before the widgets are built, as the colours below are read from its
        // tokens once.
        theme::poserTheme(th);
        QScrollArea zone;
        auto* panneau = new FilmSimPanel;
        // The scroll area takes ownership of the panel, so both go at the end of each turn and the
        // next appearance starts with new widgets.
        zone.setWidget(panneau);
        zone.setWidgetResizable(true);
        zone.resize(340, 560);
        zone.setStyleSheet(QStringLiteral("QScrollArea{background:%1;border:none;}").arg(theme::detail::gJetons.panel.name()));
        panneau->setAutoFillBackground(true);
        QPalette pal = panneau->palette();
        pal.setColor(QPalette::Window, theme::detail::gJetons.panel);
        panneau->setPalette(pal);
        SourceApercuFilms s;
        s.image = image;
        s.photoId = 1;
        // The lambda keeps its own copy of s, and with it a share of the image, so the panel can
        // ask for the source at any time.
        panneau->setFournisseurApercu([s] { return s; });
        panneau->setCurrentId(QStringLiteral("Fuji/Provia 100.png"));
        zone.show();
        QEventLoop boucle;
        int recues = 0;
        QObject::connect(panneau->vignettes(), &VignettesFilms::vignettePrete, &boucle, [&] {
            // Five thumbnails are awaited, one for each film copied above, then 300 ms more for
            // the panel to repaint before the grab.
            if (++recues >= 5) QTimer::singleShot(300, &boucle, &QEventLoop::quit);
        });
        // Ends the wait after a minute if fewer than five thumbnails come; the capture is then
        // taken as it stands.
        QTimer::singleShot(60000, &boucle, &QEventLoop::quit);
        boucle.exec();
        const QString png = sortie + QStringLiteral("/films-%1.png").arg(th == 0 ? QStringLiteral("classique") : QStringLiteral("studio"));
        // A failed save is kept in the exit code, and the other appearance is still captured.
        if (!zone.grab().save(png)) code = 1;
    }
    engine::filmsim::setLoader({});
    return code;
}
