#include "main/MainFrm.h"

void TMainForm::FormShow()
{
}

void TMainForm::CheckVersion()
{
}
