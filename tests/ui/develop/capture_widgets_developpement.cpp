// Screenshots of the develop panel's widgets on a real X server, for
// scripts/captures-widgets-developpement.
//   arl_capture_widgets_developpement <mode> <planche> <sortie.png> [photo]
//       mode: classique, nuit (studio dark), jour (studio light), verre
//       (studio dark on floating glass over the photo)
//       planche: one of the sheets below, or "toutes" (every sheet side by
//       side); the photo feeds the histogram and the glass backdrop
//   arl_capture_widgets_developpement --planches
//       the sheets' names, one a line
//
// A sheet is a function that fills a column of the window and may ask for a
// pause before the grab (a background computation, a tooltip shown). A new
// widget adds its function and its line to kPlanches, nothing else.

#include "platform/apparence_systeme.h"
#include "engine/model/develop_params.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/color_wheel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/curve_plot.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/tools/presets/module_film_look.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/color_loupe.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace vf = vantorel::verreflottant;
using vantorel::CurvePlot;
using vantorel::HistogramPanel;
using vantorel::ModuleFilmLook;
using vantorel::SliderRow;

namespace {

// What the sheets share: the photo, and what the grab waits for.
struct Contexte {
    QImage photo;
    // Called by a sheet with a function that gets true once it is ready.
    std::vector<std::function<bool()>> attentes;
    // Run just before the grab (tooltips are shown there).
    std::vector<std::function<void()>> avantCapture;
    // The whole screen is grabbed (a bubble placed at its corner).
    bool ecranEntier = false;
};

QLabel* legende(const QString& texte) {
    auto* l = new QLabel(texte);
    l->setStyleSheet(vantorel::theme::feuilleStyleTexte(QStringLiteral("QLabel"), vantorel::theme::detail::gJetons.txtdim,
                                                        10, QString()));
    return l;
}

// A column of the develop panel's width (315 px less its margins).
QWidget* colonne(QWidget* parent, const QString& titre, QVBoxLayout*& contenu) {
    auto* c = new QWidget(parent);
    c->setFixedWidth(297);
    contenu = new QVBoxLayout(c);
    contenu->setContentsMargins(0, 0, 0, 0);
    contenu->setSpacing(6);
    contenu->addWidget(legende(titre));
    return c;
}

// ---- Sheets

// Rows at their default and modified, bipolar and gradient tracks, a dot, a
// tool before the label, a shortened label, a disabled row and a focus ring.
QWidget* plancheCurseurs(QWidget* parent, Contexte& ctx) {
    QVBoxLayout* l = nullptr;
    QWidget* c = colonne(parent, QStringLiteral("Rangées de curseurs"), l);
    auto ajouter = [&](SliderRow* r) {
        l->addWidget(r);
        return r;
    };
    ajouter(new SliderRow(QStringLiteral("Exposition"), -5, 5, 0, 0.01))->setToolTip(QStringLiteral("Exposition"));
    ajouter(new SliderRow(QStringLiteral("Contraste"), -100, 100, 0, 1))->setValue(-35);
    ajouter(new SliderRow(QStringLiteral("Hautes lumières"), -100, 100, 0, 1))->setValue(42);
    SliderRow* temperature = ajouter(new SliderRow(QStringLiteral("Température"), -100, 100, 0, 1));
    temperature->setTrackGradient({{0.0, QColor(70, 130, 230)}, {0.5, QColor(235, 235, 225)}, {1.0, QColor(240, 190, 60)}});
    temperature->setValue(18);
    SliderRow* teinte = ajouter(new SliderRow(QStringLiteral("Teinte"), -100, 100, 0, 1));
    teinte->setTrackGradient({{0.0, QColor(80, 190, 90)}, {0.5, QColor(235, 235, 225)}, {1.0, QColor(210, 80, 200)}});
    SliderRow* rouge = ajouter(new SliderRow(QStringLiteral("Rouge"), -100, 100, 0, 1));
    rouge->setBandColor(QColor(224, 90, 92));
    rouge->setValue(-12);
    SliderRow* pipette = ajouter(new SliderRow(QStringLiteral("Décalage luminosité"), -100, 100, 0, 1));
    auto* outil = new QToolButton;
    outil->setIcon(vantorel::sf::iconeSf(QStringLiteral("eyedropper"), 12, vantorel::sf::Graisse::Regular,
                                         vantorel::theme::detail::gJetons.txtdim));
    outil->setAutoRaise(true);
    outil->setIconSize(QSize(12, 12));
    outil->setStyleSheet(QStringLiteral("QToolButton{border:none;padding:0;background:transparent;}"));
    outil->setFixedSize(16, 16);
    pipette->poserOutilAvantLibelle(outil);
    ajouter(new SliderRow(QStringLiteral("Uniformité luminosité"), 0, 100, 0, 1))->setValue(60);
    ajouter(new SliderRow(QStringLiteral("Clarté"), 0, 100, 0, 1))->setValue(25);
    ajouter(new SliderRow(QStringLiteral("Réserve (IL)"), 0, 4, 1, 0.01))->setEnabled(false);
    SliderRow* focale = ajouter(new SliderRow(QStringLiteral("Netteté de capture"), 0, 150, 40, 1));
    ctx.avantCapture.push_back([focale] {
        if (auto* piste = focale->findChild<QAbstractSlider*>()) piste->setFocus(Qt::TabFocusReason);
    });
    l->addStretch(1);
    return c;
}

// The histogram of the photo, with the clipping display on, its lamps lit
// by a clipped copy and a count tooltip over the red highlight mark.
QWidget* plancheHistogramme(QWidget* parent, Contexte& ctx) {
    QVBoxLayout* l = nullptr;
    QWidget* c = colonne(parent, QStringLiteral("Histogramme"), l);
    auto* vide = new HistogramPanel;
    vide->setFixedHeight(123);
    l->addWidget(vide);
    l->addWidget(legende(QStringLiteral("photo, écrêtage affiché, bulle du canal rouge")));
    auto* panneau = new HistogramPanel;
    panneau->setFixedHeight(123);
    panneau->setExif(HistogramPanel::formatExif(100, 35, 2.8, 1.0 / 250));
    panneau->setClippingActive(true);
    l->addWidget(panneau);
    l->addWidget(legende(QStringLiteral("même photo, poussée : voyants allumés")));
    auto* pousse = new HistogramPanel;
    pousse->setFixedHeight(123);
    pousse->setExif(HistogramPanel::formatExif(3200, 0, 0, 2.5));
    l->addWidget(pousse);
    l->addStretch(1);
    if (!ctx.photo.isNull()) {
        panneau->setImage(ctx.photo);
        // Brighter and darker at once: both ends clip.
        QImage forte = ctx.photo.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < forte.height(); ++y) {
            auto* ligne = reinterpret_cast<QRgb*>(forte.scanLine(y));
            for (int x = 0; x < forte.width(); ++x) {
                auto pousser = [](int v) { return std::clamp((v - 60) * 2, 0, 255); };
                ligne[x] = qRgb(pousser(qRed(ligne[x])), pousser(qGreen(ligne[x])), pousser(qBlue(ligne[x])));
            }
        }
        pousse->setImage(forte);
    }
    ctx.attentes.push_back([panneau, pousse] { return panneau->hasData && pousse->hasData; });
    ctx.avantCapture.push_back([pousse] {
        const QPoint repere = pousse->channelMarkRect(true, 0).center();
        QToolTip::showText(pousse->mapToGlobal(repere), pousse->toolTipAt(repere), pousse);
    });
    return c;
}

