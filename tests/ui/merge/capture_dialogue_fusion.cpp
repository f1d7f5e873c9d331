// Pictures of the merge dialog's preview, to look at:
//   xvfb-run build/tests/arl_capture_dialogue_fusion <folder>
// An HDR bracket (a real RAW photo at ×0.25, ×1 and ×4, the third shifted)
// a row of three overlapping crops of another, and two of those crops
// bracketed as an HDR panorama, each previewed for real.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "merge/dng_fusion.h"
#include "merge/hdr.h"
#include "ui/merge/merge_dialog.h"

using namespace vantorel;
namespace fs = std::filesystem;

namespace {

// Makes test pictures out of two RAW photos and saves what the merge dialog shows for them. Each
// set of images is written as DNG files to one temporary folder, opened in its own MergeDialog,
// previewed through the dialog's button and grabbed to a PNG. The files must stay in place until
// the last capture, so the folder is removed at the end. A decode, a write or a preview that fails
// ends the program with code 1.
merge::MergeImage photo(const char* nom) {
    std::string e;
    auto d = merge::decodeSource(std::string(ARL_TESTDATA_DIR) + "/raw/" + nom, true, &e);
    if (!d) {
        std::fprintf(stderr, "%s: %s\n", nom, e.c_str());
        std::exit(1);
    }
    return d->image;
}

// Writes one file per image and returns the matching records, numbered from 1. The prefix keeps
// the sets apart in the shared folder, as in POSE_1.dng and PANO_1.dng.
QList<PhotoRecord> ecrire(const fs::path& dossier, const std::vector<merge::MergeImage>& vues, const char* prefixe) {
    QList<PhotoRecord> photos;
    for (std::size_t k = 0; k < vues.size(); ++k) {
        PhotoRecord p;
        p.id = int64_t(k + 1);
        p.file_name = std::string(prefixe) + std::to_string(k + 1) + ".dng";
        p.file_path = (dossier / p.file_name.str()).string();
        if (!merge::writeLinearFloatDng(p.file_path.str(), vues[k], {}, nullptr)) std::exit(1);
        photos << p;
    }
    return photos;
}

// Waits about a minute at most. QTest::qWait runs the event loop, without which the dialog could
// not receive the end of its calculation.
bool attendreFin(MergeDialog& d) {
    for (int i = 0; i < 6000 && d.previewRunning(); ++i) QTest::qWait(10);
    return !d.previewRunning();
}

void capturer(MergeDialog& d, const QString& chemin) {
    d.show();
    d.findChild<QPushButton*>(QStringLiteral("fusionApercuCalculer"))->click();
    if (!attendreFin(d)) std::exit(1);
    // The bar fades out after the picture arrives.
    auto* barre = d.findChild<QProgressBar*>(QStringLiteral("fusionApercuBarre"));
    // About five seconds are allowed for the fade; after that the picture is taken anyway.
    for (int i = 0; i < 500 && barre->isVisible(); ++i) QTest::qWait(10);
    d.grab().save(chemin);
    std::printf("%s: %s\n", qPrintable(chemin), qPrintable(d.findChild<QLabel*>(QStringLiteral("fusionResume"))->text()));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString sortie = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // mkdtemp replaces the X's in place, so the name has to sit in a writable buffer.
    std::string modele = (fs::temp_directory_path() / "capture-fusion-XXXXXX").string();
    const fs::path dossier = ::mkdtemp(modele.data());

    const merge::MergeImage g2 = photo("Canon_PowerShot_G2_CRW_0305.CRW");
    std::vector<merge::MergeImage> poses;
    // Each factor imitates an exposure: a value of 0.3 becomes 0.075 at ×0.25 and is clipped to 1
    // at ×4. The shift on the last one gives the alignment something to correct.
    for (double f : {0.25, 1.0, 4.0}) {
        merge::MergeImage e = f == 4.0 ? merge::shiftImage(g2, 10, 3) : g2;
        for (float& v : e.pixels) v = std::min(1.0f, float(v * f));
        poses.push_back(std::move(e));
    }
    MergeDialog hdr(ecrire(dossier, poses, "POSE_"), merge::MergeMode::Hdr);
    capturer(hdr, sortie + QStringLiteral("/apercu-hdr.png"));

    const merge::MergeImage s40 = photo("Canon_PowerShot_S40_CRW_0113.CRW");
    std::vector<merge::MergeImage> crops;
    // The crops start at columns 0, 300 and 600 and are 500 wide, so neighbours share 200 columns.
    // The source must be at least 1100 wide.
    for (int k = 0; k < 3; ++k) {
        merge::MergeImage c;
        c.width = 500;
        c.height = s40.height;
        c.pixels.resize(std::size_t(c.width) * c.height * 3);
        // Offsets count floats, three per pixel: row y of crop k starts at (y × source width + 300
        // × k) × 3.
        for (int y = 0; y < c.height; ++y)
            std::copy_n(s40.pixels.begin() + (std::ptrdiff_t(y) * s40.width + 300 * k) * 3, c.width * 3,
                        c.pixels.begin() + std::ptrdiff_t(y) * c.width * 3);
        crops.push_back(std::move(c));
    }
    MergeDialog pano(ecrire(dossier, crops, "PANO_"), merge::MergeMode::Panorama);
    capturer(pano, sortie + QStringLiteral("/apercu-panorama.png"));
    // Two positions bracketed three times each.
    std::vector<merge::MergeImage> positions;
    // The three exposures of the first crop come before those of the second, so POSITION_1 to
    // POSITION_3 show one view and the next three the other.
    for (int k = 0; k < 2; ++k)
        for (double f : {0.25, 1.0, 4.0}) {
            merge::MergeImage e = crops[std::size_t(k)];
            for (float& v : e.pixels) v = std::min(1.0f, float(v * f));
            positions.push_back(std::move(e));
        }
    MergeDialog hdrPano(ecrire(dossier, positions, "POSITION_"), merge::MergeMode::HdrPanorama);
    capturer(hdrPano, sortie + QStringLiteral("/apercu-hdr-panorama.png"));
    // The wrong order: the first and third crops share nothing.
    std::swap(crops[1], crops[2]);
    // The files now cover columns 0–499, 600–1099 and 300–799: the first pair has no overlap, the
    // second shares 200 columns.
    MergeDialog desordre(ecrire(dossier, crops, "DESORDRE_"), merge::MergeMode::Panorama);
    capturer(desordre, sortie + QStringLiteral("/apercu-panorama-desordre.png"));

    std::error_code ec;
    // With an error code, a failed removal neither throws nor changes the exit code.
    fs::remove_all(dossier, ec);
    return 0;
}
