#include "services/services_boot.h"

#include "platform/automation/state_dump.h"
#include "services/launch_manager.h"
#include "services/services_manager.h"

namespace qv {

void BootServices(Engine& /*engine*/) {
  ServicesManager::InstallServerUpdateSender();
  AddDumpSection("launch", [] { return LaunchManager::Report().ToJson(); });
  AddDumpSection("services", [] { return ServicesManager::Dump(); });
}

}  // namespace qv
