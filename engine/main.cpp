// vorlo-core: the local engine. Subcommands: serve, mcp, doctor, upkeep.
#include <charconv>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/data_dir.h"
#include "core/log.h"
#include "doctor/doctor.h"
#include "mcp/mcp_server.h"
#include "serve/schema_modules.h"
#include "serve/serve.h"
#include "upkeep/upkeep_command.h"

namespace {

constexpr const char* kUsage =
    "usage : vorlo-core serve [--port P] [--parent-pid PID] | vorlo-core mcp | vorlo-core doctor"
    " | vorlo-core upkeep --dry-run | --now [--as-of AAAA-MM-JJ]";

// Succeeds only when from_chars consumes the whole text as one integer within [min, max]. "80x"
// fails because p stops before end, and "-1" parses but fails the range check for a port.
bool parse_number(const char* text, long long min, long long max, long long& out) {
  auto end = text + std::strlen(text);
  auto [p, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && p == end && out >= min && out <= max;
}

int serve(int argc, char** argv) {
  vorlo::serve::ServeOptions options;
  options.data_dir = vorlo::base::data_dir();
  // The options start at index 2, after the subcommand. A flag that matches consumes its value
  // through the extra ++i.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    long long v = 0;
    // A port of 0 passes the range check. Values above 65535 fall through to the usage error.
    if (arg == "--port" && i + 1 < argc && parse_number(argv[i + 1], 0, 65535, v)) {
      options.port = static_cast<int>(v);
      ++i;
    } else if (arg == "--parent-pid" && i + 1 < argc &&
               parse_number(argv[i + 1], 1, 1LL << 30, v)) {
      options.parent_pid = static_cast<pid_t>(v);
      ++i;
    } else {
      // An unknown flag, a flag with no value, or a value out of range stops here with exit status
      // 2, before the server runs.
      vorlo::core::log_line("argument inconnu ou invalide : " + arg);
      vorlo::core::log_line(kUsage);
      return 2;
    }
  }
  return vorlo::serve::run_serve(options);
}

}  // namespace

int main(int argc, char** argv) {
  // With no subcommand, cmd is empty, matches nothing and ends in the usage line with status 2.
  std::string cmd = argc > 1 ? argv[1] : "";
  // `serve` is sent off before the schema list is fetched; it gets its own arguments and options.
  if (cmd == "serve") return serve(argc, argv);
  // The three commands hand the store the same list of modules with tables.
  const auto& schema = vorlo::serve::schema_modules();
  if (cmd == "mcp") return vorlo::mcp::run_mcp_server(vorlo::base::data_dir(), schema);
  if (cmd == "doctor") return vorlo::doctor::run_doctor(vorlo::base::data_dir(), schema, std::cout);
  if (cmd == "upkeep")
    return vorlo::upkeep::run_upkeep_command(vorlo::base::data_dir(), schema,
                                             std::vector<std::string>(argv + 2, argv + argc),
                                             std::cout);
  vorlo::core::log_line(kUsage);
  return 2;
}
