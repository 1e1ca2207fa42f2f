#include "helper/app/startup.h"

#include "helper/app/backend_table.h"

#include "helper/app/execute.h"
#include "helper/app/wiring.h"
#include "helper/apps/workspace_observer.h"
#include "helper/platform/autorelease.h"
#include "helper/protocol/arguments.h"
#include "helper/protocol/constants.h"
#include "helper/protocol/hello.h"
#include "helper/protocol/line_writer.h"
#include "helper/protocol/parser.h"
#include "helper/protocol/stdin_reader.h"
#include "helper/text/replace_invalid_utf8.h"

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tovrin {

void logDiagnostic(std::string_view message) {
  std::string text = "tovrin-helper: ";
  text += message;
  text += '\n';
  (void)!::write(2, text.data(), text.size());
}

void watchParent(platform::ProcessExitWatch& watch) {
  pid_t parent = ::getppid();
  if (parent < 2) return;  // already orphaned: only the other exit paths end the helper
  // The orderly exit runs on the main queue; should the main thread be stuck (a host
  // that stopped reading, a desktop that stopped answering), the watch's own thread
  // ends the process after the same grace period as the end of input.
  watch.watch(
      parent, [] { std::exit(0); },
      [] {
        ::sleep(parentGoneExitGraceSeconds);
        ::_exit(0);
      });
  // The parent may have gone before the watch was armed.
  if (::getppid() != parent) std::exit(0);
}

namespace {

void handleLine(std::string_view line, Instances& instances) {
  platform::AutoreleaseScope scope;
  ParsedLine parsed = parseCommand(line);
  if (auto* invalid = std::get_if<InvalidLine>(&parsed)) {
    sendError(instances.output, invalid->id, invalid->message);
    return;
  }
  execute(std::get<Command>(parsed), instances);
}

}  // namespace

int runHelper(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);

  const ParsedArguments launchOptions =
      parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (launchOptions.printHelp) {
    std::fputs(usageText().c_str(), stdout);
    std::exit(0);
  }
  if (launchOptions.printVersion) {
    std::printf("tovrin-helper protocol %lld\n", static_cast<long long>(protocolVersion));
    std::exit(0);
  }
  for (const std::string& diagnostic : launchOptions.diagnostics) logDiagnostic(diagnostic);

  // Written once, here, before any other thread exists; only read afterwards.
  const auto* settings = new HelperSettings(launchOptions.settings);
  auto* output = new LineWriter(1);
  output->send(helloLine());

  const char* requested = std::getenv("TOVRIN_BACKEND");
  std::string backendDiagnostic;
  auto* backend = new platform::Backend(makeBackend(
      settings->resyncInterval, replaceInvalidUTF8(requested ? requested : ""), backendDiagnostic));
  if (!backendDiagnostic.empty()) logDiagnostic(backendDiagnostic);
  Instances& instances = wireInstances(*settings, *output, *backend);

  observeWorkspace(instances.workspace,
                   {instances.output, instances.clock, instances.apps, instances.frontmost,
                    [&fullscreen = instances.fullscreen] { fullscreen.checkSoon(); }});

  instances.displayCache.observeReconfiguration();

  {
    platform::AutoreleaseScope scope;
    instances.fullscreen.check(nullptr, true);  // also sends the first screenCapture line
  }
  instances.fullscreen.updateIdleTimer(0);  // the poller is stopped

  watchParent(*backend->parentWatch);

  platform::Queue& main = backend->dispatch->main();
  startStdinReader(0, main,
                   {
                       .line = [&instances](std::string_view line) { handleLine(line, instances); },
                       .overlong =
                           [&instances] {
                             sendError(instances.output, std::nullopt,
                                       "command longer than " + std::to_string(maxCommandBytes) +
                                           " bytes; discarded");
                           },
                       .endOfInput = [] { std::exit(0); },
                       // The replies to one read's lines leave in one write.
                       .aroundLines =
                           [output](const std::function<void()>& handleLines) {
                             LineWriter::Hold hold(*output);
                             handleLines();
                           },
                   });

  backend->dispatch->runMain();
  return 0;
}

}  // namespace tovrin
