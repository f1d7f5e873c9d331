#pragma once
// The library's first page before a catalogue is shown: the two-colour word
// mark with its underline, a tagline, and the buttons that create or open a
// catalogue. Interface thread.

#include <QWidget>

namespace vantorel {

class WelcomeView : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeView(QWidget* parent = nullptr);

    // Where the word mark goes: its left edge, baseline and total advance.
    struct Marque {
        int x = 0, ligne = 0, largeur = 0, premier = 0;
    };
    Marque marque() const;

signals:
    void newCatalogRequested();
    void openCatalogRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantorel
