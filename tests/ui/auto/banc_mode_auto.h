#pragma once
// What the learning and preview tests of the "Mode auto" page share: their
// fixture, generated JPEGs, and a hold on the worker's file reads.
#include "auto/auto_edit_worker.h"
#include "tests/ui/auto/auto_edit_dialog_acces.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace vantorel::banc_mode_auto {

// The tests of the page: the application first.
class EssaiPage : public ::testing::Test {
protected:
    void SetUp() override { essais_mode_auto::application(); }
};

// A scene of its own per k at the given size: a gradient with a fine
// texture, a bright patch and a tint.
inline void ecrireJpeg(const std::string& chemin, int k, int largeur = 160, int hauteur = 120) {
    QImage image(largeur, hauteur, QImage::Format_RGB888);
    // The per-column terms once, not per pixel (24 MP scenes).
    const size_t colonnes = size_t(std::max(0, largeur));
    std::vector<int> rouge(colonnes), vert(colonnes), bleu(colonnes);
    for (int x = 0; x < largeur; ++x) {
        const int v = (x * 255) / largeur;
        rouge[size_t(x)] = std::min(255, v + (k * 13) % 60);
        vert[size_t(x)] = (v * 3) / 4;
        bleu[size_t(x)] = v / 2 + (k * 7) % 40;
    }
    // A row depends on y only through dy and y % 16: such a row already made is copied.
    std::vector<int> modeles(80 * 16, -1);
    for (int y = 0; y < hauteur; ++y) {
        uchar* ligne = image.scanLine(y);
        const int dy = (y * 80) / hauteur;
        int& modele = modeles[size_t(dy * 16 + (y & 15))];
        if (modele >= 0) {
            std::memcpy(ligne, image.constScanLine(modele), colonnes * 3);
            continue;
        }
        modele = y;
        for (int x = 0; x < largeur; ++x) {
            ligne[3 * x] = uchar(rouge[size_t(x)]);
            ligne[3 * x + 1] = uchar(std::min(255, vert[size_t(x)] + dy));
            ligne[3 * x + 2] = uchar(std::min(255, bleu[size_t(x)] + ((x ^ y) & 15)));
        }
    }
    QPainter p(&image);
    p.fillRect(largeur / 8 + k % 30, hauteur / 4, largeur / 5, hauteur / 4, QColor(250, 248, 240));
    p.end();
    ASSERT_TRUE(image.save(QString::fromStdString(chemin), "JPG", 90));
}

// Holds every file read of the workers until released (at most 20 s each);
// counts the reads that reached it.
class Barriere {
public:
    Barriere() {
        AutoEditWorker::definirAttenteAvantLecture([this](const QString&) {
            std::unique_lock<std::mutex> l(verrou_);
            ++entrees_;
            reveil_.notify_all();
            reveil_.wait_for(l, std::chrono::seconds(20), [this] { return libre_; });
        });
    }
    ~Barriere() {
        liberer();
        AutoEditWorker::definirAttenteAvantLecture({});
    }
    Barriere(const Barriere&) = delete;
    Barriere& operator=(const Barriere&) = delete;

    int lues() {
        std::lock_guard<std::mutex> l(verrou_);
        return entrees_;
    }
    void liberer() {
        std::lock_guard<std::mutex> l(verrou_);
        libre_ = true;
        reveil_.notify_all();
    }

private:
    std::mutex verrou_;
    std::condition_variable reveil_;
    int entrees_ = 0;
    bool libre_ = false;
};

}  // namespace vantorel::banc_mode_auto
