#pragma once
// `fernwhisk-server admin ...`: the operator's commands, run against the
// same database as the server (the --db and --data options, or their
// environment variables).
//
//   fernwhisk-server admin mail send --to=USER_ID|all --title=TEXT [--from=TEXT]
//       [--body=TEXT] [--expires=SECONDS] [--attachments=JSON]
//   fernwhisk-server admin crashes [--days=N]     (the crash reports by fault)
//   fernwhisk-server admin outbox                 (the mails the server wrote)
//   fernwhisk-server admin tickets [--all] | reply ID --text=TEXT | close ID

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace fw::server {

// Runs one admin command; its result goes to `out`, faults to `err`.
// Returns the exit status (0 done, 2 bad command line, 1 failed).
int run_admin(const std::vector<std::string>& args, const std::function<std::string(std::string_view)>& env,
              std::ostream& out, std::ostream& err);

}  // namespace fw::server
