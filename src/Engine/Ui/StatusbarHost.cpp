/*
 * Keeps one unowned pointer to the current host; setting replaces it.
 */
#include "Ui/StatusbarHost.h"

namespace
{
StatusbarHost* registeredHost = nullptr;
}

StatusbarHost* StatusbarHost::instance()
{
    return registeredHost;
}

void StatusbarHost::setInstance(StatusbarHost* host)
{
    registeredHost = host;
}
