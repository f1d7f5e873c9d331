// Screenshots of the library views over a catalogue built from the test
// material (its JPEG and RAW files), with real thumbnails, for
// scripts/captures-bibliotheque. Window grabs from the X server.
// ARL_CAPTURE_SOUS (e.g. "raw") takes only those folders of the material.
//   arl_capture_bibliotheque grille <photo|carree> <classique|nuit|jour> <out.png>
//       the grid under its floating toolbar: ratings, flags, labels, a copy,
//       a "+J" twin and a generative mark; the pointer over one photo, a
//       selection, and a rubber band being dragged with Command
//   arl_capture_bibliotheque bande <classique|nuit|jour> <out.png>
//       the filmstrip with its capture strips, the pointer over one thumbnail
//   arl_capture_bibliotheque survol <classique|nuit|jour> <out.png>
//       a survey of five photos
//   arl_capture_bibliotheque tiroir <vide|criteres|visuel> <classique|nuit|jour> <out.png>
//       the filter drawer beside the grid: empty; with criteria, value
//       lists, missing-value notes, chips with the scope switch and a save
//       refused; scrolled to the visual family without its model
//   arl_capture_bibliotheque tiroir <indexation|classement> <mode> <out.png>
//       the visual family over the CLIP files of the store ARL_VISUEL_MAGASIN
//       (their digests in the file ARL_CAPTURE_EMPREINTES, "name TAB sha256"),
//       through the program's tool factory: while "Indexer" runs, or the grid
//       ranked by the description ARL_CAPTURE_DESCRIPTION ("bleu" by default)
//   arl_capture_bibliotheque volets <bibliotheque|calendrier|dossiers|galeries|personnes> <mode> <out.png>
//       the sources panel beside the grid: entries with their counts, albums
//       with covers (one current, the pointer over another), or one of its pages
//   arl_capture_bibliotheque motscles <liste|occupe> <mode> <out.png>
//       the keywords panel beside the grid for a selection of four photos,
//       paths carried by part of them marked; or while a write runs

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QTreeWidget>
#include <QStackedWidget>
#include <QSettings>
#include <QToolButton>
#include <QPushButton>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "catalog/catalog.h"
#include "engine/compute/engine_options.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "metadata/metadata_backend.h"
#include "platform/apparence_systeme.h"
#include "ui/library/library_model.h"
#include "ui/library/services_vignettes.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/library/views/filter_drawer.h"
#include "ai/model_catalogue.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/restauration.h"
#include "tests/ui/develop/attente_support.h"
#include "ui/library/views/filmstrip_view.h"
#include "ui/library/views/collection_tree.h"
#include "ui/library/views/sidebar_item_delegate.h"
#include "ui/library/views/sources_panel.h"
#include "ui/library/views/keywords_panel.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/survey_view.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

using namespace vantorel;

