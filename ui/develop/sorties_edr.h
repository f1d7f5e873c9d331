#pragma once
// The EDR outputs of the open photo's renders: the slots the running HDR
// jobs fill, and what the display took of them. Owned by the render
// scheduler; the UI thread only (a job writes its own slot, which the view
// reads once the job's result came).

#include <QImage>

#include <memory>
#include <utility>

namespace vantorel {

struct SortiesEdr {
    // The running preview's slots: its EDR and display images, its measured
    // headroom (stops); null when it renders without EDR.
    std::shared_ptr<std::pair<QImage, QImage>> sortie;
    std::shared_ptr<float> margeMesuree = std::make_shared<float>(1.0f);
    // The EDR and display images of the preview on screen, the revision it
    // drew and its headroom (-1 before one).
    QImage image;
    QImage imageSecondaire;
    quint64 revision = 0;
    float margeAffichee = -1.0f;
    // The running 1:1 render's display slot (null without EDR), and the
    // display image of the 1:1 render on screen.
    std::shared_ptr<QImage> sortiePleine;
    QImage imagePleineRes;

    // Drops the EDR pictures on screen (a refusal); oublier() also the
    // headroom shown (another photo, the switch toggled).
    void effacerImages() {
        image = QImage();
        imageSecondaire = QImage();
        imagePleineRes = QImage();
    }
    void oublier() {
        effacerImages();
        margeAffichee = -1.0f;
    }
};

}  // namespace vantorel
