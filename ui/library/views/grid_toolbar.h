#pragma once
// The pill-shaped bar that floats over the bottom of the library grid: the
// four library views, the selection count, a sort palette with star rating,
// pick, reject and unflag buttons and an export button, and the thumbnail
// size slider. It only emits requests; its owner pushes the state back. Once
// floated over a scroll area it keeps itself centred 16 pixels above the
// bottom of its host, enlarges the grid's scroll range so that the last row
// clears it, and shows a blurred copy of what lies behind it (studio themes)
// with a soft shadow cast by a sibling widget. Interface thread only.

#include <QAbstractButton>
#include <QImage>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/library/views/barres.h"

class QAbstractScrollArea;
class QFrame;
class QHBoxLayout;
class QLabel;
class QSlider;

namespace vantorel {

class GridToolbar : public QWidget {
    Q_OBJECT

public:
    enum class Vue { Aucune = -1, GrillePhoto = 0, GrilleCarree = 1, Comparer = 2, Detail = 3 };
    Q_ENUM(Vue)

    class VueButton : public QAbstractButton {
    public:
        VueButton(barres::Fonction fonction, QWidget* parent);
        barres::Fonction fonction() const { return fonction_; }

    protected:
        void paintEvent(QPaintEvent*) override;

    private:
        barres::Fonction fonction_;
    };

    class StarButton : public QAbstractButton {
    public:
        StarButton(int n, QWidget* parent);
        int n() const { return n_; }
        bool filled = false;

    protected:
        void paintEvent(QPaintEvent*) override;

    private:
        int n_;
    };

    class FlagButton : public QAbstractButton {
    public:
        enum Genre { Retenir = 0, Rejeter = 1, Enlever = 2 };
        FlagButton(Genre genre, QWidget* parent);
        Genre genre() const { return genre_; }

    protected:
        void paintEvent(QPaintEvent*) override;

    private:
        Genre genre_;
    };

    // The soft shadow under the floating bar: a sibling of the bar in its
    // host, transparent for the mouse.
    class Ombre : public QWidget {
    public:
        explicit Ombre(QWidget* parent);
        // Size of the bar whose shadow is drawn; the widget is 56 x 56 larger.
        QSize taille{-1, -1};
        const QImage& cache() const { return cache_; }

    protected:
        void paintEvent(QPaintEvent*) override;

    private:
        QImage cache_;
        QSize tailleCache_;
        QRgb couleurCache_ = 0;
    };

    explicit GridToolbar(QWidget* parent = nullptr);
    ~GridToolbar() override;

    // The view's label; empty for Aucune.
    static QString libelleVue(Vue vue);
    void setVueActive(Vue vue);
    Vue vueActive() const { return vueActive_; }
    // Shows the shortcut in the view button's tooltip.
    void setRaccourciVue(Vue vue, const QKeySequence& sequence);
    void setNombreSelection(int n);
    void setSelectionState(int note, int drapeau);
    // Clamped to 120..380; emits nothing.
    void setThumbSize(int px);
    int thumbSize() const;
    // Puts the widget into the main row just before its last item.
    void logerInfos(QWidget* widget);
    void onStarClicked(int n);
    void onFlagClicked(int f);
    void updateStars();
    void updateFlags();
    void majVues();

    // Floats the bar over `zone` inside `hote` (the zone's parent when null);
    // `hauteurContenu` gives the height of the zone's content. The first call wins.
    void flotterSur(QAbstractScrollArea* zone, std::function<int()> hauteurContenu, QWidget* hote = nullptr);
    void repositionner();
    void ajusterDefilement();
    // Viewport bottom minus the bar's top in the host, at least 0; 0 unless floating.
    int reserveBasse() const;
    // Scroll maximum that lets the last row clear the bar.
    int maximumVoulu() const;
    int largeurContenu() const;
    bool flottant() const { return flottant_; }

    // Every paint of `widget` marks the blurred background for rebuilding.
    void observerFond(QWidget* widget);
    // The blurred background behind the bar, null when there is no source.
    QImage fondFloute();
    bool fondAFaire() const { return fondAFaire_; }
    Ombre* ombre() const { return ombre_; }

    int note() const { return note_; }
    int drapeau() const { return drapeau_; }
    QFrame* paletteTri() const { return paletteTri_; }
    VueButton* boutonVue(Vue vue) const;
    StarButton* etoile(int n) const { return n >= 1 && n <= 5 ? etoiles_[n - 1] : nullptr; }
    FlagButton* boutonDrapeau(FlagButton::Genre g) const { return drapeaux_[g]; }
    QSlider* curseurTaille() const { return curseur_; }

    QSize sizeHint() const override;

signals:
    void retoucheDemandee();
    void exportDemande();
    void ratingRequested(int rating);
    void flagRequested(int flag);
    void thumbSizeChanged(int px);
    void vueDemandee(vantorel::GridToolbar::Vue vue);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ouvrirPalette();

    QImage fond_;
    bool fondAFaire_ = true;
    bool captureEnCours_ = false;
    StarButton* etoiles_[5] = {};
    FlagButton* drapeaux_[3] = {};
    VueButton* boutonsVue_[4] = {};
    Vue vueActive_ = Vue::GrillePhoto;
    QSlider* curseur_ = nullptr;
    QHBoxLayout* rangee_ = nullptr;
    QLabel* selection_ = nullptr;
    QFrame* paletteTri_ = nullptr;
    int note_ = 0;
    int drapeau_ = 0;
    bool flottant_ = false;
    bool ajustementEnAttente_ = false;
    QPointer<QAbstractScrollArea> zone_;
    std::function<int()> hauteurContenu_;
    QPointer<Ombre> ombre_;
};

}  // namespace vantorel