namespace {

// The mode "classique" leaves theme number 0 and the session mode untouched; another name is first
// stored in gModeSession, and the number is read back from it. main calls this before building any
// window, so the widgets are created under the chosen style.
void styler(QApplication& app, const QString& mode) {
    theme::mac::releverSysteme();
    int numero = 0;
    if (mode != QLatin1String("classique")) {
        theme::detail::gModeSession = theme::modeDepuisNom(mode);
        numero = theme::themeDuMode(theme::detail::gModeSession);
    }
    theme::appliquerStyleApplication(&app, numero, false);
}

// One catalogue photo per readable file of the test material.
std::shared_ptr<Catalog> catalogueDeTest(const QString& dossier, QString* erreur) {
    std::string e;
    // Ownership passes from the pointer that open() returns to a shared one, since the model, the
    // panels and main all hold the catalogue. A failed open gives a null pointer, and the message
    // in e goes back to the caller.
    std::shared_ptr<Catalog> cat(Catalog::open((dossier + QStringLiteral("/Bibliotheque.vtcat")).toStdString(), &e).release());
    if (!cat) {
        *erreur = QString::fromStdString(e);
        return nullptr;
    }
    const QString racine = QStringLiteral(ARL_TESTDATA_DIR);
    // ARL_CAPTURE_SOUS names the folders of the material to take, "jpeg raw" by default.
    QStringList dossiers = qEnvironmentVariable("ARL_CAPTURE_SOUS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // An unset or blank variable splits into an empty list because empty parts are skipped, so the
    // default pair applies. A value such as "raw" gives one folder, and "jpeg raw" gives two,
    // taken in that order.
    if (dossiers.isEmpty()) dossiers = {QStringLiteral("jpeg"), QStringLiteral("raw")};
    for (const QString& sous : std::as_const(dossiers)) {
        const QDir d(racine + QLatin1Char('/') + sous);
        // Only the files directly in the folder are taken, sorted by name, so photos are added in
        // the same order on each run over the same material. Subfolders are not entered.
        for (const QFileInfo& f : d.entryInfoList(QDir::Files, QDir::Name)) {
            if (f.suffix() == QLatin1String("md")) continue;
            PhotoRecord r;
            r.file_path = f.absoluteFilePath().toStdString();
            r.file_name = f.fileName().toStdString();
            // The extension is stored in lower case, and later code relies on it: the tests for
            // "jpg", "jpeg" and "crw" compare exactly.
            r.ext = f.suffix().toLower().toStdString();
            r.file_size = f.size();
            // A file without readable metadata is still catalogued; its fields keep the defaults
            // of PhotoRecord, and the branches below try to supply at least its size.
            if (const auto exif = MetadataReader::read(r.file_path, nullptr)) {
                r.camera_make = exif->make;
                r.camera_model = exif->model;
                r.lens = exif->lens;
                r.iso = exif->iso;
                r.aperture = exif->fNumber;
                r.shutter = exif->exposureTime;
                r.focal_len = exif->focalLength;
                r.captured_at = exif->dateTimeOriginal;
                r.width = exif->width;
                r.height = exif->height;
                r.orientation = exif->orientation;
            }
            // For a RAW file the decoder's size and orientation replace the EXIF ones outright,
            // since EXIF in a RAW file can describe an embedded preview. Model, ISO, aperture and
            // focal length only fill gaps: an EXIF ISO of 400 stays, while 0 takes the decoder's
            // value.
            if (RawDecoder::isRawFile(r.file_path)) {
                if (const auto m = RawDecoder::readMetadata(r.file_path, nullptr)) {
                    r.width = m->width;
                    r.height = m->height;
                    r.orientation = m->orientation;
                    if (r.camera_model.empty()) r.camera_model = m->model;
                    if (r.iso <= 0) r.iso = m->iso;
                    if (r.aperture <= 0) r.aperture = m->aperture;
                    if (r.focal_len <= 0) r.focal_len = m->focalLength;
                }
            } else if (r.width <= 0 || r.height <= 0) {
                QImageReader lecteur(f.absoluteFilePath());
                // The size wanted is the one stored in the file, before any rotation, because the
                // orientation is kept apart in r.orientation. If the reader cannot tell the size,
                // it returns an invalid one and both fields become -1.
                lecteur.setAutoTransform(false);
                r.width = lecteur.size().width();
                r.height = lecteur.size().height();
            }
            // The result is not tested, so one refused file does not stop the others from being
            // added.
            cat->addPhoto(r, &e);
        }
    }
    // What a photographer has done to some of them.
    const auto photos = cat->listPhotos(PhotoFilter{});
    // The two tables repeat every eight photos, so the marks depend only on the position in the
    // list. Photo 9 reads entry 1: three stars and no label.
    const int notes[] = {5, 3, 0, 4, 2, 0, 1, 3};
    const char* labels[] = {"red", "", "green", "blue", "", "yellow", "purple", ""};
    for (size_t i = 0; i < photos.size(); ++i) {
        cat->setRating(photos[i].id, notes[i % 8]);
        cat->setColorLabel(photos[i].id, labels[i % 8]);
        if (i % 5 == 1) cat->setFlag(photos[i].id, 1);
        // Written after the other flag on purpose or not, this one wins where both tests hold:
        // photo 11 satisfies 11 % 5 == 1 and 11 % 7 == 4, and ends with -1. Photos 1 and 6 keep 1,
        // photos 4 and 18 get -1.
        if (i % 7 == 4) cat->setFlag(photos[i].id, -1);
    }
    // Photos 1 and 2 are both needed below, hence at least three. The list was read before the
    // copy is made, so the copy is not among the photos marked by the loop above.
    if (photos.size() > 2) {
        cat->createVirtualCopy(photos[2].id);
        // The smallest layer that makes the develop settings hold a generative fill: a side of 1
        // and three values of 128. It is saved as JSON on photo 1, which is what the grid's
        // generative mark is to be drawn from.
        engine::DevelopParams p;
        engine::DevelopParams::GenFill couche;
        couche.side = 1;
        couche.px = {128, 128, 128};
        couche.wx = 0.1;
        couche.wy = 0.1;
        couche.ws = 0.01;
        p.genFills.push_back(couche);
        cat->setDevelopParams(photos[1].id, engine::toJson(p));
    }
    return cat;
}

// Runs the event loop until every photo in view (rows first to last) has a
// thumbnail or a failure, or 120 s have passed.
void attendreVignettes(LibraryModel& modele, QWidget* vue, std::function<std::pair<int, int>()> plage) {
    // The time limit is checked between passes. When it runs out the function just returns, and
    // the caller goes on to grab whatever is displayed by then.
    QElapsedTimer montre;
    montre.start();
    while (montre.elapsed() < 120000) {
        // A repaint is requested on each pass and delivered by processEvents, so the view is
        // painted again while the thumbnails come in.
        vue->update();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The range is asked for again on each pass, because the layout can still change while
        // events are handled. An empty range such as 0 to -1 counts as not ready, otherwise the
        // wait would end before the view had laid out its first row.
        const auto [premier, dernier] = plage();
        bool tout = premier <= dernier;
        for (int i = premier; i <= dernier && tout; ++i) {
            const qint64 id = modele.recordAt(i)->id;
            const quint64 e = modele.empreinteStockee(id);
            // Having a pixmap is not enough: one stored under kHashApercu or kHashRepli does not
            // count as the real thumbnail, so the wait goes on until it is replaced or the row
            // reports a failure.
            const bool vignette = modele.aPixmap(id) && e != LibraryModel::kHashApercu && e != LibraryModel::kHashRepli;
            tout = vignette || modele.index(i).data(LibraryModel::ThumbFailureRole).toInt() != 0;
        }
        if (tout) break;
        // Leaves the processor to the loading threads between two passes instead of spinning.
        QThread::msleep(20);
    }
}

// Runs the event loop for about 900 ms in two steps, then returns the exit code given to
// app.exit(): 0 if the image was written, 1 if not. The optional step "avant" sets up selection,
// pointer or scrolling after the window has been up for 400 ms; the 500 ms that follow let its
// effects be painted before the grab.
int capturer(QApplication& app, QWidget& fenetre, const QString& sortie, std::function<void()> avant = {}) {
    // The lambdas capture by reference, which holds because exec() below does not return until the
    // inner one has called exit(): the window, the path and "avant" all outlive both timers.
    QTimer::singleShot(400, &app, [&] {
        if (avant) avant();
        QTimer::singleShot(500, &app, [&] {
            // The pixels come from the screen and not from rendering the widget, so the window
            // must really be displayed. A null pixmap is reported as a failure, like a file that
            // cannot be written.
            const QPixmap image = app.primaryScreen()->grabWindow(fenetre.winId());
            const bool ok = !image.isNull() && image.save(sortie, "PNG");
            std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie));
            app.exit(ok ? 0 : 1);
        });
    });
    return app.exec();
}

