/*
 * Works out the turn and mirror that lead from the file's orientation to the one chosen in
 * Lightroom, and applies them to the geometry settings. Both EXIF values become quarter turns plus
 * an optional mirror, are combined into one transform, and that transform drives the settings and
 * the note alike.
 */
#include "import/lightroom/cloud_orientation.h"

#include <QCoreApplication>

#include "engine/model/geometry_turn.h"
#include "import/lightroom/develop_translation.h"


namespace vantorel::lrcat {

namespace {

struct Orientation {
    int tours = 0;  // quarter turns clockwise
    bool miroir = false;  // horizontal mirror, after the turns
};

// o must be 1 to 8. For example 6 is one turn clockwise without mirror.
Orientation depuisExif(int o) {
    static constexpr Orientation table[8] = {{0, false}, {0, true}, {2, false}, {2, true},
                                             {1, true},  {1, false}, {3, true}, {3, false}};
    return table[o - 1];
}

// The C++ remainder keeps the sign, so -1 must be brought to 3 to index the note tables.
int modulo4(int v) { return ((v % 4) + 4) % 4; }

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
    // No turn and no mirror gives null, hence an empty note. Two turns and a horizontal mirror
    // equal a vertical one.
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
    // User 6 on file 3 gives 1 - 2, so three turns. A mirrored file swaps the subtraction and
    // flips the mirror, because a mirror reverses the sense of turns: user 1 on file 5 gives one
    // turn and a mirror.
    const Orientation l = depuisExif(userOrientation);
    const Orientation f = depuisExif(fileOrientation);
    // L after the inverse of F.
    const Orientation t = f.miroir ? Orientation{modulo4(f.tours - l.tours), !l.miroir}
                                   : Orientation{modulo4(l.tours - f.tours), l.miroir};
    if (t.tours > 0) tournerGeometrieQuartDeTour(&g, t.tours);
    if (t.miroir) {
        // With no turn to apply, the stored count reaches the mirror step directly, so 5 is first
        // reduced to 1.
        if (t.tours == 0 && g.quarterTurns >= 4) g.quarterTurns %= 4;
        miroirGeometrieLightroom(g);
    }
    resultat.faithful = note(t);
    return resultat;
}

}  // namespace vantorel::lrcat
