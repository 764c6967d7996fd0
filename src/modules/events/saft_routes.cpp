#include "modules/events/events_module.h"

namespace rovalt::events {
namespace {

class SaftPart : public EventPart {
 public:
  explicit SaftPart(const EventEnv& env) : env_(env) {}
  void EnsureTables() override {}
  void RegisterRoutes(http::Router&) override {}

 private:
  EventEnv env_;
};

}  // namespace

std::unique_ptr<EventPart> MakeSaftPart(const EventEnv& env) { return std::make_unique<SaftPart>(env); }

}  // namespace rovalt::events
