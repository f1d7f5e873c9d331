#pragma once
// Puts a picture on a develop view's screen through its render scheduler, as
// a render that came back does: shared by the develop tests, the window's
// tests and the benches.

#include <QImage>

#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"

namespace arl_dev {

// `image` is the render on display, rendered for revision `rendue` while
// revision `affichee` is on screen.
inline void poserImageEcran(vantorel::DevelopView& vue, const QImage& image, quint64 rendue, quint64 affichee) {
    vantorel::RenderScheduler& rendus = vue.scheduler();
    rendus.image() = image;
    rendus.revisions().rendue = rendue;
    rendus.revisions().affichee = affichee;
}

// `image` is on screen as the last render made; the view repaints.
inline void poserImageAffichee(vantorel::DevelopView& vue, const QImage& image) {
    vantorel::RenderScheduler& rendus = vue.scheduler();
    rendus.image() = image;
    rendus.revisions().affichee = rendus.revisions().rendue;
    vue.update();
}

// The displayed render (the quick preview without one) as it goes to the screen.
inline QImage imageEcran(const vantorel::DevelopView& vue) {
    const vantorel::RenderScheduler& rendus = vue.scheduler();
    return vue.versEcran(rendus.image().isNull() ? rendus.apercuRapide() : rendus.image(), true);
}

}  // namespace arl_dev
