// What the tests ask the printer and what it answers: a stored file's name,
// and the status replies as the printer sends them, compact and with more
// members than vandrel reads (the benchmark's server sends them too).
#ifndef VANDREL_TESTS_PRINTER_FIXTURES_H_
#define VANDREL_TESTS_PRINTER_FIXTURES_H_

#include <string>
#include <string_view>
#include <vector>

namespace vandrel::testing {

// A stored file's UUID, and the path under which the printer has it.
inline constexpr const char* kFileId = "5d0c2a4e-8f13-4b7a-9c62-0e1f4d7a8b35";
inline constexpr const char* kPath =
    "/api/v1/files/usb/5d0c2a4e-8f13-4b7a-9c62-0e1f4d7a8b35.bgcode";

// The header lines of a print request as the printer receives them: the
// client's "host" and "accept", then the two of the request.
inline std::vector<std::string> print_headers(const std::string& host,
                                              const std::string& api_key) {
  return {"host: " + host, "accept: */*", "x-api-key: " + api_key,
          "content-type: application/octet-stream"};
}

// GET /api/printer while printing: bed 60, nozzle 215.5, state "Printing".
inline constexpr std::string_view kPrintingStatus =
    R"({"telemetry":{"temp-bed":60.0,"temp-nozzle":215.5,"print-speed":100,)"
    R"("z-height":1.8,"material":"PLA"},"temperature":{"tool0":{"actual":215.5,)"
    R"("target":215.0,"display":0.0,"offset":0},"bed":{"actual":60.0,"target":60.0,)"
    R"("offset":0}},"state":{"text":"Printing","flags":{"operational":true,)"
    R"("paused":false,"printing":true,"cancelling":false,"pausing":false,)"
    R"("sdReady":false,"error":false,"closedOrError":false,"ready":true,"busy":true}}})";

// GET /api/printer of an idle printer at room temperature, as the simulator
// answers when it has just started.
inline constexpr std::string_view kIdleStatus =
    R"({"telemetry":{"temp-bed":24.0,"temp-nozzle":24.0,"print-speed":100,)"
    R"("z-height":0.0,"material":"PLA"},"temperature":{"tool0":{"actual":24.0,)"
    R"("target":0.0,"display":0.0,"offset":0},"bed":{"actual":24.0,)"
    R"("target":0.0,"offset":0}},"state":{"text":"Operational","flags":{)"
    R"("operational":true,"paused":false,"printing":false,"cancelling":false,)"
    R"("pausing":false,"sdReady":false,"error":false,"closedOrError":false,)"
    R"("ready":true,"busy":false}}})";

// GET /api/v1/storage of a printer with its USB stick alone, as the
// simulator answers.
inline constexpr std::string_view kUsbStorage =
    R"({"storage_list":[{"path":"/usb/","name":"usb","type":"USB",)"
    R"("read_only":false,"available":true}]})";

}  // namespace vandrel::testing

#endif  // VANDREL_TESTS_PRINTER_FIXTURES_H_
