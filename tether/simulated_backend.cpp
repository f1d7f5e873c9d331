/*
 * Plays the part of a tethered camera by queueing shot numbers and drawing the pictures itself.
 * trigger() adds a number to pending_; the file appears later, when nextEvent() takes that number,
 * reserves a name in downloadDir_ and writes a JPEG there. connect() has to succeed first, since
 * it sets the folder and the connected_ flag that trigger(), nextEvent() and capturePreview()
 * test. Live-view frames follow a counter of their own and touch no file. disconnect() drops the
 * queued shots but keeps both counters, so numbering goes on at the next connection.
 */
#include "tether/simulated_backend.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <chrono>
#include <thread>

#include <unistd.h>

#include "tether/nommage_reception.h"

namespace vantorel::tether {

namespace {
const QString kModele = QStringLiteral("Simulation, appareil de test");
}

SimulatedCameraBackend::SimulatedCameraBackend(int width, int height) : width_(width), height_(height) {}

QString SimulatedCameraBackend::name() const { return QStringLiteral("simulation"); }

QList<CameraDetectee> SimulatedCameraBackend::detect(QString* error) {
    if (error) error->clear();
    return {{kModele, QStringLiteral("sim:0")}};
}

// The port is ignored. Both folder checks come before the members change, so a refused call leaves
// the earlier connection state and folder as they were.
bool SimulatedCameraBackend::connect(const QString&, const QString& downloadDir, QString* error) {
    if (downloadDir.isEmpty()) {
        if (error) *error = QStringLiteral("dossier de reception vide (simulation)");
        return false;
    }
    if (!QDir().mkpath(downloadDir)) {
        if (error) *error = QStringLiteral("dossier de reception impossible a creer : ") + downloadDir;
        return false;
    }
    downloadDir_ = downloadDir;
    connected_ = true;
    if (error) error->clear();
    return true;
}

bool SimulatedCameraBackend::isConnected() const { return connected_; }

QString SimulatedCameraBackend::connectedModel() const { return connected_ ? kModele : QString(); }

bool SimulatedCameraBackend::trigger(QString* error) {
    if (!connected_) {
        if (error) *error = QStringLiteral("declenchement impossible : simulation non connectee");
        return false;
    }
    // Pre-increment makes the first shot number 1; three triggers in a row queue 1, 2, 3, which
    // nextEvent() hands out one per call.
    pending_.enqueue(++shots_);
    if (error) error->clear();
    return true;
}

CameraEvent SimulatedCameraBackend::nextEvent(int timeoutMs, const QString& baseName) {
    CameraEvent e;
    if (!connected_) {
        e.kind = CameraEvent::Erreur;
        e.message = QStringLiteral("simulation non connectee");
        return e;
    }
    if (pending_.isEmpty()) {
        // Stands for the camera's event wait.
        if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        e.kind = CameraEvent::Rien;
        return e;
    }
    // The number leaves the queue before the file is written, so a shot that fails is reported
    // once and not tried again.
    const int n = pending_.dequeue();
    const QString base = baseName.isEmpty() ? QStringLiteral("SIM_%1").arg(n, 4, 10, QLatin1Char('0')) : baseName;
    int fd = -1;
    QString texte;
    const QString chemin = reserverNomRecu(downloadDir_, base, QStringLiteral("jpg"), &fd, &texte);
    // writeTestJpeg() opens the file by its path, so the descriptor is closed here; otherwise each
    // shot would leave one open.
    if (fd >= 0) ::close(fd);
    if (!chemin.isEmpty() && writeTestJpeg(chemin, n, width_, height_, &texte)) {
        e.kind = CameraEvent::Fichier;
        e.path = chemin;
        return e;
    }
    // Takes away the reserved file, which may be empty or half written, when the drawing could not
    // be saved.
    if (!chemin.isEmpty()) QFile::remove(chemin);
    e.kind = CameraEvent::Erreur;
    e.message = texte.isEmpty() ? QStringLiteral("ecriture du JPEG simule impossible") : texte;
    return e;
}

int SimulatedCameraBackend::liveView() const { return connected_ ? LiveViewOui : LiveViewInconnu; }

bool SimulatedCameraBackend::capturePreview(QImage* image, QString* error) {
    if (!connected_ || image == nullptr) {
        if (error) *error = QStringLiteral("aperçu impossible : simulation non connectee");
        return false;
    }
    *image = previewFrame(previews_++);
    if (error) error->clear();
    return true;
}

void SimulatedCameraBackend::disconnect() {
    connected_ = false;
    pending_.clear();
}

bool SimulatedCameraBackend::writeTestJpeg(const QString& path, int number, int width, int height, QString* error) {
    QImage img(width, height, QImage::Format_RGB888);
    {
        // The inner block ends the painter before img.save() reads the image.
        QPainter p(&img);
        QLinearGradient fond(0, 0, 0, height);
        fond.setColorAt(0, QColor(0x26, 0x2a, 0x30));
        fond.setColorAt(1, QColor(0x78, 0x7c, 0x82));
        p.fillRect(img.rect(), fond);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xd2, 0xaa, 0x5a));
        const int q = height / 4;
        p.drawEllipse(QRect(width / 2 - q, height / 2 - q, 2 * q, 2 * q));
        QFont f = p.font();
        f.setWeight(QFont::Bold);
        // Heights under 12 divide to 0, a size QFont rejects, so the default size stays.
        if (height / 12 > 0) f.setPointSize(height / 12);
        p.setFont(f);
        p.setPen(QColor(0xf0, 0xf0, 0xf0));
        p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Vue %1").arg(number, 3, 10, QLatin1Char('0')));
    }
    if (!img.save(path, "JPEG", 88)) {
        if (error) *error = QStringLiteral("echec d'ecriture du JPEG simule (") + path + QLatin1Char(')');
        return false;
    }
    return true;
}

QImage SimulatedCameraBackend::previewFrame(int k) {
    QImage img(640, 426, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, 640, 426);
    // The hue advances 4 degrees a frame and the modulo keeps it in the 0 to 359 range of
    // fromHsv(): frame 80 gives 320 and 20, and frame 90 is back at frame 0's colours.
    g.setColorAt(0, QColor::fromHsv((4 * k) % 360, 120, 80));
    g.setColorAt(1, QColor::fromHsv((4 * k + 60) % 360, 120, 160));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 140));
    p.drawLine(320, 0, 320, 426);
    p.drawLine(0, 213, 640, 213);
    p.setPen(QColor(0xff, 0xd2, 0x78));
    p.drawText(12, 24, QStringLiteral("Live View (simulation)"));
    return img;
}

}  // namespace vantorel::tether
