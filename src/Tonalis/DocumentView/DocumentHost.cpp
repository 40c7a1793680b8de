/*
 * Holds one process-wide DocumentHost pointer, null until set stores another value.
 */
#include "DocumentView/DocumentHost.h"

namespace {
DocumentHost* registeredHost = nullptr;
}

DocumentHost* DocumentHost::get()
{
    return registeredHost;
}

void DocumentHost::set(DocumentHost* host)
{
    registeredHost = host;
}
