/*
 * Keeps one unowned pointer, null at first, that set() overwrites unconditionally.
 */
#include "Shell/ActionsHost.h"

namespace {
ActionsHost* registeredActionsHost = nullptr;
}

ActionsHost* ActionsHost::get()
{
    return registeredActionsHost;
}

void ActionsHost::set(ActionsHost* host)
{
    registeredActionsHost = host;
}