// The curve plot over the photo's histograms, with three overlays and a
// point held down, so that its readout shows.
QWidget* plancheCourbe(QWidget* parent, Contexte& ctx) {
    QVBoxLayout* l = nullptr;
    QWidget* c = colonne(parent, QStringLiteral("Courbe"), l);
    auto* plot = new CurvePlot;
    plot->setPoints({{0, 0}, {64, 52}, {140, 150}, {200, 222}, {255, 255}});
    plot->definirCourbesSuperposees({
        {{{0, 0}, {128, 110}, {255, 255}}, QColor(224, 90, 92)},
        {{{0, 10}, {128, 135}, {255, 245}}, QColor(104, 190, 110)},
        {{{0, 0}, {90, 70}, {180, 200}, {255, 255}}, QColor(96, 150, 236)},
    });
    l->addWidget(plot);
    if (!ctx.photo.isNull()) {
        const HistogramPanel::Histogram h = HistogramPanel::computeHistogram(
            ctx.photo.scaled(512, 512, Qt::KeepAspectRatio, Qt::FastTransformation));
        auto enFlottants = [](const std::array<quint32, 256>& a) { return std::vector<float>(a.begin(), a.end()); };
        plot->definirHistogramme(enFlottants(h.luma));
        plot->definirHistogrammesCouleur({enFlottants(h.red), enFlottants(h.green), enFlottants(h.blue)});
    }
    auto* rouge = new CurvePlot;
    rouge->setChannelColor(QColor(224, 90, 92));
    rouge->setPoints({{0, 12}, {120, 100}, {255, 240}});
    l->addWidget(legende(QStringLiteral("canal rouge, sans histogramme")));
    l->addWidget(rouge);
    l->addStretch(1);
    ctx.avantCapture.push_back([plot] {
        const QPointF point = plot->toScreen(140, 150);
        const QPointF vers = plot->toScreen(146, 162);
        QMouseEvent appui(QEvent::MouseButtonPress, point, plot->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(plot, &appui);
        QMouseEvent glisse(QEvent::MouseMove, vers, plot->mapToGlobal(vers), Qt::NoButton, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(plot, &glisse);
    });
    return c;
}

// The two film-look sections, open: halation in use, diffusion at rest.
QWidget* plancheFilmLook(QWidget* parent, Contexte&) {
    QVBoxLayout* l = nullptr;
    QWidget* c = colonne(parent, QStringLiteral("Halation et diffusion"), l);
    vantorel::engine::DevelopParams p;
    p.halation.amount = 35;
    p.halation.threshold = 28;
    for (ModuleFilmLook::Effet effet : {ModuleFilmLook::EffetHalation, ModuleFilmLook::EffetDiffusion}) {
        auto* m = new ModuleFilmLook(effet);
        m->poserDepuis(p);
        m->setExpandedSansPersister(true);
        m->poserContenuImmediatement();
        l->addWidget(m);
    }
    l->addStretch(1);
    return c;
}

// The photo's 256-bin histograms, as the develop view hands the editor.
HistogramPanel::Histogram histogrammePhoto(const Contexte& ctx) {
    if (ctx.photo.isNull()) return {};
    return HistogramPanel::computeHistogram(ctx.photo.scaled(512, 512, Qt::KeepAspectRatio, Qt::FastTransformation));
}

// Every collapsible section under `w`, open at once.
void ouvrirSections(QWidget* w) {
    QList<vantorel::CollapsibleSection*> sections = w->findChildren<vantorel::CollapsibleSection*>();
    if (auto* elle = qobject_cast<vantorel::CollapsibleSection*>(w)) sections.prepend(elle);
    for (auto* s : sections) {
        s->setExpandedSansPersister(true);
        s->poserContenuImmediatement();
    }
}

// The curve editor: a warm pre-curve with a complementary split tone, the
// master curve over the photo's histogram with the three colour overlays.
QWidget* plancheEditeurCourbe(QWidget* parent, Contexte& ctx) {
    QVBoxLayout* l = nullptr;
    QWidget* c = colonne(parent, QStringLiteral("Éditeur de courbes"), l);
    auto* e = new vantorel::CurveEditor;
    e->definirHistogramme(histogrammePhoto(ctx));
    e->definirTeinteSplitTone(210);
    e->choisirPreCourbe(QStringLiteral("pastel-chaud"));
    e->choisirSplitTone(4);
    e->plot()->setMinimumHeight(280);
    l->addWidget(e);
    l->addWidget(legende(QStringLiteral("canal rouge de la même courbe")));
    auto* rouge = new vantorel::CurveEditor;
    rouge->definirHistogramme(histogrammePhoto(ctx));
    rouge->choisirPreCourbe(QStringLiteral("traitement-croise"));
    if (auto* r = rouge->findChild<QAbstractButton*>(QStringLiteral("courbeCanalR"))) r->click();
    l->addWidget(rouge);
    l->addStretch(1);
    return c;
}

// The pre-curve menu open on its group headers, with user sets.
QWidget* plancheMenuPreCourbes(QWidget* parent, Contexte& ctx) {
    QVBoxLayout* l = nullptr;
    QWidget* c = colonne(parent, QStringLiteral("Menu des pré-courbes"), l);
    auto* e = new vantorel::CurveEditor;
    e->definirHistogramme(histogrammePhoto(ctx));
    e->choisirPreCourbe(QStringLiteral("film-s"));
    e->enregistrerPreCourbe(QStringLiteral("Portrait doux"));
    e->choisirPreCourbe(QStringLiteral("sepia"));
    l->addWidget(e);
    l->addStretch(1);
    ctx.avantCapture.push_back([e] { e->menuPreCourbes()->showPopup(); });
    return c;
}

// One colour panel per mixer mode, the mixer alone.
QWidget* plancheMelangeur(QWidget* parent, Contexte&) {
    QVBoxLayout* l = nullptr;
    QWidget* c = colonne(parent, QStringLiteral("Mélangeur HSL : saturation, teinte, luminance"), l);
    vantorel::engine::DevelopParams p;
    for (std::size_t b = 0; b < 8; ++b) p.hsl[b] = {double(b) * 6 - 20, 30 - double(b) * 9, double(b) * 5 - 15};
    const int modes[3] = {1, 0, 2};  // saturation, hue, luminance buttons
    for (int m : modes) {
        auto* panneau = new vantorel::ColorPanel;
        panneau->setParams(p);
        panneau->boutonMode(m)->click();
        ouvrirSections(panneau);
        for (const char* nom : {"section-edition-color-grading", "section-edition-etalonnage"})
            if (auto* s = panneau->findChild<QWidget*>(QString::fromLatin1(nom))) s->hide();
        l->addWidget(panneau);
    }
    l->addStretch(1);
    return c;
}

// The grading columns under the complementary scheme.
QWidget* plancheGrading(QWidget* parent, Contexte&) {
    QVBoxLayout* l = nullptr;
    QWidget* c = colonne(parent, QStringLiteral("Color grading, palette complémentaire"), l);
    auto* panneau = new vantorel::ColorPanel;
    vantorel::engine::DevelopParams p;
    p.colorGrading.shadows = {30, 40, -8};
    p.colorGrading.global = {280, 15, 0};
    p.colorGrading.blending = 62;
    panneau->setParams(p);
    panneau->choisirSchemaPalette(4);
    ouvrirSections(panneau);
    for (const char* nom : {"section-edition-melangeur-hsl", "section-edition-etalonnage"})
        if (auto* s = panneau->findChild<QWidget*>(QString::fromLatin1(nom))) s->hide();
    l->addWidget(panneau);
    l->addStretch(1);
    return c;
}

// The calibration section taken out of the panel, red and blue pages.
QWidget* plancheEtalonnage(QWidget* parent, Contexte&) {
    QVBoxLayout* l = nullptr;
    QWidget* c = colonne(parent, QStringLiteral("Étalonnage, primaires rouge et bleu"), l);
    vantorel::engine::DevelopParams p;
    p.shadowTint = -14;
    p.redHue = 12;
    p.redSaturation = 20;
    p.blueHue = -25;
    p.blueSaturation = 35;
    for (int page : {0, 2}) {
        auto* panneau = new vantorel::ColorPanel(c);
        panneau->hide();
        panneau->setParams(p);
        QWidget* section = panneau->detacherEtalonnage();
        panneau->choixPrimaire()->setCurrentIndex(page);
        ouvrirSections(section);
        l->addWidget(section);
    }
    l->addStretch(1);
    return c;
}

// The loupe bubble at the bottom-right corner of the screen, flipped to
// the upper left of the pointer, sampling the photo.
QWidget* plancheBulle(QWidget* parent, Contexte& ctx) {
    QVBoxLayout* l = nullptr;
    QWidget* c = colonne(parent, QStringLiteral("Loupe : bulle au coin de l'écran (en bas à droite)"), l);
    auto* panneau = new vantorel::ColorLoupe(vantorel::ColorLoupe::Panneau);
    panneau->poserCouleur(QColor(196, 122, 64), 2);
    l->addWidget(panneau);
    auto* vide = new vantorel::ColorLoupe(vantorel::ColorLoupe::Panneau);
    vide->effacer();
    l->addWidget(vide);
    l->addStretch(1);
    auto* bulle = new vantorel::ColorLoupe(vantorel::ColorLoupe::Bulle, c);
    QImage source = ctx.photo;
    if (source.isNull()) {
        source = QImage(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) source.setPixel(x, y, qRgb(40 + x * 3, 90 + y, 150 - x));
    }
    ctx.ecranEntier = true;
    ctx.avantCapture.push_back([bulle, source] {
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        bulle->poserEchantillon(source, QPoint(source.width() / 2, source.height() / 2), 2);
        bulle->suivrePointeur(a.bottomRight() - QPoint(6, 6));
    });
    return c;
}

struct Planche {
    const char* nom;
    QWidget* (*construire)(QWidget*, Contexte&);
};

// Every sheet, in the order of "toutes".
const Planche kPlanches[] = {
    {"curseurs", plancheCurseurs},
    {"histogramme", plancheHistogramme},
    {"courbe", plancheCourbe},
    {"filmlook", plancheFilmLook},
    {"editeurcourbe", plancheEditeurCourbe},
    {"menuprecourbes", plancheMenuPreCourbes},
    {"melangeur", plancheMelangeur},
    {"grading", plancheGrading},
    {"etalonnage", plancheEtalonnage},
    {"bulle", plancheBulle},
};

// ---- Window

void stylerCapture(QApplication& app, const QString& mode) {
    vantorel::theme::mac::releverSysteme();
    int theme = 0;
    if (mode != QLatin1String("classique")) {
        vantorel::theme::detail::gModeSession = vantorel::theme::modeDepuisNom(mode);
        theme = vantorel::theme::themeDuMode(vantorel::theme::detail::gModeSession);
    }
    vantorel::theme::appliquerStyleApplication(&app, theme, false);
}

// The window: the photo under floating glass in the glass mode, the panel
// background otherwise.
class FenetreCapture : public QWidget {
public:
    explicit FenetreCapture(QImage photo) : photo_(std::move(photo)) {}

    void publier() {
        if (!vf::actif() || photo_.isNull()) return;
        QImage scene(std::max(width() / 4, 1), std::max(height() / 4, 1), QImage::Format_ARGB32_Premultiplied);
        scene.fill(vantorel::theme::detail::gJetons.fondalt);
        {
            QPainter p(&scene);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(couvrir(scene.size()), photo_);
        }
        scene_ = vf::flouter(scene, 15);
        vf::publierScene(this, &scene_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (vf::actif() && !photo_.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(couvrir(size()), photo_);
        } else {
            p.fillRect(rect(), vantorel::theme::detail::gJetons.deep);
        }
    }
    void resizeEvent(QResizeEvent*) override { publier(); }

private:
    QRectF couvrir(QSize cible) const {
        const QSizeF s = QSizeF(photo_.size()).scaled(QSizeF(cible), Qt::KeepAspectRatioByExpanding);
        return QRectF((cible.width() - s.width()) / 2, (cible.height() - s.height()) / 2, s.width(), s.height());
    }
    QImage photo_;
    QImage scene_;
};

QImage lirePhoto(const QString& chemin) {
    if (chemin.isEmpty()) return {};
    QImageReader lecteur(chemin);
    lecteur.setAutoTransform(true);
    QImage photo = lecteur.read();
    if (photo.isNull()) std::fprintf(stderr, "photo illisible : %s\n", qPrintable(chemin));
    // A display-sized image, as the develop view hands the panel.
    if (!photo.isNull() && std::max(photo.width(), photo.height()) > 2048)
        photo = photo.scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return photo.convertToFormat(QImage::Format_RGB888);
}

int capturer(QApplication& app, const QString& mode, const QStringList& noms, const QString& sortie,
             const QString& chemin) {
    stylerCapture(app, mode);
    Contexte ctx;
    ctx.photo = lirePhoto(chemin);
    FenetreCapture fenetre(ctx.photo);
    fenetre.setWindowTitle(QStringLiteral("Widgets du développement — %1").arg(mode));
    auto* rangee = new QHBoxLayout(&fenetre);
    rangee->setContentsMargins(18, 14, 18, 14);
    rangee->setSpacing(18);
    for (const QString& nom : noms)
        for (const Planche& p : kPlanches)
            if (nom == QLatin1String(p.nom)) {
                // Each sheet sits on a panel, dressed as glass in that mode.
                auto* panneau = new QWidget(&fenetre);
                panneau->setObjectName(QStringLiteral("devPanel"));
                panneau->setAttribute(Qt::WA_StyledBackground);
                if (vf::actif()) vf::habiller(panneau, 14);
                auto* lp = new QVBoxLayout(panneau);
                lp->setContentsMargins(9, 12, 9, 12);
                lp->addWidget(p.construire(panneau, ctx));
                rangee->addWidget(panneau, 0, Qt::AlignTop);
            }
    fenetre.adjustSize();
    fenetre.move(0, 0);
    fenetre.show();
    int code = 1;
    // Waits for the sheets (at most 10 s), then lets the window paint.
    auto* minuteur = new QTimer(&fenetre);
    QElapsedTimer depuis;
    depuis.start();
    QObject::connect(minuteur, &QTimer::timeout, &fenetre, [&] {
        for (const auto& pret : ctx.attentes)
            if (!pret() && depuis.elapsed() < 10000) return;
        minuteur->stop();
        fenetre.activateWindow();
        QTimer::singleShot(300, &fenetre, [&] {
            for (const auto& f : ctx.avantCapture) f();
        });
        QTimer::singleShot(1000, &fenetre, [&] {
            // The screen around the window, so that tooltips are in the picture.
            const QRect zone = ctx.ecranEntier ? app.primaryScreen()->geometry()
                                               : fenetre.frameGeometry().adjusted(0, 0, 320, 60);
            const QPixmap image = app.primaryScreen()->grabWindow(0, zone.x(), zone.y(), zone.width(), zone.height());
            const bool ok = !image.isNull() && image.save(sortie, "PNG");
            std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie));
            code = ok ? 0 : 1;
            app.exit(code);
        });
    });
    minuteur->start(50);
    app.exec();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && QByteArray(argv[1]) == "--planches") {
        for (const Planche& p : kPlanches) std::printf("%s\n", p.nom);
        return 0;
    }
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage : %s <classique|nuit|jour|verre> <planche|toutes> <sortie.png> [photo]\n", argv[0]);
        return 2;
    }
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName("ArdeluneEchantillon");
    app.setApplicationName("capture-widgets-developpement");
    // The user pre-curves of the captures live and die with the run.
    vantorel::CurveEditor::definirCheminMagasinPreCourbes(reglages.filePath(QStringLiteral("precourbes.json")));
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString planche = QString::fromLocal8Bit(argv[2]);
    QStringList noms;
    for (const Planche& p : kPlanches)
        if (planche == QLatin1String("toutes") || planche == QLatin1String(p.nom)) noms << QLatin1String(p.nom);
    if (noms.isEmpty()) {
        std::fprintf(stderr, "planche inconnue : %s\n", argv[2]);
        return 2;
    }
    return capturer(app, mode, noms, QString::fromLocal8Bit(argv[3]), argc == 5 ? QString::fromLocal8Bit(argv[4]) : QString());
}