// Delivers a left-button or move event straight to the widget, before returning. The point is in
// the widget's own coordinates. A move has no button of its own, so a drag is a move whose held
// buttons ("boutons") include the left one, while a hover passes none.
void envoyerSouris(QWidget* cible, QEvent::Type type, QPoint p, Qt::MouseButtons boutons, Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(p), cible->mapToGlobal(QPointF(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, boutons, mods);
    QCoreApplication::sendEvent(cible, &e);
}

int grille(QApplication& app, LibraryModel& modele, bool carree, const QString& sortie) {
    QWidget fenetre;
    fenetre.setWindowTitle(QStringLiteral("Bibliothèque"));
    fenetre.resize(1280, 760);
    auto* couche = new QVBoxLayout(&fenetre);
    couche->setContentsMargins(0, 0, 0, 0);
    auto* vue = new JustifiedGridView(&fenetre);
    couche->addWidget(vue);
    vue->setModel(&modele);
    // The same size, 190 or 210, goes to the toolbar below, so that its size control agrees with
    // the rows on display.
    vue->setTargetRowHeight(carree ? 190 : 210);
    vue->setDisposition(carree ? JustifiedGridView::Disposition::Carree : JustifiedGridView::Disposition::Photo);
    auto* barre = new GridToolbar;
    // The content height is passed as a function, so the toolbar can read the current value; at
    // this point the window has not been shown and the layout is not final.
    barre->flotterSur(vue, [vue] { return vue->hauteurContenu(); }, &fenetre);
    barre->setVueActive(carree ? GridToolbar::Vue::GrilleCarree : GridToolbar::Vue::GrillePhoto);
    barre->setThumbSize(carree ? 190 : 210);
    fenetre.show();
    // Thumbnails are awaited before capturer() starts its timers, because those last under a
    // second and could expire with cells still empty.
    attendreVignettes(modele, vue->viewport(), [vue] { return vue->plageAffichee(); });
    return capturer(app, fenetre, sortie, [&] {
        // A selection of two photos, the pointer over a third.
        vue->selectionModel()->select(modele.index(1), QItemSelectionModel::Select);
        vue->setCurrentIndex(modele.index(3));
        // Changing the current index can replace the selection, so row 1 is added once more. Rows
        // 1 and 3 are then selected, and the count given to the toolbar is read after that.
        vue->selectionModel()->select(modele.index(1), QItemSelectionModel::Select);
        barre->setNombreSelection(int(vue->selectionModel()->selectedIndexes().size()));
        barre->setSelectionState(4, 0);
        const QRect survol = vue->visualRect(modele.index(5));
        // The real pointer is moved and a move event is also sent by hand: code that reads the
        // cursor position and code that waits for the event both see the photo as hovered, without
        // depending on when the X server reports the movement.
        QCursor::setPos(vue->viewport()->mapToGlobal(survol.center()));
        envoyerSouris(vue->viewport(), QEvent::MouseMove, survol.center(), Qt::NoButton, Qt::NoModifier);
        // A rubber band dragged with Command from the empty space after the last photo.
        const int dernier = modele.rowCount() - 1;
        const QRect fin = vue->visualRect(modele.index(dernier));
        // Starts 60 pixels to the right of the last photo but at least 10 inside the viewport, and
        // 10 above the photo's bottom edge. With a viewport 1280 wide and a photo ending at 1250,
        // min(1310, 1270) gives 1270.
        const QPoint depart(std::min(fin.right() + 60, vue->viewport()->width() - 10), fin.bottom() - 10);
        envoyerSouris(vue->viewport(), QEvent::MouseButtonPress, depart, Qt::LeftButton, Qt::ControlModifier);
        const QPoint arrivee = vue->visualRect(modele.index(std::max(0, dernier - 2))).center();
        // No release event follows: the drag must still be going on when the window is grabbed, or
        // the rubber band would be gone from the image.
        envoyerSouris(vue->viewport(), QEvent::MouseMove, arrivee, Qt::LeftButton, Qt::ControlModifier);
        // The drag may have changed the selection, so the toolbar's count is brought up to date a
        // second time.
        barre->setNombreSelection(int(vue->selectionModel()->selectedIndexes().size()));
    });
}

int bande(QApplication& app, LibraryModel& modele, const QString& sortie) {
    QWidget fenetre;
    fenetre.setWindowTitle(QStringLiteral("Bande de vignettes"));
    fenetre.resize(1280, 200);
    fenetre.setAutoFillBackground(true);
    auto* couche = new QVBoxLayout(&fenetre);
    couche->setContentsMargins(0, 30, 0, 30);
    auto* vue = new FilmstripView(&fenetre);
    couche->addWidget(vue);
    vue->setModel(&modele);
    vue->setShowExif(true);
    fenetre.show();
    // The visible range is found by probing the strip 2 pixels from each end, at mid height. A
    // probe that hits no thumbnail falls back to the first or last row: a strip too short to reach
    // the right edge is awaited to its last photo.
    attendreVignettes(modele, vue->liste()->viewport(), [vue] {
        QListView* l = vue->liste();
        const QModelIndex a = l->indexAt(QPoint(2, l->viewport()->height() / 2));
        const QModelIndex b = l->indexAt(QPoint(l->viewport()->width() - 2, l->viewport()->height() / 2));
        return std::make_pair(a.isValid() ? a.row() : 0, b.isValid() ? b.row() : l->model()->rowCount() - 1);
    });
    return capturer(app, fenetre, sortie, [&] {
        // Current, selected and hovered go to three different rows, 2, 4 and 6, so that each state
        // can be told apart in the image.
        vue->setCurrentRow(2);
        vue->liste()->selectionModel()->select(modele.index(4), QItemSelectionModel::Select);
        const QRect r = vue->liste()->visualRect(modele.index(6));
        QCursor::setPos(vue->liste()->viewport()->mapToGlobal(r.center()));
        envoyerSouris(vue->liste()->viewport(), QEvent::MouseMove, r.center(), Qt::NoButton, Qt::NoModifier);
    });
}

int survol(QApplication& app, LibraryModel& modele, const QString& sortie) {
    SurveyView vue;
    vue.setWindowTitle(QStringLiteral("Survol"));
    vue.resize(1280, 760);
    // Takes the first five rows whose extension is exactly "jpg"; "jpeg" does not match. With
    // fewer such photos the survey simply shows fewer.
    QList<PhotoRecord> cinq;
    for (int i = 0; i < modele.rowCount() && cinq.size() < 5; ++i)
        if (modele.recordAt(i)->ext == "jpg") cinq << *modele.recordAt(i);
    vue.setPhotos(cinq);
    vue.show();
    QElapsedTimer montre;
    montre.start();
    // Waits until each cell has its "charge" flag set, or 120 s have passed. A survey without
    // cells satisfies the test at once, so there is no wait for an empty material.
    while (montre.elapsed() < 120000 &&
           !std::all_of(vue.cellules().begin(), vue.cellules().end(), [](const auto& c) { return c.charge; }))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return capturer(app, vue, sortie);
}

// The CLIP digests of the file ARL_CAPTURE_EMPREINTES ("name TAB sha256"
// lines) taken as the build's reference digests.
bool poserEmpreintesCapture() {
    QFile f(qEnvironmentVariable("ARL_CAPTURE_EMPREINTES"));
    // An unset variable gives an empty file name, which cannot be opened, so it is reported in the
    // same way as an unreadable file.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    std::map<std::string, std::string> parNom;
    for (const QByteArray& ligne : f.readAll().split('\n')) {
        const int tab = ligne.indexOf('\t');
        // The tab must come after at least one character, which drops blank lines and lines
        // without a name; lines starting with "#" are skipped. In "a.onnx", tab, "12ab", the tab
        // is at 6: the name is the first six characters and the rest, trimmed, is the digest. A
        // name given twice keeps its last digest.
        if (tab > 0 && !ligne.startsWith('#')) parNom[ligne.left(tab).toStdString()] = ligne.mid(tab + 1).trimmed().toStdString();
    }
    // A file with no usable line counts as a failure, and the reference digests are then left as
    // they were.
    return !parNom.empty() && ai::poserEmpreintesDeReference(parNom);
}

// The visual family through the program's tool factory: "Indexer" clicked,
// then the window while it runs, or once done the grid ranked by a description.
int tiroirVisuel(QApplication& app, LibraryModel& modele, QWidget& fenetre, JustifiedGridView& vue,
                 FilterDrawer& filtres, const QString& variante, const QString& sortie) {
    // The digests are set before the factory is installed and before the drawer is asked for
    // anything, so the model files are not looked at without them.
    if (!poserEmpreintesCapture()) {
        std::fprintf(stderr, "empreintes illisibles : ARL_CAPTURE_EMPREINTES\n");
        return 2;
    }
    // Static, because only its address is handed over: the object must still exist on the early
    // returns below, which leave it installed.
    static ai::FabriqueOutilsOnnx fabrique;
    ai::installerFabriqueOutilsIA(&fabrique);
    fenetre.show();
    // This first list, without criteria, reaches the model through the listReady connection made
    // in tiroir(), and gives the grid its rows and thumbnails.
    filtres.requestList({});
    attendreVignettes(modele, vue.viewport(), [&vue] { return vue.plageAffichee(); });
    auto* etat = filtres.findChild<QLabel*>(QStringLiteral("filterdrawer.visuel.etat"));
    auto* defilement = filtres.findChild<QScrollArea*>(QStringLiteral("filterdrawer.defilement"));
    // Reads the label anew at each call. Its text is how this function follows the drawer's
    // progress, so the phrases searched for below must match the wording that the drawer displays.
    const auto texte = [etat] { return etat->text(); };
    // Indexing is started only once the status mentions indexed photos, within 60 s; the second
    // test is not reached otherwise. Either failure prints the current status, which tells why.
    if (!arl_dev::attendre([&] { return texte().contains(QStringLiteral(" indexée")); }, 60000) ||
        !filtres.startVisualIndexing()) {
        std::fprintf(stderr, "indexation impossible : %s\n", qPrintable(texte()));
        return 1;
    }
    defilement->verticalScrollBar()->setValue(defilement->verticalScrollBar()->maximum());
    if (variante == QLatin1String("indexation")) {
        // Grabbed as soon as a few photos are done, while the run goes on.
        const QRegularExpression enCours(QStringLiteral("Indexation en cours.: ([1-9][0-9]*) sur"));
        arl_dev::attendre([&] { return enCours.match(texte()).hasMatch(); }, 120000);
        QCoreApplication::processEvents();
        // Grabbed here and not through capturer(), whose 900 ms of timers could let a short run
        // finish before the image is taken.
        const QPixmap image = app.primaryScreen()->grabWindow(fenetre.winId());
        const bool ok = !image.isNull() && image.save(sortie, "PNG");
        std::fprintf(stderr, "%s %s (%s)\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie),
                     qPrintable(texte()));
        if (auto* annuler = filtres.findChild<QPushButton*>(QStringLiteral("filterdrawer.visuel.annuler")))
            annuler->click();
        // Cancelling takes effect later, so the status is watched until it leaves the running
        // text. Only then is the factory taken away, since the run may be using its tools until it
        // stops.
        arl_dev::attendre([&] { return !texte().startsWith(QStringLiteral("Indexation en cours")); }, 60000);
        ai::installerFabriqueOutilsIA(nullptr);
        return ok ? 0 : 1;
    }
    if (!arl_dev::attendre([&] { return texte().contains(QStringLiteral("Indexation terminée")); }, 300000)) {
        std::fprintf(stderr, "indexation inachevée : %s\n", qPrintable(texte()));
        return 1;
    }
    FilterDrawer::Filter f;
    f.visualText = qEnvironmentVariableIsSet("ARL_CAPTURE_DESCRIPTION") ? qEnvironmentVariable("ARL_CAPTURE_DESCRIPTION")
                                                                      : QStringLiteral("bleu");
    filtres.setFilter(f);
    // The returned number identifies this request. The signal can also bring the answer to another
    // one, which must not end the wait, so "recu" turns true only for the matching number and then
    // stays true. The connection is made before the event loop runs again, in time for an answer
    // that arrives through it.
    const quint64 demande = filtres.requestList({});
    bool recu = false;
    QObject::connect(&filtres, &FilterDrawer::listReady, [&](quint64 g, const PhotoFilter&, const std::shared_ptr<const std::vector<PhotoRecord>>&) {
        recu = recu || g == demande;
    });
    arl_dev::attendre([&] { return recu; }, 60000);
    // The ranking changes which photos are in view, so their thumbnails have to be awaited again.
    attendreVignettes(modele, vue.viewport(), [&vue] { return vue.plageAffichee(); });
    const int code = capturer(app, fenetre, sortie, [&] {
        // Scrolled once more because the drawer's height may have changed since the first time,
        // and the old position would then no longer be the bottom.
        defilement->verticalScrollBar()->setValue(defilement->verticalScrollBar()->maximum());
    });
    ai::installerFabriqueOutilsIA(nullptr);
    return code;
}

int tiroir(QApplication& app, LibraryModel& modele, std::shared_ptr<Catalog> cat, const QString& variante,
           const QString& sortie) {
    QWidget fenetre;
    fenetre.setWindowTitle(QStringLiteral("Bibliothèque"));
    fenetre.resize(1320, 860);
    auto* couche = new QHBoxLayout(&fenetre);
    couche->setContentsMargins(8, 8, 8, 8);
    auto* vue = new JustifiedGridView(&fenetre);
    auto* filtres = new FilterDrawer(&fenetre);
    filtres->setFixedWidth(380);
    couche->addWidget(vue, 1);
    couche->addWidget(filtres);
    vue->setModel(&modele);
    vue->setTargetRowHeight(170);
    filtres->setCatalog(cat);
    // The link between drawer and grid: each list the drawer finishes replaces the model's rows.
    // The rows main prepared, with their "+J" mark, therefore last only until the first list
    // arrives.
    QObject::connect(filtres, &FilterDrawer::listReady,
                     [&modele](quint64, const PhotoFilter& f, std::shared_ptr<const std::vector<PhotoRecord>> p) {
                         modele.setRows(f, *p);
                     });
    // Holds the suspension of catalogue writes for as long as it lives. It is declared at this
    // level so that it lasts through capturer(); inside the block below it would end before the
    // grab, and the refused save could not be shown.
    std::shared_ptr<void> suspension;
    PhotoFilter base;
    const bool avecModele = variante == QLatin1String("indexation") || variante == QLatin1String("classement");
    // The two variants with a model show the window and request their lists themselves, so they
    // leave here before the common path.
    if (avecModele) return tiroirVisuel(app, modele, fenetre, *vue, *filtres, variante, sortie);
    if (variante == QLatin1String("criteres")) {
        for (const PhotoRecord& r : cat->listPhotos(PhotoFilter{}))
            if (r.ext == "jpg") {
                base.folderPrefix = r.file_path.str();
                // Keeps the path up to and including its last slash: "/t/jpeg/a.jpg" has it at 7,
                // so erasing from 8 leaves "/t/jpeg/". The final slash matters for a prefix, as
                // "/t/jpeg" would also begin "/t/jpeg2/b.jpg".
                base.folderPrefix.erase(base.folderPrefix.rfind('/') + 1);
                break;
            }
        FilterDrawer::Filter f;
        f.rating = 1;
        f.extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg")};
        f.focalMin = 20;
        filtres->setFilter(f);
        // Letters typed in a numeric field, to show how the drawer answers an entry that is not a
        // number.
        filtres->findChild<QLineEdit*>(QStringLiteral("filterdrawer.iso.min"))->setText(QStringLiteral("cent"));
        // Taken after the filter is set and kept until the function returns, so a save tried while
        // the window is up is refused.
        suspension = cat->suspendWritesForImport();
        filtres->setContext(base);
    }
    fenetre.show();
    // Outside the "criteres" variant the base filter is a default one, and the list covers the
    // whole catalogue.
    filtres->requestList(base);
    attendreVignettes(modele, vue->viewport(), [vue] { return vue->plageAffichee(); });
    return capturer(app, fenetre, sortie, [&] {
        if (variante == QLatin1String("visuel")) {
            auto* defilement = filtres->findChild<QScrollArea*>(QStringLiteral("filterdrawer.defilement"));
            defilement->verticalScrollBar()->setValue(defilement->verticalScrollBar()->maximum());
        }
    });
}

// What a photographer keeps around the photos: albums (a set with one inside,
// a smart album), develop steps, keywords, two published galleries and a
// photo whose folder is on a disk no longer plugged in.
void garnirPourVolets(Catalog& cat) {
    const auto photos = cat.listPhotos(PhotoFilter{});
    // JPEG files first: their thumbnails never fail, so every album shows its cover.
    std::vector<std::int64_t> ids;
    for (const PhotoRecord& p : photos)
        if (p.ext == "jpg" || p.ext == "jpeg") ids.push_back(p.id);
    // The second pass appends the rest, each group keeping the catalogue's order. The album lists
    // below are positions in this array and not photo ids.
    for (const PhotoRecord& p : photos)
        if (p.ext != "jpg" && p.ext != "jpeg") ids.push_back(p.id);
    // Creates one album and fills it from positions in ids. As the calls below show, kind 0 is an
    // ordinary album, 1 a smart one, which gets the rule "rating at least 4" and no members, and 2
    // a set that holds others. A parent of -1 means the top level.
    auto album = [&](const char* nom, int genre, std::int64_t parent, std::initializer_list<size_t> membres) {
        const std::int64_t id =
            cat.createCollection(nom, genre, parent,
                                 genre == 1 ? R"({"match":"all","rules":[{"field":"rating","op":">=","value":4}]})" : "")
                .value_or(-1);
        std::int64_t derniere = -1;
        // Positions beyond the material are passed over, so a small one still gives valid albums.
        // With eight photos, {7, 9, 0, 3} adds 7, 0 and 3, and the cover is photo 3, the last one
        // really added. An album that received nothing gets no cover.
        for (size_t i : membres)
            if (i < ids.size() && cat.addToCollection(id, ids[i])) derniere = ids[i];
        if (derniere > 0) cat.setCollectionCover(id, derniere);
        return id;
    };
    // The last photo listed is the album's cover.
    album("Islande, été", 0, -1, {7, 9, 0, 3});
    album("Portraits", 0, -1, {8, 4, 1});
    // The set has to exist before the two albums inside it, because its id is their parent.
    const std::int64_t clients = album("Clients 2024", 2, -1, {});
    album("Mariage Durand", 0, clients, {10, 11, 6, 2});
    album("Studio Lefèvre", 0, clients, {12, 5});
    album("Quatre étoiles et plus", 1, -1, {});
    for (size_t i = 0; i < ids.size() && i < 4; ++i) cat.appendDevelopHistory(ids[i], "{}", "Exposition");
    // Gives photos different mixes of paths, with "/" between levels. Photo 0 gets all three,
    // photo 6 the first two, and photo 5 none, in which case the catalogue is not called.
    for (size_t i = 0; i < ids.size(); ++i) {
        std::vector<std::string> chemins;
        if (i % 2 == 0) chemins.push_back("Lieux/Islande/Reykjavik");
        if (i % 3 == 0) chemins.push_back("Nature/Cascade");
        if (i < 4) chemins.push_back("Clients/Durand");
        if (!chemins.empty()) cat.assignKeywordsBatch({ids[i]}, chemins);
    }
    Catalog::PublishedSetRecord galerie;
    // This title starts like the album "Mariage Durand" but is not equal to it, so the exact
    // comparison in volets() picks the album and not the gallery.
    galerie.name = "Mariage Durand, sélection";
    galerie.publicUrl = "https://galeries.example/durand";
    if (const auto g = cat.createPublishedSet(galerie))
        for (size_t i = 0; i < ids.size() && i < 6; ++i) cat.setPublishedPhoto(*g, ids[i], "photo.jpg", "");
    // The second gallery has no public address, unlike the first. Photos 0 to 2 belong to both, so
    // a photo published twice is covered too.
    Catalog::PublishedSetRecord locale;
    locale.name = "Portfolio";
    if (const auto g = cat.createPublishedSet(locale))
        for (size_t i = 0; i < ids.size() && i < 3; ++i) cat.setPublishedPhoto(*g, ids[i], "photo.jpg", "");
    PhotoRecord absente;
    absente.file_path = "/media/Disque externe/2019/Norvege/IMG_0412.CR2";
    absente.file_name = "IMG_0412.CR2";
    absente.ext = "cr2";
    absente.captured_at = "2019-06-21T22:41:00";
    // Added last, after ids was filled, so no album, keyword or gallery above contains it. Its
    // path names a file that is not expected to exist, and its size and dimensions stay at their
    // defaults.
    cat.addPhoto(absente, nullptr);
}

// The window of the side captures: the panel at the left or right of the grid.
struct FenetreVolet {
    // Owns the grid and the panel as child widgets and deletes them with itself, so the panel must
    // be created with new. The model is only pointed to and has to outlive this object.
    QWidget fenetre;
    JustifiedGridView* vue = nullptr;
    explicit FenetreVolet(LibraryModel& modele, QWidget* volet, bool aGauche, int largeur) {
        fenetre.resize(1180, 760);
        auto* couche = new QHBoxLayout(&fenetre);
        couche->setContentsMargins(0, 0, 0, 0);
        couche->setSpacing(0);
        vue = new JustifiedGridView(&fenetre);
        vue->setModel(&modele);
        vue->setTargetRowHeight(170);
        // Changing the parent hides a widget, so the callers show the window after this
        // constructor; the panel then appears with it.
        volet->setParent(&fenetre);
        volet->setFixedWidth(largeur);
        if (aGauche) couche->addWidget(volet);
        // The panel's side follows from whether it is added before or after the grid. Its width is
        // fixed and the grid takes the rest: 1180 - 270 leaves 910 for the sources, 1180 - 280
        // leaves 900 for the keywords.
        couche->addWidget(vue, 1);
        if (!aGauche) couche->addWidget(volet);
    }
};

int volets(QApplication& app, LibraryModel& modele, std::shared_ptr<Catalog> cat, const QString& page,
           const QString& sortie) {
    auto* panneau = new SourcesPanel;
    auto* dossiers = new FoldersPanel;
    FenetreVolet f(modele, panneau, true, 270);
    f.fenetre.setWindowTitle(QStringLiteral("Sources"));
    // The folders panel is housed inside the sources panel, but each is given the catalogue
    // separately just below.
    panneau->logerDossiers(dossiers);
    panneau->setCatalog(cat);
    dossiers->setCatalog(cat);
    f.fenetre.show();
    // Counts, folders and covers come back from their threads.
    QElapsedTimer montre;
    montre.start();
    // True when each ordinary album (kind 0, valid id) that counts at least one photo has a cover
    // picture. Sets, smart albums and empty albums are passed over, as waiting for their covers
    // could last until the time limit.
    auto couverturesLa = [&] {
        bool toutes = true;
        for (QTreeWidgetItemIterator it(panneau->arbre()); *it; ++it) {
            const QTreeWidgetItem* i = *it;
            if (i->data(0, rolesvolet::Genre).toInt() == 0 && i->data(0, rolesvolet::Id).toLongLong() > 0 &&
                i->data(0, rolesvolet::Compte).toLongLong() > 0)
                toutes = toutes && !i->data(0, rolesvolet::Couverture).value<QPixmap>().isNull();
        }
        return toutes;
    };
    // Both conditions are needed: an album whose count is not above zero is skipped by the cover
    // test, so that test says nothing until the counts are in. After 30 s the capture goes on with
    // what has arrived.
    while (montre.elapsed() < 30000 && (!panneau->dernierDecompte().calcule || !couverturesLa()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    attendreVignettes(modele, f.vue->viewport(), [&] { return f.vue->plageAffichee(); });
    return capturer(app, f.fenetre, sortie, [&, page] {
        if (page == QLatin1String("calendrier")) {
            panneau->ouvrirCalendrier();
            QTreeWidget* arbre = panneau->arbre();
            const QModelIndex racine = arbre->rootIndex();
            // Opens the first top-level entry and makes its first child current, to show two
            // levels of the calendar. Both steps are guarded, so an empty calendar is captured as
            // it is.
            if (arbre->model()->rowCount(racine) > 0) arbre->expand(arbre->model()->index(0, 0, racine));
            if (QTreeWidgetItem* an = arbre->itemFromIndex(arbre->model()->index(0, 0, racine)))
                if (an->childCount() > 0) arbre->setCurrentItem(an->child(0));
        } else if (page == QLatin1String("dossiers")) {
            panneau->findChild<QPushButton*>(QStringLiteral("volet.dossiers"))->click();
        } else if (page == QLatin1String("galeries")) {
            panneau->findChild<QPushButton*>(QStringLiteral("volet.sourcesGaleries"))->click();
        } else if (page == QLatin1String("personnes")) {
            panneau->choisirEntree(QStringLiteral("personnes"));
        } else {
            // An album current, the pointer over an entry.
            for (QTreeWidgetItemIterator it(panneau->arbre()); *it; ++it)
                if ((*it)->text(0) == QStringLiteral("Mariage Durand")) panneau->choisirEntree((*it)->data(0, rolesvolet::Cle).toString());
            QTreeWidget* arbre = panneau->arbre();
            // The entry is looked up by key and may be absent, in which case the image simply has
            // no hovered entry. Its rectangle is in viewport coordinates, as both the pointer and
            // the event need.
            if (QTreeWidgetItem* survol = panneau->itemParCle(QStringLiteral("retouches"))) {
                const QPoint p = arbre->visualItemRect(survol).center();
                QCursor::setPos(arbre->viewport()->mapToGlobal(p));
                envoyerSouris(arbre->viewport(), QEvent::MouseMove, p, Qt::NoButton, Qt::NoModifier);
            }
        }
    });
}

int motscles(QApplication& app, LibraryModel& modele, std::shared_ptr<Catalog> cat, bool occupe,
             const QString& sortie) {
    auto* panneau = new KeywordsPanel;
    FenetreVolet f(modele, panneau, false, 280);
    f.fenetre.setWindowTitle(QStringLiteral("Mots-clés"));
    QList<PhotoRecord> selection;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < modele.rowCount() && selection.size() < 4; ++i) {
        selection << *modele.recordAt(i);
        // Filled in step with the selection, so both name the same photos: the first four rows, or
        // fewer in a small catalogue.
        ids.push_back(selection.back().id);
    }
    // One path carried by the whole selection, beside those that garnirPourVolets() spread by
    // position and that may cover only part of it. It is written before the panel receives the
    // photos, so that the panel can find it.
    cat->assignKeywordsBatch(ids, {"Commandes/Tirages 2024"});
    panneau->setCatalog(cat);
    panneau->setPhotos(selection);
    f.fenetre.show();
    attendreVignettes(modele, f.vue->viewport(), [&] { return f.vue->plageAffichee(); });
    return capturer(app, f.fenetre, sortie, [&, occupe] {
        // Selects in the grid the same first rows that were handed to the panel, so the two sides
        // of the image agree.
        for (int i = 0; i < selection.size(); ++i)
            f.vue->selectionModel()->select(modele.index(i), QItemSelectionModel::Select);
        panneau->basculeArbre()->click();
        // Only the busy appearance is switched on; no write is started, so the state cannot end
        // before the grab.
        if (occupe) panneau->setBusyUi(true);
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage : arl_capture_bibliotheque grille <photo|carree> <mode> <out.png> | "
                             "bande <mode> <out.png> | survol <mode> <out.png> | tiroir <variante> <mode> <out.png> | "
                             "volets <page> <mode> <out.png> | motscles <liste|occupe> <mode> <out.png>\n");
        return 2;
    }
    const QString genre = args[1];
    // These kinds take one more word before the mode, which shifts the rest by one. "bande nuit
    // a.png" has its mode at 2 and its output at 3; "grille carree nuit a.png" has them at 3 and
    // 4.
    const bool aDisposition = genre == QLatin1String("grille") || genre == QLatin1String("tiroir") ||
                              genre == QLatin1String("volets") || genre == QLatin1String("motscles");
    const QString mode = args[aDisposition ? 3 : 2];
    const QString sortie = args[aDisposition ? 4 : 3];
    styler(app, mode);
    // Installed before the loader and the model are built, since those deal with thumbnails.
    installerServicesVignettes();

    // The catalogue and the thumbnail cache live in a folder the script
    // gives (so that its captures share one set of thumbnails), else a new one.
    QTemporaryDir temporaire;
    // The temporary folder is deleted when main returns. It is declared before the catalogue, the
    // loader and the model, so it is destroyed after them, once they have let go of their files.
    const QString dossier = qEnvironmentVariableIsSet("ARL_CAPTURE_DOSSIER")
                                ? qEnvironmentVariable("ARL_CAPTURE_DOSSIER") : temporaire.path();
    QDir().mkpath(dossier + QStringLiteral("/apercus"));
    // The panels remember entries and sections: in the folder, never in the user's settings.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Must come before any panel is created, because a QSettings object takes its path when it is
    // built.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier + QStringLiteral("/reglages"));
    // Clears what an earlier capture in the same folder left, so each run starts from the panels'
    // default state. The thumbnail folder is kept, as it is meant to be shared.
    QDir(dossier + QStringLiteral("/reglages")).removeRecursively();
    // The current options are copied and put back with one field changed, so the others keep their
    // values. The preview cache is the same folder the loader receives further down.
    engine::EngineOptions options = engine::engineOptions();
    options.previewCache = QFile::encodeName(dossier + QStringLiteral("/apercus")).toStdString();
    engine::setEngineOptions(options);
    // The catalogue is rebuilt each time; adding the photos to an old one would mix two runs. The
    // "-wal" and "-shm" files that SQLite keeps beside a database go with it, since a leftover log
    // does not belong to a new file. All this must precede catalogueDeTest(), which opens it.
    QFile::remove(dossier + QStringLiteral("/Bibliotheque.vtcat"));
    QFile::remove(dossier + QStringLiteral("/Bibliotheque.vtcat-wal"));
    QFile::remove(dossier + QStringLiteral("/Bibliotheque.vtcat-shm"));
    QString erreur;
    std::shared_ptr<Catalog> cat = catalogueDeTest(dossier, &erreur);
    if (!cat) {
        std::fprintf(stderr, "catalogue impossible : %s\n", qPrintable(erreur));
        return 1;
    }
    ThumbnailLoader chargeur(nullptr, 3, dossier + QStringLiteral("/apercus"));
    // Declared after the loader whose address it holds, so it is destroyed first.
    LibraryModel modele(&chargeur);
    modele.setCatalog(cat);
    // A "+J" twin: the filter's RAW+JPEG handling is not what this shows.
    std::vector<PhotoRecord> lignes;
    for (int i = 0; i < modele.rowCount(); ++i) lignes.push_back(*modele.recordAt(i));
    for (PhotoRecord& r : lignes)
        if (r.ext == "crw") {
            // Marks the first CRW row only, and only in this copy of the rows: the catalogue is
            // not changed, so rows read from it again do not have the mark.
            r.has_jpeg = true;
            break;
        }
    modele.setRows(modele.filter(), std::move(lignes));

    if (genre == QLatin1String("grille")) return grille(app, modele, args[2] == QLatin1String("carree"), sortie);
    if (genre == QLatin1String("bande")) return bande(app, modele, sortie);
    if (genre == QLatin1String("tiroir")) return tiroir(app, modele, cat, args[2], sortie);
    if (genre == QLatin1String("survol")) return survol(app, modele, sortie);
    if (genre == QLatin1String("volets") || genre == QLatin1String("motscles")) {
        garnirPourVolets(*cat);
        // The model is given the catalogue again so that its rows take in what garnirPourVolets()
        // has just added.
        modele.setCatalog(cat);
        if (genre == QLatin1String("volets")) return volets(app, modele, cat, args[2], sortie);
        return motscles(app, modele, cat, args[2] == QLatin1String("occupe"), sortie);
    }
    std::fprintf(stderr, "genre inconnu : %s\n", qPrintable(genre));
    // The same code as for a wrong number of arguments; 1 is kept for a catalogue or a capture
    // that failed.
    return 2;
}
