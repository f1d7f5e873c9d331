// The automatic editing's worker and page classes, given their moc here.
#include "ui/shell/service_auto_edition.h"

#include "moc_service_auto_edition.cpp"
