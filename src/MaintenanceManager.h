// The service procedures on sensors that the front end runs through the process's device manager. It works
// through one process-wide manager, bound by Initialize when the front end creates it.
#pragma once

namespace Corvane {

class IComManager;

class MaintenanceManager {
public:
    // Binds the process-wide maintenance service to `manager` (null unbinds it). The caller keeps the manager
    // alive while it is bound.
    static void Initialize(IComManager *manager);
    // The bound manager; null before Initialize.
    static IComManager *manager();
};

} // namespace Corvane
