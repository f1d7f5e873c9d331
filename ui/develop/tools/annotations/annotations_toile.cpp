// The annotations on the canvas: a left press starts a stroke (or erases),
// a drag extends it, the release ends it.

#include "ui/develop/tools/annotations/outil_annotations.h"

namespace vantorel {

bool OutilAnnotations::appuyerToile(const GesteToile& g) {
    return g.bouton == Qt::LeftButton && liens_.cible && appuyer(g.position, liens_.cible());
}

bool OutilAnnotations::deplacerToile(const GesteToile& g) {
    return enTrace_ && liens_.cible && deplacer(g.position, liens_.cible());
}

bool OutilAnnotations::relacherToile(const GesteToile& g) { return g.bouton == Qt::LeftButton && relacher(); }

}  // namespace vantorel
