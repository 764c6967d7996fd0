#include "modules/events/events_module.h"

namespace rovalt::events {
namespace {

class NarrativePart : public EventPart {
 public:
  explicit NarrativePart(const EventEnv& env) : env_(env) {}
  void EnsureTables() override {}
  void RegisterRoutes(http::Router&) override {}

 private:
  EventEnv env_;
};

}  // namespace

std::unique_ptr<EventPart> MakeNarrativePart(const EventEnv& env) { return std::make_unique<NarrativePart>(env); }

}  // namespace rovalt::events
