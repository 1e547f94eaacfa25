// One heater of the simulated printer (the nozzle or the bed): its temperature
// approaches its target, or the room's temperature when it is off, along a
// first-order curve, as a heated mass does.
#ifndef VANDREL_SIMULATOR_HEATER_H_
#define VANDREL_SIMULATOR_HEATER_H_

#include <chrono>

namespace vandrel::sim {

class Heater {
 public:
  using Clock = std::chrono::steady_clock;

  // A heater that is off and at `ambient` at `now`; `time_constant` is the
  // time in which it covers 63% of the way to its goal.
  Heater(double ambient, std::chrono::duration<double> time_constant,
         Clock::time_point now);

  // Sets the target from `now` on; 0 switches the heater off.
  void set_target(double target, Clock::time_point now);
  double target() const { return target_; }
  // The temperature at `now` (not before the last set_target).
  double actual(Clock::time_point now) const;

 private:
  double ambient_;
  std::chrono::duration<double> time_constant_;
  double target_ = 0;
  double start_temperature_;  // at start_
  Clock::time_point start_;
};

}  // namespace vandrel::sim

#endif  // VANDREL_SIMULATOR_HEATER_H_
