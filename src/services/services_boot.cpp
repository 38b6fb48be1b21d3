/*
 * Wires up the services layer in one pass: the update sender first, then life cycle, ads, shop,
 * popups, launch scene and dump sections, with the online services last.
 */
#include "services/services_boot.h"

#include "platform/automation/state_dump.h"
#include "services/ads/ads_boot.h"
#include "services/app_life_cycle.h"
#include "services/shop/shop_boot.h"
#include "services/launch_manager.h"
#include "services/launch_scene.h"
#include "services/online_boot.h"
#include "services/revoke_popup.h"
#include "services/services_manager.h"

namespace qv {

void BootServices(Engine& /*engine*/) {
  // Needs no manager object yet: until one is initialized, the sender only stores each update.
  ServicesManager::InstallServerUpdateSender();
  AppLifeCycle::Install();
  InstallAds();
  InstallShop();
  RevokePopup::RegisterTemplate();
  InstallLaunchPopups();
  RegisterLaunchScene();
  AddServicesDumpSections();
  BootOnlineServices();
}

void AddServicesDumpSections() {
  AddDumpSection("launch", [] { return LaunchManager::Report().ToJson(); });
  AddDumpSection("services", [] { return ServicesManager::Dump(); });
  AddAdsDumpSection();
  AddShopDumpSection();
}

}  // namespace qv
