// The capture window's demonstration under a display (Xvfb): two simulated
// shots imported, the window grabbed into <out>/fenetre_capture.png, then
// the review page in a phone-sized headless Chromium into <out>/page_revue.png.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

#include "tether/review_server.h"
#include "ui/tether/tether_window.h"

// Takes the output folder as first argument, or uses the current one. Returns 1 if two captures
// have not been imported in time, otherwise 0, even when no page image could be made.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString sortie = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(sortie);
    vantorel::tether::ReviewServer::setDefaultBindAddress(QHostAddress(QHostAddress::LocalHost));
    std::unique_ptr<vantorel::TetherWindow> w(vantorel::TetherWindow::demo());
    w->resize(1100, 640);
    w->show();
    QSignalSpy importees(w.get(), &vantorel::TetherWindow::captureImported);
    // One 20 s budget covers both waits, so a slow first capture leaves less time for the second.
    QDeadlineTimer limite(20000);
    while (importees.count() < 1 && !limite.hasExpired()) importees.wait(50);
    // The second shot is triggered through the window's own button, once the first is in.
    if (auto* b = w->findChild<QPushButton*>(QStringLiteral("tetherTrigger"))) b->click();
    while (importees.count() < 2 && !limite.hasExpired()) importees.wait(50);
    if (importees.count() < 2) {
        std::fprintf(stderr, "captures non importees\n");
        return 1;
    }
    QDeadlineTimer frames(1000);
    while (!frames.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);  // live-view frames drawn
    w->grab().save(sortie + QStringLiteral("/fenetre_capture.png"));
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // Without Chromium on the path, only the window image is produced.
    if (!chromium.isEmpty()) {
        const QString url = w->reviewServer()->urlForHost(QStringLiteral("127.0.0.1"));
        QProcess p;
        p.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--window-size=390,844"),
                           QStringLiteral("--screenshot=") + sortie + QStringLiteral("/page_revue.png"), url});
        // The review server belongs to this process, so events keep being processed while Chromium
        // loads the page; one long blocking wait would stall this thread. The loop also ends if
        // Chromium fails to start.
        while (p.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            p.waitForFinished(20);
        }
    }
    std::printf("%s\n", qPrintable(sortie));
    return 0;
}
