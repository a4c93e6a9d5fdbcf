/*
 * A file-level count of live instances makes Active true while any exists; DoProcess handles
 * pending events.
 */
#include "platform/AntiFreeze.h"

#include <QCoreApplication>

namespace {
int g_instances = 0;
}

TAntiFreeze::TAntiFreeze() { ++g_instances; }
TAntiFreeze::~TAntiFreeze() { --g_instances; }

void TAntiFreeze::DoProcess()
{
    QCoreApplication::processEvents();
}

bool TAntiFreeze::Active()
{
    return g_instances > 0;
}
