#include "modules/events/events_module.h"

namespace rovalt::events {
namespace {

class InsidentalPart : public EventPart {
 public:
  explicit InsidentalPart(const EventEnv& env) : env_(env) {}
  void EnsureTables() override {}
  void RegisterRoutes(http::Router&) override {}

 private:
  EventEnv env_;
};

}  // namespace

std::unique_ptr<EventPart> MakeInsidentalPart(const EventEnv& env) { return std::make_unique<InsidentalPart>(env); }

}  // namespace rovalt::events
