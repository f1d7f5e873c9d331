// The assisted culling class, given its moc here.
#include "ui/shell/service_tri.h"

#include "moc_service_tri.cpp"
