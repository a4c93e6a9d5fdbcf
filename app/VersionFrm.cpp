#include "app/VersionFrm.h"

TVersionForm *VersionForm = nullptr;
