#include "tests/ui/shell/widgets/application_de_test.h"
#include "tests/ui/shell/widgets/panneau_echantillon.h"

#include "ui/shell/widgets/style_demarrage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStyleOptionSlider>

#include <algorithm>
#include <memory>

using arl_test::ApparenceTest;

namespace {

template <class W>
W* echantillonNomme(QWidget* panneau, const QString& texte) {
    for (W* w : panneau->findChildren<W*>())
        if (w->text() == texte) return w;
    return nullptr;
}

QRgb pixelEchantillon(QWidget* w, QPoint p) { return w->grab().toImage().pixel(p); }

// The handle centre of a slider, from the option a slider of the same
// range, value and size fills for itself.
QPoint centrePoignee(QSlider* s) {
    struct Sonde : QSlider {
        using QSlider::QSlider;
        QPoint centre() const {
            QStyleOptionSlider o;
            initStyleOption(&o);
            return style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, this).center();
        }
    } sonde(s->orientation());
    sonde.setRange(s->minimum(), s->maximum());
    sonde.setValue(s->value());
    sonde.resize(s->size());
    sonde.ensurePolished();
    return sonde.centre();
}

}  // namespace

// The hover samples of the panel are drawn with the hover rules of the
// style sheets in both styles: the button's background, the check box's
// frame and the slider's handle differ from their idle neighbours.
TEST_F(ApparenceTest, SamplePanelDrawsItsHoverSamplesHovered) {
    QApplication& app = arl_test::application();
    for (const char* mode : {"classique", "nuit"}) {
        SCOPED_TRACE(mode);
        QSettings().setValue("apparence/mode", mode);
        vantorel::theme::appliquerStyleApplication(&app, QString(mode) == "classique" ? 0 : 1, false);
        std::unique_ptr<QWidget> panneau(arl_echantillon::construirePanneau());
        panneau->resize(860, 700);
        panneau->show();
        arl_echantillon::montrerSurvols(panneau.get());

        auto* normal = echantillonNomme<QPushButton>(panneau.get(), "Normal");
        auto* bouton = echantillonNomme<QPushButton>(panneau.get(), "Survol");
        ASSERT_TRUE(normal && bouton);
        const QPoint fond(4, normal->height() / 2);  // padding, left of the text
        EXPECT_NE(pixelEchantillon(bouton, fond), pixelEchantillon(normal, fond));

        auto* nonCochee = echantillonNomme<QCheckBox>(panneau.get(), QString::fromUtf8("Non cochée"));
        auto* case_ = echantillonNomme<QCheckBox>(panneau.get(), "Survol");
        ASSERT_TRUE(nonCochee && case_);
        const QImage a = nonCochee->grab().toImage(), b = case_->grab().toImage();
        int differents = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            for (int x = 0; x < 20; ++x) differents += a.pixel(x, y) != b.pixel(x, y);
        EXPECT_GT(differents, 4);  // the indicator's frame


        QSlider* repos = nullptr;
        QSlider* curseur = nullptr;
        for (QSlider* s : panneau->findChildren<QSlider*>()) {
            if (!s->isEnabled()) continue;
            (s->property("echantillonSurvol").toBool() ? curseur : repos) = s;
        }
        ASSERT_TRUE(repos && curseur);
        EXPECT_NE(pixelEchantillon(curseur, centrePoignee(curseur)), pixelEchantillon(repos, centrePoignee(repos)));
    }
}
