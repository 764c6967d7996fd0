/*
 * Builds the five report parts from one shared environment, then runs table setup and route
 * mounting over them in the order they were added.
 */
#include "modules/events/events_module.h"

#include "pkg/logger/logger.h"

namespace rovalt::events {

EventsModule::EventsModule(EventEnv env) : env_(std::move(env)) {
  // The parts take env_, because env has already been moved from here.
  parts_.push_back(MakeInsidentalPart(env_));
  parts_.push_back(MakeSaftPart(env_));
  parts_.push_back(MakePkapPart(env_));
  parts_.push_back(MakeLsfPart(env_));
  parts_.push_back(MakeNarrativePart(env_));
}

void EventsModule::Start() {
  for (const auto& part : parts_) {
    // The try sits inside the loop, so a part that throws does not keep the later ones from
    // creating their tables.
    try {
      part->EnsureTables();
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [EVENTS] Gagal menyiapkan tabel laporan: {}", e.what());
    }
  }
}

void EventsModule::RegisterRoutes(http::Router& api) {
  for (const auto& part : parts_) part->RegisterRoutes(api);
}

}  // namespace rovalt::events
