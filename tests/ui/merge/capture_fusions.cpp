// Pictures of the merge dialogs mid-run and of a stacked result, to look at:
//   xvfb-run build/tests/arl_capture_fusions <folder>
// The dialogs run replacement steps that stop halfway; the stack is two
// halves of a real RAW photo, each blurred on the other side, fused.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <cstdio>

#include "merge/stacking.h"
#include "ui/merge/focus_stack_dialog.h"
#include "ui/merge/hdr_batch_dialog.h"

using namespace vantorel;

namespace {

// Photographs two dialogs in the middle of a run, then builds a sheet from a real focus stack. In
// each dialog etapeFusion is replaced by a step that raises a flag and spins until it is
// cancelled, so main can wait for the flag, grab the window and then stop the run. The replacement
// steps read no files, so the records' paths need not exist. The sheet sets two half-blurred
// copies of one photo beside their fusion.
PhotoRecord vueCapture(const char* nom, const char* date, float vitesse) {
    PhotoRecord p;
    p.file_name = nom;
    p.file_path = std::string("/photos/") + nom;
    p.captured_at = date;
    p.camera_make = "Canon";
    p.camera_model = "EOS R5";
    p.shutter = vitesse;
    p.aperture = 8;
    p.iso = 100;
    return p;
}

// Polls for about ten seconds at least while the event loop runs, then tests the condition one
// last time for the result.
bool attendre(const std::function<bool()>& etat) {
    for (int i = 0; i < 2000 && !etat(); ++i) QTest::qWait(5);
    return etat();
}

QImage versImage(const merge::MergeImage& m) {
    QImage q(m.width, m.height, QImage::Format_RGB888);
    for (int y = 0; y < m.height; ++y) {
        // QImage pads its rows to four bytes, so each row start is asked for and not computed from
        // the width.
        uchar* l = q.scanLine(y);
        for (int x = 0; x < m.width * 3; ++x)
            l[x] = uchar(std::lround(std::clamp(std::pow(m.pixels[std::size_t(y) * m.width * 3 + x] * 2.0f, 1 / 2.2f), 0.0f, 1.0f) * 255));
    }
    return q;
}

// Averages 13 pixels along the row, on one half only. With an odd width the middle column belongs
// to the right half.
merge::MergeImage flouMoitie(merge::MergeImage m, bool droite) {
    const int w = m.width, h = m.height, r = 6;
    // The averages read this untouched copy; reading m would feed pixels already blurred into the
    // next ones.
    const merge::MergeImage s = m;
    for (int y = 0; y < h; ++y)
        for (int x = droite ? w / 2 : 0; x < (droite ? w : w / 2); ++x)
            for (int c = 0; c < 3; ++c) {
                float t = 0;
                // Past the border the edge column repeats: at x = 0, seven of the thirteen samples
                // are column 0.
                for (int k = -r; k <= r; ++k) t += s.pixels[(std::size_t(y) * w + std::clamp(x + k, 0, w - 1)) * 3 + c];
                m.pixels[(std::size_t(y) * w + x) * 3 + c] = t / float(2 * r + 1);
            }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString dossier = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Written by the steps' thread and read by this one, hence atomic. It is declared before the
    // dialogs because their steps hold a reference to it.
    std::atomic<bool> dedans{false};

    HdrBatchDialog lot({vueCapture("IMG_1.CR3", "2024-05-01T10:00:00", 0.25f), vueCapture("IMG_2.CR3", "2024-05-01T10:00:01", 1),
                        vueCapture("IMG_3.CR3", "2024-05-01T10:00:02", 4), vueCapture("IMG_4.CR3", "2024-05-01T10:01:00", 0.25f),
                        vueCapture("IMG_5.CR3", "2024-05-01T10:01:01", 1), vueCapture("IMG_9.CR3", "2024-05-01T11:00:00", 1)});
    lot.etapeFusion = [&dedans](const merge::TacheHdr&, std::string*, const CancelToken* arret) {
        dedans = true;
        while (!cancelRequested(arret)) std::this_thread::yield();
        return false;
    };
    lot.show();
    lot.lancer();
    attendre([&] { return dedans.load(); });
    QTest::qWait(50);  // the run's own first step arrives first
    // The replaced step reports nothing, so the progress to show is set by hand.
    lot.avancer(0, 2, QStringLiteral("fusion des expositions"));
    lot.grab().save(dossier + QStringLiteral("/lot-hdr-en-cours.png"));
    lot.arreter();
    attendre([&] { return !lot.enCours(); });

    // Reset once the first run is over. Left true, it would end the next wait at once, perhaps
    // before the second step has started.
    dedans = false;
    FocusStackDialog pile({vueCapture("F_101.NEF", "2024-05-01T10:00:00", 1), vueCapture("F_102.NEF", "2024-05-01T10:00:01", 1),
                           vueCapture("F_103.NEF", "2024-05-01T10:00:02", 1), vueCapture("F_104.NEF", "2024-05-01T10:00:03", 1),
                           vueCapture("F_105.NEF", "2024-05-01T10:00:04", 1)});
    pile.etapeFusion = [&dedans](const std::vector<std::string>&, std::string*, bool, const stacking::ProgressionEmpilement& p,
                                 const CancelToken* arret, std::string*) {
        // The report goes out before the flag is raised, and the 50 ms wait below leaves it time
        // to reach the widgets.
        p("Alignement de la vue 3", 2, 5);
        dedans = true;
        while (!cancelRequested(arret)) std::this_thread::yield();
        return false;
    };
    pile.show();
    pile.lancer();
    attendre([&] { return dedans.load(); });
    QTest::qWait(50);
    pile.grab().save(dossier + QStringLiteral("/mise-au-point-en-cours.png"));
    pile.arreter();
    attendre([&] { return !pile.enCours(); });

    std::string e;
    auto photo = merge::decodeSource(std::string(ARL_TESTDATA_DIR) + "/raw/Canon_PowerShot_G2_CRW_0305.CRW", true, &e);
    if (!photo) {
        std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    // The first copy stays sharp on the left, the second on the right, so each half is sharp in
    // exactly one of them.
    const merge::MergeImage a = flouMoitie(photo->image, true), b = flouMoitie(photo->image, false);
    const stacking::ResultatEmpilement r = stacking::empiler(
        2,
        [&](int i, std::string*) {
            // The stack asks for its images by index. They are copied because both are drawn on
            // the sheet afterwards.
            merge::DecodedExposure d;
            d.image = i == 0 ? a : b;
            return std::optional<merge::DecodedExposure>(std::move(d));
        },
        stacking::OptionsEmpilement{}, {}, nullptr);
    if (!r.ok) return 1;
    QImage planche(a.width * 3, a.height, QImage::Format_RGB888);
    planche.fill(Qt::black);
    {
        // The inner block ends the painter before the sheet is saved.
        QPainter p(&planche);
        p.drawImage(0, 0, versImage(a));
        p.drawImage(a.width, 0, versImage(b));
        p.drawImage(2 * a.width, 0, versImage(r.image));
    }
    planche.save(dossier + QStringLiteral("/pile-resultat.png"));
    planche.scaledToWidth(1500, Qt::SmoothTransformation).save(dossier + QStringLiteral("/pile-resultat-reduit.png"));
    return 0;
}
