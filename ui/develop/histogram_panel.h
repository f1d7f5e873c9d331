#pragma once
// The histogram at the top of the develop panel: the red, green and blue
// histograms of the displayed image with a luminance curve over them, two
// clipping lamps (blocked blacks left, burnt highlights right) with a mark
// per channel, and the photo's shooting data. Tooltips give exact pixel
// counts; a click on a lamp asks the view to toggle its clipping display.
//
// The images are computed on one worker thread, started with the first image
// and kept while the panel lives, one computation at a time; only the newest
// image's result is shown, sliding from the old curves in 200 ms. The clipping counts read the whole image, the histogram at most
// 512 x 512 pixels of it. Interface thread, except the static functions
// (any thread).

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QPainter;

namespace vantorel {

class HistogramPanel : public QWidget {
    Q_OBJECT

public:
    // Pixels per 8-bit value of each channel, and by luminance
    // round(0.2126 R + 0.7152 G + 0.0722 B).
    struct Histogram {
        std::array<quint32, 256> red{};
        std::array<quint32, 256> green{};
        std::array<quint32, 256> blue{};
        std::array<quint32, 256> luma{};
    };
    // Pixels of the image, and per channel (red, green, blue) those at 0 and
    // at 255.
    struct ClipCounts {
        quint64 total = 0;
        std::array<quint64, 3> shadows{};
        std::array<quint64, 3> highlights{};
    };
    // Clipped sides and channels (see clipState).
    struct ClipState {
        bool anyShadows = false;
        bool anyHighlights = false;
        std::array<bool, 3> shadows{};
        std::array<bool, 3> highlights{};
    };
    // The four curves on one scale, each value in 0..1.
    struct Trace {
        std::array<double, 256> red{};
        std::array<double, 256> green{};
        std::array<double, 256> blue{};
        std::array<double, 256> luma{};
    };

    explicit HistogramPanel(QWidget* parent = nullptr);
    ~HistogramPanel() override;

    // Queues a computation for the image (the newest replaces one waiting);
    // a null image empties the panel. Returns at once.
    void setImage(const QImage& image);
    // A new photo is being opened: its data is forgotten (a result still
    // computing is dropped); the old curves stay until the next slide in.
    void preparerNouvellePhoto();
    void setExif(const QString& text);
    // "ISO 100 · 35 mm · f/2,8 · 1/250 s"; a value <= 0 shows an em dash.
    static QString formatExif(double iso, double focalLength, double aperture, double exposureTime);
    // The state of the view's clipping display (drawn by the lamps).
    void setClippingActive(bool active);

    // Histogram of an image of any format (converted to RGB32); zeros for a
    // null image.
    static Histogram computeHistogram(const QImage& image);
    // Clipping counts of the whole image in one pass (RGB888, RGB32 and
    // ARGB32 read as they are, others converted); zeros for a null image.
    static ClipCounts countClipping(const QImage& image);
    // A side of a channel is clipped when more than `fraction` of the pixels
    // sit at its end (fraction clamped at 0; no pixel: nothing clipped). The
    // histogram form counts its luminance pixels.
    static ClipState clipState(const Histogram& h, double fraction);
    static ClipState clipState(const ClipCounts& c, double fraction);
    // The curves over the largest count of the inner bins (1 to 254) of the
    // four arrays, the end bins capped at 1.
    static Trace traceNormalisee(const Histogram& h);
    // The count lines of one channel (0 red, 1 green, 2 blue) or, for any
    // other number, the heading and the three lines of a side; counts
    // grouped by three with no-break spaces.
    static QString clipToolTip(const ClipCounts& c, bool highlights, int channel);
    // The lamps' click help.
    static QString aideClic(bool clippingActive);

    // The tooltip text at a point (empty: the panel's own tooltip), and the
    // lamp under a point: -1 none, 0 shadows, 1 highlights.
    QString toolTipAt(const QPoint& p) const;
    int lampAt(const QPoint& p) const;
    QRect clickZoneRect(bool highlights) const;
    QRect lampButtonRect(bool highlights) const;
    QRect shadowLampRect() const;
    QRect highlightLampRect() const;
    QRect channelMarkRect(bool highlights, int channel) const;

    // The curves on screen (read by the tests and the captures).
    const Trace& traceAffichee() const { return displayedTrace; }
    bool courbesAffichees() const { return traceShown; }
    const QString& ligneExif() const { return exif; }
    bool ecretageAffiche() const { return clippingActive; }
    // A computation runs / worker threads alive (0 before the first image,
    // then 1 until the panel goes).
    bool calculEnCours() const { return busy; }
    int filsRestants() const;

    // The last adopted histogram (the curve editor draws it), and whether it
    // belongs to the current photo.
    Histogram histogram;
    bool hasData = false;

signals:
    void clippingToggleRequested();
    void histogrammeChange();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Calculateur;
    void startWorker();
    void adopterTrace(const Histogram& h);
    void recevoirResultat(const Histogram& h, const ClipCounts& c, quint64 generationCalcul);
    void peindreGrille(QPainter& p, int W, int f) const;
    void peindreCourbes(QPainter& p, QImage& calque, int W, int f) const;

    Trace displayedTrace;
    Trace fromTrace;
    Trace targetTrace;
    bool traceShown = false;
    QVariantAnimation morph;
    ClipCounts counts;
    quint64 generation = 0;
    std::unique_ptr<Calculateur> calculateur_;
    QImage pendingImage;
    bool busy = false;
    QString exif;
    bool clippingActive = false;
    int hoverLamp = -1;
    // The grid and curves as last painted, and what they were painted for.
    quint64 versionTrace_ = 0;
    QImage calqueCourbes_;
    quint64 cleCalque_ = ~quint64(0);
    int modeCalque_ = -1;
    bool verreCalque_ = false;
    int basCalque_ = -1;
    QColor encreCalque_, bordCalque_;
};

}  // namespace vantorel
