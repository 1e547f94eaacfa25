// Heater: T(t) = goal + (T0 - goal) * exp(-t / tau), restarted from the
// current temperature whenever the target changes.
#include "heater.h"

#include <algorithm>
#include <cmath>

namespace vandrel::sim {

Heater::Heater(double ambient, std::chrono::duration<double> time_constant,
               Clock::time_point now)
    : ambient_(ambient),
      time_constant_(time_constant),
      start_temperature_(ambient),
      start_(now) {}

void Heater::set_target(double target, Clock::time_point now) {
  start_temperature_ = actual(now);
  start_ = std::max(start_, now);
  target_ = target;
}

double Heater::actual(Clock::time_point now) const {
  // A heater that is off cools to the room, never below it.
  const double goal = std::max(target_, ambient_);
  const std::chrono::duration<double> elapsed = std::max(now, start_) - start_;
  return goal + (start_temperature_ - goal) *
                    std::exp(-elapsed.count() / time_constant_.count());
}

}  // namespace vandrel::sim
