// The Auto preview dialog and the reference card as the user sees them, for
// proofs under Xvfb:
//   arl_capture_apercu_auto <rendu|recadrage|reference> <png>
// The dialog previews test photos with the real engine (retouching with one
// stop more, or a proposed crop); the card shows a stored reference on the
// Rendu page. Settings and files in a temporary folder, never the user's.

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

#include "auto/vues/apercu_auto_dialog.h"
#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/style_demarrage.h"

using namespace vantorel;

namespace {

// Runs the event loop until the state holds or a minute has passed; results come in through that
// loop, so a plain sleep would not see them. The state is asked once more on return, so one
// reached in the last round still counts.
bool attendre(const std::function<bool()>& etat) {
    const QDeadlineTimer limite(60000);
    while (!etat() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return etat();
}

// Builds the record by hand, without a catalogue; "{}" stands for an object with no settings
// changed.
PhotoRecord photo(const char* relatif, int64_t id) {
    const std::filesystem::path chemin = std::filesystem::path(ARL_TESTDATA_DIR) / relatif;
    PhotoRecord r;
    r.id = id;
    r.file_path = SharedText(chemin.string());
    r.file_name = SharedText(chemin.filename().string());
    r.develop_params = std::string("{}");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for a wrong number of arguments, 1 when a preparation, a wait or the saving
    // fails, 0 once the image is written.
    if (argc != 3) {
        std::fprintf(stderr, "usage: arl_capture_apercu_auto <rendu|recadrage|reference> <png>\n");
        return 2;
    }
    const QString quoi = QString::fromUtf8(argv[1]);
    QTemporaryDir reglages;
    // The redirections come before any QSettings object is created, since format and path apply to
    // objects made afterwards.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    // QSettings built without arguments takes its location from this name, so it is set before the
    // panel's mode is written below.
    QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    theme::appliquerStyleApplication(&app, 0, true);

    if (quoi == QLatin1String("reference")) {
        // Declared before the window: the panel's selection callback refers to it, and locals are
        // destroyed in reverse order, so it outlives the panel.
        essaisvues::CatalogueEssai c({"mariage-001.jpg", "mariage-002.jpg"});
        if (!c.catalogue) return 1;
        ReferenceAuto r;
        r.valide = true;
        r.photoId = 999;
        r.nomFichier = QStringLiteral("Nikon_D3100_DSC_0007.JPG");
        r.chemin = QString::fromStdString(photo("jpeg/Nikon_D3100_DSC_0007.JPG", 999).file_path.str());
        r.reglages = QString::fromStdString(engine::toJson(engine::DevelopParams{}));
        r.medianeNeutre = 0.45;
        // Stored before the panel is created, because the panel receives a catalogue and a
        // selection but no reference directly.
        if (!r.enregistrer(QString::fromStdString(c.cheminCatalogue()))) return 1;
        QSettings().setValue(QStringLiteral("autoModes/mode"), 2);
        QMainWindow fenetre;
        fenetre.resize(900, 980);
        ContextePanneauAuto ctx;
        // The callback holds its own share of the catalogue, so the raw pointer it returns stays
        // valid as long as the context does.
        std::shared_ptr<Catalog> ouvert = c.catalogue;
        ctx.catalogue = [ouvert] { return ouvert.get(); };
        ctx.selection = [&c] { return QList<qint64>{c.ids.front()}; };
        PanneauAuto* panneau = creerPanneauAuto(&fenetre, std::move(ctx));
        fenetre.setCentralWidget(new QWidget);
        panneau->show();
        fenetre.show();
        fenetre.resizeDocks({panneau}, {380}, Qt::Horizontal);
        panneau->montrerPageRendu();
        // Sections are opened for the image without recording the choice, and their content is put
        // in place before the grab.
        for (auto* s : panneau->findChildren<CollapsibleSection*>()) {
            s->setExpandedSansPersister(true);
            s->poserContenuImmediatement();
        }
        auto* vignette = panneau->findChild<QLabel*>(QStringLiteral("autoReferenceVignette"));
        // The thumbnail arrives later through the event loop; grabbing earlier would show an empty
        // card.
        if (vignette == nullptr || !attendre([vignette] { return !vignette->pixmap().isNull(); })) return 1;
        QCoreApplication::processEvents();
        return panneau->grab().save(QString::fromUtf8(argv[2])) ? 0 : 1;
    }

    // Any word other than "reference" or "recadrage" ends up as the retouching preview.
    const bool recadrage = quoi == QLatin1String("recadrage");
    std::vector<PhotoRecord> photos = {photo("jpeg/Canon_EOS_RP__MG_0633.JPG", 1), photo("raw/colorchart.dng", 2)};
    ApercuAutoDialog d(
        photos,
        [recadrage](const PhotoRecord&, engine::DevelopParams* p, QList<QString>* notes) {
            if (recadrage) {
                // The edges leave 0.82 - 0.12 = 0.70 of the width and 0.9 - 0.08 = 0.82 of the
                // height.
                p->geometry.cropLeft = 0.12;
                p->geometry.cropTop = 0.08;
                p->geometry.cropRight = 0.82;
                p->geometry.cropBottom = 0.9;
                notes->append(QStringLiteral("Horizon redressé, sujet recentré."));
            } else {
                p->exposure += 1.0;
            }
            return true;
        },
        recadrage, recadrage ? QStringLiteral("Recadrage avec les réglages actuels") : QStringLiteral("Preset\u00a0: Naturel"),
        nullptr);
    d.show();
    // Waits for the first photo, the one shown on opening. The flag is raised after a failed
    // computation too, so the image may show an error text.
    if (!attendre([&d] { return d.property("apercuTermine").toBool(); })) return 1;
    // One more turn of the loop handles what the end of the computation has queued, before the
    // grab.
    QCoreApplication::processEvents();
    return d.grab().save(QString::fromUtf8(argv[2])) ? 0 : 1;
}
