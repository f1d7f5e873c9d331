#include "import/lightroom/cloud_orientation.h"

#include <QCoreApplication>

#include <utility>

namespace vantorel::lrcat {

namespace {

struct Orientation {
    int tours = 0;  // quarter turns clockwise
    bool miroir = false;  // horizontal mirror, after the turns
};

Orientation depuisExif(int o) {
    static constexpr Orientation table[8] = {{0, false}, {0, true}, {2, false}, {2, true},
                                             {1, true},  {1, false}, {3, true}, {3, false}};
    return table[o - 1];
}

int modulo4(int v) { return ((v % 4) + 4) % 4; }

void quartDeTour(engine::GeometrySettings& g) {
    const double l = g.cropLeft, t = g.cropTop, r = g.cropRight, b = g.cropBottom;
    g.cropLeft = 1 - b;
    g.cropTop = l;
    g.cropRight = 1 - t;
    g.cropBottom = r;
    for (auto& s : g.guides) s = {1 - s.y1, s.x1, 1 - s.y2, s.x2};
    g.perspVert = std::exchange(g.perspHorz, -g.perspVert);
    g.decalageX = std::exchange(g.decalageY, -g.decalageX);
    g.aspect = -g.aspect;
    const auto h = g.uprightH;
    g.uprightH = {h[4], -h[3], -h[5], -h[1], h[0], h[2], -h[7], h[6], h[8]};
}

void miroirHorizontal(engine::GeometrySettings& g) {
    g.flipH = !g.flipH;
    const double l = g.cropLeft;
    g.cropLeft = 1 - g.cropRight;
    g.cropRight = 1 - l;
    g.angleDeg = -g.angleDeg;
    g.perspHorz = -g.perspHorz;
    g.rotation = -g.rotation;
    g.decalageX = -g.decalageX;
    for (int i : {1, 2, 3, 6}) g.uprightH[i] = -g.uprightH[i];
    for (auto& s : g.guides) {
        s.x1 = 1 - s.x1;
        s.x2 = 1 - s.x2;
    }
}

std::string texteOrientation(const char* s) { return QCoreApplication::translate("LightroomCloud", s).toStdString(); }

std::string note(Orientation t) {
    static const char* const sansMiroir[4] = {
        nullptr,
        QT_TRANSLATE_NOOP("LightroomCloud", "Orientation Lightroom reprise\u00a0: un quart de tour à droite"),
        QT_TRANSLATE_NOOP("LightroomCloud", "Orientation Lightroom reprise\u00a0: un demi-tour"),
        QT_TRANSLATE_NOOP("LightroomCloud", "Orientation Lightroom reprise\u00a0: un quart de tour à gauche")};
    static const char* const avecMiroir[4] = {
        QT_TRANSLATE_NOOP("LightroomCloud", "Orientation Lightroom reprise\u00a0: un miroir horizontal"),
        QT_TRANSLATE_NOOP("LightroomCloud",
                          "Orientation Lightroom reprise\u00a0: un quart de tour à droite puis un miroir horizontal"),
        QT_TRANSLATE_NOOP("LightroomCloud", "Orientation Lightroom reprise\u00a0: un miroir vertical"),
        QT_TRANSLATE_NOOP("LightroomCloud",
                          "Orientation Lightroom reprise\u00a0: un quart de tour à gauche puis un miroir horizontal")};
    const char* s = t.miroir ? avecMiroir[t.tours] : sansMiroir[t.tours];
    return s ? texteOrientation(s) : std::string();
}

}  // namespace

CloudOrientationNote transferCloudOrientation(engine::GeometrySettings& g, int userOrientation,
                                              int fileOrientation) {
    CloudOrientationNote resultat;
    if (userOrientation < 1 || userOrientation > 8) return resultat;
    if (fileOrientation < 1 || fileOrientation > 8) {
        resultat.ignored = texteOrientation(QT_TRANSLATE_NOOP(
            "LightroomCloud", "Orientation Lightroom non reprise\u00a0: orientation du fichier inconnue"));
        return resultat;
    }
    const Orientation l = depuisExif(userOrientation);
    const Orientation f = depuisExif(fileOrientation);
    // L after the inverse of F.
    const Orientation t = f.miroir ? Orientation{modulo4(f.tours - l.tours), !l.miroir}
                                   : Orientation{modulo4(l.tours - f.tours), l.miroir};
    if (t.tours > 0) {
        g.quarterTurns = g.flipH == g.flipV ? modulo4(g.quarterTurns + t.tours) : modulo4(g.quarterTurns - t.tours);
        for (int i = 0; i < t.tours; ++i) quartDeTour(g);
    }
    if (t.miroir) {
        if (t.tours == 0 && g.quarterTurns >= 4) g.quarterTurns %= 4;
        miroirHorizontal(g);
    }
    resultat.faithful = note(t);
    return resultat;
}

}  // namespace vantorel::lrcat
