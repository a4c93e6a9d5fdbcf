#include "main/MainFrm.h"

TMainForm::TMainForm() = default;
TMainForm::~TMainForm() = default;

void TMainForm::CreateComponents()
{
    SetClientSize(319, 551);
}
