#pragma once
// The event reports as the composition root builds them: one part per report (insidental, SAFT,
// PKAP/EKAP, LSF) and the narrative suggestions, all on the pool set, the settings lookup and the
// configured core name; their tables before the window opens and again after a reconnect.

#include <memory>
#include <vector>

#include "http/router.h"
#include "modules/events/event_common.h"

namespace rovalt::events {

class EventsModule {
 public:
  // `env.pool` outlives the module.
  explicit EventsModule(EventEnv env);

  // Every part's tables; a failure is logged and the part's own calls report it later.
  void Start();
  // The reconnect listener's step: the new database may lack the tables.
  void OnReconnect() { Start(); }
  // Mounts /v1/insidental, /v1/saft, /v1/pkap, /v1/lsf, /v1/smart-narrative and
  // /smart-narrative inside the /api group.
  void RegisterRoutes(http::Router& api);

  const EventEnv& env() const { return env_; }

 private:
  EventEnv env_;
  std::vector<std::unique_ptr<EventPart>> parts_;
};

// The parts, each built in its own file.
std::unique_ptr<EventPart> MakeInsidentalPart(const EventEnv& env);
std::unique_ptr<EventPart> MakeSaftPart(const EventEnv& env);
std::unique_ptr<EventPart> MakePkapPart(const EventEnv& env);
std::unique_ptr<EventPart> MakeLsfPart(const EventEnv& env);
std::unique_ptr<EventPart> MakeNarrativePart(const EventEnv& env);

}  // namespace rovalt::events
