#pragma once
// Shared by the edit panel's tests: a view with a catalogue and an open photo
// (the file need not decode: commits and history only need the record), the
// rows of the panel by label, and a mouse drag on a row's track.

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/panneau_edition.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"

namespace arl_dev {

inline QSlider* piste(vantorel::SliderRow* r) { return r->findChild<QSlider*>(); }

// A part of the track (groove, handle) as its style places it now.
inline QRect partiePiste(QSlider* s, QStyle::SubControl partie) {
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.maximum = s->maximum();
    opt.minimum = s->minimum();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    return s->style()->subControlRect(QStyle::CC_Slider, &opt, partie, s);
}

inline QPointF centrePoignee(QSlider* s) { return QPointF(partiePiste(s, QStyle::SC_SliderHandle).center()); }

inline void souris(QWidget* w, QEvent::Type type, QPointF pos) {
    const Qt::MouseButtons boutons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton bouton = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), bouton, boutons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class PanneauTest : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        r = photo(*c, dossier.file("a.dng"), reglagesInitiaux());
        vue = std::make_unique<vantorel::DevelopView>();
        // The tool pages and edit rows these tests reach are there before
        // the photo, as the event loop gives them once the view is shown.
        vue->construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
        for (const char* id : {"edition-tons", "edition-presence", "edition-detail", "edition-negatif", "edition-grain",
                               "edition-vignettage"})
            vue->construction().terminerLignes(QLatin1String(id));
        vue->setCatalog(c);
        vue->setPhoto(r);
    }
    virtual std::string reglagesInitiaux() { return "{}"; }
    vantorel::PanneauEdition& pe() { return vue->panneauEdition(); }
    // The history steps' labels, oldest first.
    std::vector<std::string> etapes() {
        std::vector<std::string> libelles;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        auto h = c->developHistory(r.id, 100);
        for (auto it = h.rbegin(); it != h.rend(); ++it) libelles.push_back(it->label);
        return libelles;
    }
    vantorel::engine::DevelopParams stockes() {
        vantorel::engine::DevelopParams p;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        EXPECT_TRUE(vantorel::engine::fromJson(stocke(*c, r.id), &p, nullptr));
        return p;
    }
    // Drags the row's handle `dx` pixels and releases it.
    void glisser(vantorel::SliderRow* ligne, int dx) {
        QSlider* s = piste(ligne);
        ASSERT_NE(s, nullptr);
        const QPointF a = centrePoignee(s);
        souris(s, QEvent::MouseButtonPress, a);
        for (int i = 1; i <= 4; ++i) souris(s, QEvent::MouseMove, a + QPointF(dx * i / 4.0, 0));
        souris(s, QEvent::MouseButtonRelease, a + QPointF(dx, 0));
    }
    // Shows the view with the tone section open.
    void montrerTons() {
        vue->resize(1400, 900);
        vue->show();
        vue->ouvrirReglage(QStringLiteral("tons-ombres"));
        QCoreApplication::processEvents();
        for (auto* s : vue->findChildren<vantorel::CollapsibleSection*>()) s->poserContenuImmediatement();
        QCoreApplication::processEvents();
    }

    std::shared_ptr<vantorel::Catalog> c;
    vantorel::PhotoRecord r;
    std::unique_ptr<vantorel::DevelopView> vue;
};

}  // namespace arl_dev
