#pragma once
// The tool icon set of the editing screens and the library's view buttons:
// 68 icons, each painted into any rectangle in any colour. In the studio
// themes an icon shows the system symbol that stands for it when one exists;
// otherwise, and always in the classic theme, it is drawn as thin vector
// strokes scaled to the rectangle. Interface thread only.

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>

class QPainter;

namespace vantorel {

class ToolRail {
public:
    enum Icon : std::int32_t {
        Edit, Crop, Heal, Masks, History, Presets, Annotate, LinearGradient, RadialGradient, Brush,
        LuminanceRange, ColourRange, Eyedropper, RotateLeft, RotateRight, FlipHorizontal, FlipVertical, Pointer,
        Hand, Rotate, NewMask, Eraser, Invert, SmartSelect, BrushAdd, Faces, Selection, Layout, Grid, BeforeAfter,
        Loupe, HealSpot, Copy, Grain, Area, Export, Sun, Moon, Auto, Denoise, Upscale, People, Film, LensBlur,
        Print, Search, Cull, Portrait, Horizon, Haze, Subject, Background, Landscape, Texture, Deblur, Relight,
        Dust, Layers, BackToGrid, Sort, Lock, Level, Sky, Import, Add, Reset, Scribble, Back,
    };
    static constexpr int kNombreIcones = 68;

    // Paints the icon in `rect` in `colour`; the painter's state is kept. A
    // value outside the set paints nothing. Render hints are the caller's.
    static void paintToolIcon(QPainter& painter, Icon icon, const QRectF& rect, const QColor& colour);
    // The system symbols that stand for the icon, preferred first; empty
    // outside the set.
    static QStringList symbolesSf(Icon icon);
    // The first of those the symbol set knows, empty when none; asked once per icon.
    static QString symboleSf(Icon icon);
    // Paints a named symbol centred in `rect` (at 0.78 of its smaller side,
    // fitted inside it), through a cache of rendered images.
    static void peindreSymboleSf(QPainter& painter, const QString& nom, const QRectF& rect, const QColor& colour);
    ToolRail() = delete;
};

}  // namespace vantorel
