#pragma once
// Shared by the tests of the output picture stages: one offscreen
// application for fonts and painting, and a fake model runner.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ai/image_tools.h"
#include "ai/model_catalogue.h"
#include "tests/ai/presence_executeur.h"

namespace vantorel::testexport {

inline QGuiApplication& applicationGraphique() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char nom[] = "vt_export_tests";
        static char* argv[] = {nom, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

// Upscale models scale nearest-neighbour by their catalogue factor; the
// denoise model returns a plane set to `valeurDebruitee`. Each call is noted
// with its model and input size. Install it for a test with `Installe`.
class ModelesFactices final : public ai::ExecuteurModeles {
public:
    struct Appel {
        ai::ModelId modele;
        int largeur;
        int hauteur;
    };
    std::vector<ai::ModelId> installes{ai::kModeleDebruitage, ai::kModeleAgrandissement2x,
                                       ai::kModeleAgrandissement4x};
    std::vector<Appel> appels;
    float valeurDebruitee = 0.8f;
    int echecAuAppel = -1;                         // this call (0-based) fails with "panne du modele"
    std::function<void(ai::PlanF32&)> retouche;  // changes each output

    bool present(const ai::ModelStore&, ai::ModelId id) const override {
        return std::find(installes.begin(), installes.end(), id) != installes.end();
    }
    bool executer(const ai::ModelStore&, ai::ModelId id, const ai::PlanF32& in, ai::PlanF32* out, std::string* erreur,
                  const CancelToken*) override {
        appels.push_back({id, in.width, in.height});
        if (int(appels.size()) - 1 == echecAuAppel) {
            if (erreur != nullptr) *erreur = "panne du modele";
            return false;
        }
        if (id == ai::kModeleDebruitage) {
            *out = in;
            std::fill(out->data.begin(), out->data.end(), valeurDebruitee);
        } else {
            const int f = ai::infoDuModele(id)->facteur;
            out->width = in.width * f;
            out->height = in.height * f;
            out->channels = 3;
            out->data.resize(std::size_t(out->width) * out->height * 3);
            for (int y = 0; y < out->height; ++y)
                for (int x = 0; x < out->width; ++x)
                    for (int c = 0; c < 3; ++c)
                        out->data[(std::size_t(y) * out->width + x) * 3 + c] =
                            in.data[(std::size_t(y / f) * in.width + x / f) * 3 + c];
        }
        if (retouche) retouche(*out);
        return true;
    }

    // Installed for the life of the value.
    struct Installe {
        explicit Installe(ModelesFactices& m) { arl_test::installerExecuteurEtPresence(&m); }
        ~Installe() { arl_test::installerExecuteurEtPresence(nullptr); }
    };
};

}  // namespace vantorel::testexport
