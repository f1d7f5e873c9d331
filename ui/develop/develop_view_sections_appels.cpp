// Operations the edit page's sections are wired to whose work belongs to the
// lens, camera-profile, flat-field and harmonisation tools of the view.
// Until a tool is there its operation changes nothing; the information
// labels show what the settings already say.

#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"

#include <QFileInfo>
#include <QLabel>

namespace vantorel {

void DevelopView::assurerVisagesPourRelief() {}
void DevelopView::majEtatRelief() {}



}  // namespace vantorel
