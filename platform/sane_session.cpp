#include "platform/sane_session.h"

#include "platform/backend_threads.h"

#include <sane/sane.h>

namespace {
int g_users = 0;
bool g_initialised = false;
}  // namespace

std::mutex& SaneMutex()
{
    static std::mutex mutex;
    return mutex;
}

SaneSession::SaneSession()
{
    std::lock_guard lock(SaneMutex());
    if (g_users++ == 0 && !g_initialised) {
        BackendThreads::LoadUnwinder();
        SANE_Int version = 0;
        g_initialised = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ok_ = g_initialised;
}

SaneSession::~SaneSession()
{
    std::lock_guard lock(SaneMutex());
    // sane_exit unloads the backends, which no thread of theirs may outlive: while one still
    // runs, the session stays open for the next holder, and the process exit ends it.
    if (--g_users == 0 && g_initialised && !BackendThreads::AnyAlive()) {
        sane_exit();
        g_initialised = false;
    }
}

QStringList SaneLocalDevices()
{
    QStringList names;
    std::lock_guard lock(SaneMutex());
    if (!g_initialised) return names;
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return names;
    // The list ends with a null pointer and belongs to SANE, so the names are copied.
    for (int i = 0; list[i]; ++i)
        if (list[i]->name) names << QString::fromUtf8(list[i]->name);
    return names;
}
