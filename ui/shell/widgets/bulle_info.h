#pragma once
// A small rounded bubble with a short text in the bottom-right corner of its
// host: fades in, stays 6 s, fades out; a click closes it. Before showing
// itself it offers the text to the process-wide relay, which the main window
// installs to show it in its own notification area. Interface thread only.

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

namespace vantorel {

class FonduSurface;

class BulleInfo : public QWidget {
public:
    // (host widget, text, duration in ms; 0 or less: stays) -> shown by the relay.
    using Relais = std::function<bool(QWidget*, const QString&, int)>;

    // Replaces the relay (an empty function removes it).
    static void definirRelais(Relais relais);
    // Hands a text to the relay; false when there is none or it declined.
    static bool relayer(QWidget* source, const QString& texte, int dureeMs);

    // A hidden bubble, child of the host.
    explicit BulleInfo(QWidget* hote);

    // Shows the text through the relay, else in the bubble for dureeMs.
    void montrer(const QString& texte);
    // At least 260 px wide (at most the host's width - 32), 16 px inside the
    // host's right and bottom edges.
    void placer();

    QLabel* libelle() const { return libelle_; }
    QTimer* minuteur() const { return minuteur_; }
    FonduSurface* fondu() const { return fondu_; }
    int dureeMs = 6000;

protected:
    bool eventFilter(QObject* objet, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* hote_;
    QLabel* libelle_ = nullptr;
    QTimer* minuteur_ = nullptr;
    FonduSurface* fondu_ = nullptr;
};

} // namespace vantorel
