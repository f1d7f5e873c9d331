#pragma once
// The 34-pixel bar at the foot of the develop page ("developBottomToolbar"):
// the three library views, the filmstrip toggle, five stars, pick and
// unflag, copy and paste of settings, fit, 100 % and before/after. It draws
// the state the window gives it (appliquerEtat) and reports the clicks of the
// develop-view buttons as signals; the window connects the rest. Interface
// thread only.

#include <QKeySequence>
#include <QWidget>

#include <array>

class QToolButton;

namespace vantorel {

class BarreFilmstrip : public QWidget {
    Q_OBJECT

public:
    // Indexes of bouton(): the stars 0..4, then these.
    enum Bouton { Retenir = 5, EnleverDrapeau = 6, Copier = 7, Coller = 8, Adapter = 9 };
    static constexpr int kNombreBoutons = 10;

    // What the selection makes of the bar.
    struct Etat {
        bool actif = false;    // at least one target photo
        int note = -1;         // rating common to the targets, -1 mixed or none
        int drapeau = 2;       // flag common to the targets, 2 mixed or none
        bool arme = false;     // settings have been copied
    };

    explicit BarreFilmstrip(QWidget* parent = nullptr);

    QToolButton* bouton(int i) const { return boutons_[size_t(i)]; }
    QToolButton* boutonVue(int n) const { return vues_[size_t(n)]; }
    QToolButton* bascule() const { return bascule_; }
    QToolButton* boutonCent() const { return cent_; }
    QToolButton* boutonAvantApres() const { return avantApres_; }

    // Marks view button n (0..2) with the shortcut of its view action.
    void marquerVue(int n, const QKeySequence& raccourci);
    void appliquerEtat(const Etat& etat);
    const Etat& etat() const { return etat_; }
    // Whether the develop view shows its filmstrip; checks the toggle.
    void setBandeVisible(bool visible);
    bool bandeVisible() const { return bandeVisible_; }

    // The bar's style sheet for the current appearance.
    static QString feuilleDeStyle();

signals:
    // The filmstrip toggle was clicked (the develop view toggles its strip
    // and answers with setBandeVisible).
    void basculeBandeDemandee();
    // 0 fit, 1 100 %.
    void zoomDemande(int mode);
    void avantApresDemande();

private:
    QToolButton* fabriquer(int fonction);
    void separateur();

    std::array<QToolButton*, kNombreBoutons> boutons_{};
    std::array<QToolButton*, 3> vues_{};
    QToolButton* bascule_ = nullptr;
    QToolButton* cent_ = nullptr;
    QToolButton* avantApres_ = nullptr;
    Etat etat_;
    bool bandeVisible_ = true;
};

}  // namespace vantorel
