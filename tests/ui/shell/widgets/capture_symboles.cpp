// Screenshots of the symbol icons and of the glass surfaces, for
// scripts/captures-symboles-verre. Window grabs from the X server.
//   arl_capture_symboles symboles <classique|nuit|jour> <out.png>
//       every mapped symbol in its four state colours (rest, hover, checked,
//       disabled) and at ratio 2, then an unknown name's placeholder
//   arl_capture_symboles verre <photo> <out.png>
//       a photo under dressed glass panels (studio dark, glass mode): a side
//       panel, a tool capsule and a search capsule with state icons
//   arl_capture_symboles fond <photo> <out.png>
//       the glass backdrop of the photo toned for studio dark, then light

#include "platform/apparence_systeme.h"
#include "platform/fenetre_native.h"
#include "ui/shell/widgets/fond_verre.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace sf = vantorel::sf;
namespace vf = vantorel::verreflottant;

namespace {

// Classique keeps theme 0 and leaves gModeSession alone; other names set the mode first, because
// themeDuMode works from it. Each scene calls this before it builds widgets, since the colours it
// then reads from the theme are fixed into icons and style sheets.
void stylerCapture(QApplication& app, const QString& mode) {
    vantorel::theme::mac::releverSysteme();
    int theme = 0;
    if (mode != QLatin1String("classique")) {
        vantorel::theme::detail::gModeSession = vantorel::theme::modeDepuisNom(mode);
        theme = vantorel::theme::themeDuMode(vantorel::theme::detail::gModeSession);
    }
    vantorel::theme::appliquerStyleApplication(&app, theme, false);
}

// Grabs the window from the X server once it has been shown and painted.
int capturer(QApplication& app, QWidget& fenetre, const QString& sortie) {
    fenetre.show();
    // The lambda holds references to objects on the callers' stacks. They stay valid because
    // exec() below blocks until the loop ends, and the scene functions return only after that.
    QTimer::singleShot(600, &app, [&] {
        const QPixmap image = app.primaryScreen()->grabWindow(fenetre.winId());
        // A failed grab gives a null pixmap and is reported like a failed write: exit code 1,
        // which travels back through the scene function to main.
        const bool ok = !image.isNull() && image.save(sortie, "PNG");
        std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie));
        app.exit(ok ? 0 : 1);
    });
    return app.exec();
}

// The label is fixed at the pixmap's logical size plus 4, so a 16 x 16 icon at ratio 1 gets a 20 x
// 20 cell. It is made without a parent and gets one from the layout it is added to.
QLabel* etiquetteImage(const QPixmap& pixmap) {
    auto* l = new QLabel;
    l->setPixmap(pixmap);
    l->setFixedSize(pixmap.deviceIndependentSize().toSize() + QSize(4, 4));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Fills the grid in up to five blocks of six columns each: four state icons, the ratio-2 drawing
// and the name. Names run down a block before the next one starts.
int planche(QApplication& app, const QString& mode, const QString& sortie) {
    stylerCapture(app, mode);
    QWidget fenetre;
    fenetre.setWindowTitle(QStringLiteral("Symboles — %1").arg(mode));
    fenetre.setAutoFillBackground(true);
    auto* grille = new QGridLayout(&fenetre);
    grille->setContentsMargins(12, 10, 12, 10);
    grille->setHorizontalSpacing(14);
    grille->setVerticalSpacing(2);
    const sf::CouleursEtats couleurs = sf::couleursEtatsDuTheme();
    QStringList noms = sf::detail::symbolesConnus();
    // Appended last, so the placeholder closes the sheet after the known symbols.
    noms << QStringLiteral("zz.symbole.inconnu");
    constexpr int kColonnes = 5;
    // Rounds up so that a partly filled block still gets its rows: 42 names give (42 + 4) / 5 = 9
    // rows, where plain division would give 8 and push the last names into a sixth block.
    const int lignes = int((noms.size() + kColonnes - 1) / kColonnes);
    QFont petite = fenetre.font();
    petite.setPixelSize(9);
    auto* entete = new QLabel(QStringLiteral("%1 — repos, survol, coché, désactivé, ×2 — coché en %2")
                                  .arg(mode, couleurs.activee.name()));
    grille->addWidget(entete, 0, 0, 1, kColonnes * 6);
    for (int i = 0; i < noms.size(); ++i) {
        const QString& nom = noms.at(i);
        // Row 0 belongs to the header. With 9 rows, name 10 lands in row 1 + 10 % 9 = 2 and in
        // column (10 / 9) * 6 = 6, the start of the second block.
        const int ligne = 1 + i % lignes;
        const int colonne = (i / lignes) * 6;
        const QIcon icone = sf::iconeSfEtats(nom, 16, sf::Graisse::Regular, couleurs);
        grille->addWidget(etiquetteImage(icone.pixmap(QSize(16, 16), 1.0, QIcon::Normal, QIcon::Off)), ligne, colonne);
        grille->addWidget(etiquetteImage(icone.pixmap(QSize(16, 16), 1.0, QIcon::Active, QIcon::Off)), ligne, colonne + 1);
        grille->addWidget(etiquetteImage(icone.pixmap(QSize(16, 16), 1.0, QIcon::Normal, QIcon::On)), ligne, colonne + 2);
        grille->addWidget(etiquetteImage(icone.pixmap(QSize(16, 16), 1.0, QIcon::Disabled, QIcon::Off)), ligne,
                          colonne + 3);
        // The ratio-2 image shown pixel for pixel, to see the drawing.
        QImage double_ = sf::imageSf(nom, 16, sf::Graisse::Regular, couleurs.normale, 2);
        // etiquetteImage sizes its label from the logical size, so a ratio of 1 makes each image
        // pixel count as one unit instead of being shrunk back to the icon's nominal size.
        double_.setDevicePixelRatio(1.0);
        auto* grand = etiquetteImage(QPixmap::fromImage(double_));
        grille->addWidget(grand, ligne, colonne + 4);
        auto* texte = new QLabel(nom);
        texte->setFont(petite);
        texte->setMinimumWidth(175);
        grille->addWidget(texte, ligne, colonne + 5);
    }
    fenetre.adjustSize();
    // grabWindow reads pixels from the screen, so the window starts at the corner to keep as much
    // of the sheet as possible within it.
    fenetre.move(0, 0);
    return capturer(app, fenetre, sortie);
}

// Returns a null image when the file can't be read, after printing the path. Both callers test for
// it and leave with code 1 before any window is shown.
QImage lirePhoto(const QString& chemin) {
    QImageReader lecteur(chemin);
    // Applies the orientation stored in the file's metadata, so a photo taken upright isn't shown
    // on its side.
    lecteur.setAutoTransform(true);
    // An invalid size asks the reader for no scaling: the photo arrives at full size and couvrir
    // does the fitting.
    lecteur.setScaledSize(QSize());
    QImage photo = lecteur.read();
    if (photo.isNull()) std::fprintf(stderr, "photo illisible : %s\n", qPrintable(chemin));
    return photo;
}

// The photo drawn to cover the widget, centred.
class VuePhoto : public QWidget {
public:
    explicit VuePhoto(QImage photo) : photo_(std::move(photo)) {}

    // The scene as the library builds it: a quarter of the view, filled with
    // fondalt, the picture centred to cover it, blurred at radius 15.
    void publier() {
        // The floor of 1 keeps the image valid when a side is under 4 pixels, where the division
        // gives 0. At 1200 x 760 the scene is 300 x 190.
        QImage scene(std::max(width() / 4, 1), std::max(height() / 4, 1), QImage::Format_ARGB32_Premultiplied);
        scene.fill(vantorel::theme::detail::gJetons.fondalt);
        {
            // The inner block ends the painter before flouter reads the scene, so no painting is
            // still open on that image.
            QPainter p(&scene);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(couvrir(scene.size()), photo_);
        }
        // publierScene receives an address, so the blurred scene is kept in a member that lives as
        // long as the view, not in a local.
        scene_ = vf::flouter(scene, 15);
        vf::publierScene(this, &scene_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(couvrir(size()), photo_);
    }
    // This is the only caller of publier. Qt delivers the pending resize event before a widget is
    // first shown, so the scene is published before the first paint and follows later size
    // changes.
    void resizeEvent(QResizeEvent*) override { publier(); }

private:
    // Scales by the larger ratio and centres the excess. A 6000 x 4000 photo in 1200 x 760 becomes
    // 1200 x 800 at y = -20; in the 300 x 190 scene it becomes 300 x 200 at y = -5. The offsets
    // keep the same factor of 4, so the blur lines up with the photo behind it.
    QRectF couvrir(QSize cible) const {
        const QSizeF s = QSizeF(photo_.size()).scaled(QSizeF(cible), Qt::KeepAspectRatioByExpanding);
        return QRectF((cible.width() - s.width()) / 2, (cible.height() - s.height()) / 2, s.width(), s.height());
    }
    QImage photo_;
    QImage scene_;
};

// The button is made without a parent; the capsule's layout takes it in. The icon carries all its
// states, so coche and actif alone decide which colour is drawn.
QToolButton* boutonSymbole(const QString& nom, bool coche, bool actif = true) {
    auto* b = new QToolButton;
    b->setIcon(sf::iconeSfEtats(nom, 16, sf::Graisse::Regular));
    b->setIconSize(QSize(18, 18));
    b->setCheckable(true);
    b->setChecked(coche);
    b->setEnabled(actif);
    b->setAutoRaise(true);
    b->setToolTip(nom);
    return b;
}

int verre(QApplication& app, const QString& chemin, const QString& sortie) {
    stylerCapture(app, QStringLiteral("verre"));
    // Only a warning: the capture goes on and shows the panels as they look with the glass off.
    if (!vf::actif()) std::fprintf(stderr, "le verre flottant est eteint (transparence reduite ?)\n");
    const QImage photo = lirePhoto(chemin);
    if (photo.isNull()) return 1;
    VuePhoto vue(photo);
    vue.setWindowTitle(QStringLiteral("Verre flottant"));
    vue.resize(1200, 760);

    // Side panel: sources with their symbols.
    auto* panneau = new QWidget(&vue);
    // The view has no layout of its own, so the three panels are placed by hand for its 1200 x 760
    // size and must be moved if that size changes.
    panneau->setGeometry(16, 16, 250, 520);
    vf::habiller(panneau, 18);
    auto* colonne = new QVBoxLayout(panneau);
    colonne->setContentsMargins(16, 14, 16, 14);
    auto* titre = new QLabel(QStringLiteral("Bibliothèque"));
    QFont gras = titre->font();
    gras.setBold(true);
    titre->setFont(gras);
    colonne->addWidget(titre);
    const char* sources[][2] = {{"photo.on.rectangle", "Toutes les photos"}, {"square.and.arrow.down", "Imports"},
                                {"folder", "Dossiers"}, {"person.crop.circle", "Personnes"},
                                {"calendar", "Calendrier"}, {"flag.slash", "Rejetées"},
                                {"exclamationmark.triangle", "Introuvables"}};
    for (const auto& s : sources) {
        auto* ligne = new QHBoxLayout;
        auto* icone = new QLabel;
        // The pixmap is made for the view's pixel ratio, so the symbol stays sharp on a scaled
        // screen.
        icone->setPixmap(sf::iconeSf(QString::fromLatin1(s[0]), 15, sf::Graisse::Regular,
                                     vantorel::theme::detail::gJetons.acc)
                             .pixmap(QSize(15, 15), vue.devicePixelRatioF()));
        ligne->addWidget(icone);
        ligne->addWidget(new QLabel(QString::fromUtf8(s[1])), 1);
        colonne->addLayout(ligne);
    }
    colonne->addStretch(1);
    auto* carte = new QLabel(QStringLiteral("Carte sur verre : %1 photos").arg(1284));
    // HexArgb keeps the alpha channel in the colour's name; the default form drops it and the card
    // would turn opaque.
    carte->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 8px;")
                             .arg(vf::carte().name(QColor::HexArgb)));
    colonne->addWidget(carte);

    // Tool capsule at the bottom (negative radius: a capsule).
    auto* capsule = new QWidget(&vue);
    // Centred in the view: 420 + 360 / 2 = 600, half of 1200. The bottom edge at 724 leaves 36
    // pixels below.
    capsule->setGeometry(420, 676, 360, 48);
    vf::habiller(capsule, -1);
    auto* outils = new QHBoxLayout(capsule);
    outils->setContentsMargins(18, 6, 18, 6);
    outils->addWidget(boutonSymbole(QStringLiteral("cursorarrow"), true));
    outils->addWidget(boutonSymbole(QStringLiteral("hand.raised"), false));
    outils->addWidget(boutonSymbole(QStringLiteral("crop"), false));
    outils->addWidget(boutonSymbole(QStringLiteral("eyedropper"), false));
    outils->addWidget(boutonSymbole(QStringLiteral("rotate.right"), false));
    // The one disabled button; with the checked first one, the capsule shows rest, checked and
    // disabled side by side.
    outils->addWidget(boutonSymbole(QStringLiteral("bandage"), false, false));
    outils->addWidget(boutonSymbole(QStringLiteral("slider.horizontal.3"), false));

    // Top bar capsule: search, sort, filter, appearance, settings.
    auto* barre = new QWidget(&vue);
    // The right edge falls at 900 + 284 = 1184, which leaves the same 16 pixel margin as the side
    // panel has on the left.
    barre->setGeometry(900, 16, 284, 44);
    vf::habiller(barre, -1);
    auto* haut = new QHBoxLayout(barre);
    haut->setContentsMargins(16, 4, 16, 4);
    // Wrapping the name in a QByteArray compares the text; comparing two char pointers would
    // compare addresses.
    for (const char* nom : {"magnifyingglass", "arrow.up.arrow.down", "line.3.horizontal.decrease.circle", "sun.max",
                            "sidebar.left", "gearshape"})
        haut->addWidget(boutonSymbole(QString::fromLatin1(nom), QByteArray(nom) == "sidebar.left"));

    vue.move(0, 0);
    return capturer(app, vue, sortie);
}

// The toned backdrop shown as it covers a host, for both themes.
class VueFond : public QWidget {
public:
    QImage sombre, clair;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(QRect(0, 0, width() / 2, height()), sombre);
        // The right half takes what the integer division leaves, so an odd width shows no gap:
        // 1201 splits into 600 and 601.
        p.drawImage(QRect(width() / 2, 0, width() - width() / 2, height()), clair);
        p.setPen(Qt::white);
        p.drawText(QPoint(16, 24), QStringLiteral("fond de verre, studio sombre"));
        p.setPen(Qt::black);
        p.drawText(QPoint(width() / 2 + 16, 24), QStringLiteral("fond de verre, studio clair"));
    }
};

