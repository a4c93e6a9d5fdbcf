#include "saved/DataFrm.h"

TDataForm *DataForm = nullptr;
