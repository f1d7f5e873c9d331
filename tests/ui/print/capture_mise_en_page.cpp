// The page preview with each built-in template applied to A4, a cell being
// dragged (its snap guides shown) the grid mode and the print dialog's free layout panel, saved as PNG in each
// appearance: arl_capture_mise_en_page <out folder>.

#include <QApplication>
#include <QTest>

#include "print/free_layout.h"
#include "ui/print/options_impression.h"
#include "ui/print/print_dialog.h"
#include "ui/print/print_layout_preview.h"
#include "ui/shell/widgets/theme.h"
#include "tests/support/attente_evenements.h"

using namespace vantorel;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString sortie = QString::fromLocal8Bit(argv[1]);
    QList<QImage> vignettes;
    for (const QColor& c : {QColor(70, 110, 160), QColor(180, 120, 60), QColor(90, 150, 90), QColor(150, 70, 120),
                            QColor(200, 180, 80)}) {
        QImage img(600, 400, QImage::Format_RGB32);
        img.fill(c);
        vignettes << img;
    }
    int code = 0;
    for (const int th : {0, 1}) {
        theme::poserTheme(th);
        const QString nom = th == 0 ? QStringLiteral("classique") : QStringLiteral("studio");
        int n = 0;
        for (const print::FreeTemplate& t : print::builtInTemplates()) {
            PrintLayoutPreview vue;
            vue.resize(520, 700);
            print::PrintSettings s;
            s.layout = print::Free;
            s.captions = n == 2;
            vue.setSettings(s);
            print::FreeLayout l;
            l.pages << print::applyTemplate(t, s);
            print::assignInOrder(l, 3);
            vue.setFreeLayout(l);
            vue.setPhotoThumbnails(vignettes);
            vue.show();
            if (!QTest::qWaitForWindowExposed(&vue)) return 1;
            // Drags the last cell until its centre is 2 px from the page's
            // vertical centre line and its top 2 px below the first cell's
            // bottom edge, and holds it there: it snaps to both, with guides.
            vue.setSelection({int(l.pages[0].cells.size()) - 1});
            const QRectF r = vue.toScreen(l.pages[0].cells.last().rect);
            const QRectF premiere = vue.toScreen(l.pages[0].cells.first().rect);
            const QPoint depart = r.center().toPoint();
            const QPoint arrivee(int(vue.pageRectOnScreen().center().x()) + 2,
                                 depart.y() + int(premiere.bottom() + 2 - r.top()));
            QTest::mousePress(&vue, Qt::LeftButton, {}, depart);
            for (int i = 1; i <= 10; ++i) QTest::mouseMove(&vue, depart + (arrivee - depart) * i / 10);
            if (!vue.grab().save(sortie + QStringLiteral("/libre-%1-%2.png").arg(nom).arg(++n))) code = 1;
            QTest::mouseRelease(&vue, Qt::LeftButton, {}, arrivee);
        }
        PrintLayoutPreview grille;
        grille.resize(520, 700);
        print::PrintSettings s;
        s.layout = print::ContactSheet;
        s.cols = 3;
        s.rows = 4;
        s.captions = true;
        s.title = QStringLiteral("Planche");
        grille.setSettings(s);
        grille.setThumbnails(vignettes);
        grille.show();
        if (!QTest::qWaitForWindowExposed(&grille)) return 1;
        if (!grille.grab().save(sortie + QStringLiteral("/grille-%1.png").arg(nom))) code = 1;

        // The print dialog on its free layout, demonstration photos placed.
        OptionsImpression demo;
        demo.demo = true;
        poserOptionsImpression(demo);
        PrintDialog dialogue;
        dialogue.selectLayoutMode(print::Free);
        dialogue.applyTemplateNamed(QStringLiteral("Une grande et deux petites"));
        dialogue.preview->setSelection({1});
        dialogue.resize(1100, 820);
        dialogue.show();
        if (!QTest::qWaitForWindowExposed(&dialogue)) return 1;
        if (!dialogue.grab().save(sortie + QStringLiteral("/dialogue-libre-%1.png").arg(nom))) code = 1;
        poserOptionsImpression({});
    }
    return code;
}