// Gets both tones from a single FondVerre by changing the global theme between two reads. The host
// is never shown; it only gives the backdrop its size, 600 x 500, half of the view.
int fond(QApplication& app, const QString& chemin, const QString& sortie) {
    stylerCapture(app, QStringLiteral("verre"));
    const QImage photo = lirePhoto(chemin);
    if (photo.isNull()) return 1;
    VueFond vue;
    vue.resize(1200, 500);
    QWidget hote;
    hote.resize(600, 500);
    vantorel::FondVerre fondVerre(&hote);
    bool pret = false;
    // Connected before montrer so that a signal sent during that call is not missed. The loop
    // tests pret before it waits for events.
    QObject::connect(&fondVerre, &vantorel::FondVerre::fondChange, &app, [&] { pret = true; });
    fondVerre.montrer(1, photo);
    while (!pret) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    vue.sombre = fondVerre.fondSousHote();
    // Set directly, without restyling the application: only the backdrop has to be toned again.
    // The dark image must already be stored, since actualiser renews the backdrop.
    vantorel::theme::detail::gTheme = 2;
    fondVerre.actualiser();
    vue.clair = fondVerre.fondSousHote();
    // Puts the global back to the dark value before the window is shown.
    vantorel::theme::detail::gTheme = 1;
    vue.move(0, 0);
    return capturer(app, vue, sortie);
}

} // namespace

// Exit codes: 0 for a written image, 1 for an unreadable photo or a failed capture, 2 for a wrong
// argument count or an unknown capture name.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage : %s symboles <classique|nuit|jour> <sortie.png>\n"
                             "        %s verre|fond <photo> <sortie.png>\n",
                     argv[0], argv[0]);
        return 2;
    }
    // Settings go to a temporary folder, deleted when main returns, so the run neither reads nor
    // changes the user's own. The path must be set before the first QSettings object is created.
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName("ArdeluneEchantillon");
    app.setApplicationName("capture-symboles");
    const QString quoi = QString::fromLocal8Bit(argv[1]);
    const QString argument = QString::fromLocal8Bit(argv[2]);
    const QString sortie = QString::fromLocal8Bit(argv[3]);
    if (quoi == QLatin1String("symboles")) return planche(app, argument, sortie);
    if (quoi == QLatin1String("verre")) return verre(app, argument, sortie);
    if (quoi == QLatin1String("fond")) return fond(app, argument, sortie);
    std::fprintf(stderr, "capture inconnue : %s\n", argv[1]);
    return 2;
}
