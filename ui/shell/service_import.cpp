// The import worker class, given its moc here.
#include "ui/shell/service_import.h"
