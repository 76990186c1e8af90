/*
 * Keeps the bound manager in one atomic pointer, set and read without a lock.
 */
#include "MaintenanceManager.h"

#include <atomic>

namespace Corvane {

namespace {

std::atomic<IComManager *> g_manager{nullptr};

} // namespace

void MaintenanceManager::Initialize(IComManager *manager)
{
    g_manager.store(manager);
}

IComManager *MaintenanceManager::manager()
{
    return g_manager.load();
}

} // namespace Corvane
