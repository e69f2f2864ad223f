/*
 * Sets up and runs the commands that talk to one programmer. AddSessionOptions and AddRecordOption
 * bind the command line into SessionOptions. RunSequenceCommand hands several ports to
 * RunOnSeveralPorts; otherwise it prepares serials before any port opens, opens a Session, runs
 * one Controller operation on the file, closes, and turns the outcome into an exit status. A
 * Session owns the message loop, the console window, an optional simulator and the Controller. The
 * Controller's port factory wraps either the simulator's pseudo-terminal or a system port in a
 * MeteredPort counting into line_. Close saves the settings unless KeepSettingsFile was called.
 */
#include "cli/session.h"

#include <chrono>
#include <iostream>

#include "cli/load_notes.h"
#include "cli/multi_run.h"
#include "cli/port_error_text.h"
#include "cli/port_run.h"
#include "cli/signal_watcher.h"
#include "cli/terminal.h"
#include "ground/shown_text.h"
#include "port/system_port.h"
#include "record/record_location.h"
#include "settings/settings.h"

namespace kv218::cli {

void AddSessionOptions(CLI::App& command, SessionOptions& options) {
  command.add_option("--port", options.ports,
                     "Serial port: a device path (/dev/ttyUSB0) or \\\\.\\COMn for /dev/ttyS(n-1) "
                     "(default: PORT from the settings file); program, store and verify take it "
                     "again for each further programmer, all served at once");
  command.add_option("--type", options.type,
                     "Target type: 0..3 or \"TK Series\", \"MVRx Series\", \"Cradle Set\", "
                     "\"Eco Mode\" (default: TYPE from the settings file)");
  command
      .add_option_function<std::vector<std::string>>(
          "--simulate",
          [&options](const std::vector<std::string>& counts) {
            // Each --simulate adds one programmer, or N with a number.
            for (const std::string& count : counts) {
              // A --simulate with no number arrives as an empty string and counts one; the check
              // below keeps a given number within 1..kMostPorts, so "--simulate 3 --simulate"
              // makes 4.
              options.simulate += count.empty() ? 1 : std::stoi(count);
            }
          },
          "Talk to simulated KV-218s started in-process on pseudo-terminals: one, or N "
          "(program, store and verify serve them all at once)")
      ->expected(0, 1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(CLI::Range(1, kMostPorts) | CLI::IsMember({""}))
      ->type_name("[N]");
  command
      .add_option("--fault", options.faults,
                  "A fault of the simulated programmers (repeatable; N: only the N-th):\n" +
                      sim::FaultSet::Help())
      ->type_name("[N:]NAME[=VALUE]");
  command
      .add_option("--sim-baud", options.simBaud,
                  "Line rate of the simulated programmer in baud, or max for no pacing")
      ->type_name("N|max");
  command.add_flag("--silence-framing", options.silenceFraming,
                   "End every burst from the programmer only after 50 ms of silence (default: "
                   "a reply ends as soon as the length its head tells has arrived; the "
                   "settings file's FRAMING=SILENCE in [COM PORT SETTING] does the same)");
  // The tick timer's period; only tests shorten it.
  command.add_option("--tick-ms", options.tickMs)->group("")->check(CLI::Range(10, 60000));
}

bool SeveralPorts(const SessionOptions& options) {
  // Two --port options, or --simulate 2, count as several; one --port with --simulate 1 counts as
  // one.
  return options.ports.size() > 1 || options.simulate > 1;
}

std::optional<TargetType> TargetTypeOf(const SessionOptions& options, const Settings& settings,
                                       const std::string& settingsPath) {
  // A given --type wins over the settings; an unparsable one is reported and its empty result
  // returned, with no fallback to TYPE.
  if (!options.type.empty()) {
    const auto parsed = ParseTargetType(options.type);
    if (!parsed) {
      std::cerr << "--type: '" << ShownText(options.type)
                << "' is not a target type (0..3, \"TK Series\", \"MVRx Series\", "
                   "\"Cradle Set\" or \"Eco Mode\")\n";
    }
    return parsed;
  }
  // TYPE from the settings is an index; one that names no target type means none is selected.
  if (!IsTargetTypeItem(settings.Type)) {
    std::cerr << "No target type selected (TYPE=" << settings.Type << " in "
              << ShownText(settingsPath) << "); give one with --type\n";
    return std::nullopt;
  }
  return TargetTypeAt(settings.Type);
}

std::optional<TargetType> TargetTypeFor(const CommonOptions& common,
                                        const SessionOptions& options) {
  const std::string path = SettingsPathOf(common);
  return TargetTypeOf(options, ReadSettings(path), path);
}

void AddRecordOption(CLI::App& command, SessionOptions& options) {
  command
      .add_option("--record", options.record,
                  "Append one JSON line per run to FILE, for traceability (default: FILE in "
                  "the settings file's [RECORD] section, or else the default record)")
      ->type_name("FILE");
  command.add_flag("--no-record", options.noRecord, "Record nothing of this command's runs");
}

void ApplyRecordOptions(Controller& controller, const SessionOptions& options) {
  // --no-record wins over --record: the empty file name turns recording off. With neither, the
  // controller keeps the file ReadSettingsFile chose.
  if (options.noRecord) {
    controller.SetRecordFile(std::string());
  } else if (!options.record.empty()) {
    controller.SetRecordFile(options.record);
  }
}

std::string RecordHelpText() {
  // An empty default path means the environment gives none, so the text points to the settings
  // file's FILE= instead.
  const std::string path = DefaultRecordPath(SystemRecordEnvironment());
  return "Every run is recorded, one JSON line each, in " +
         (path.empty() ? std::string("the file [RECORD] FILE= of the settings file names")
                       : ShownText(path)) +
         " unless the settings file's [RECORD] FILE= names another file or FILE=off turns the "
         "record off; --record FILE and --no-record choose for one command. kv218 report sums "
         "it up.";
}

// Compares the member pointer with each known operation; any other operation is recorded as
// Program.
RunRecord::Kind RecordKindOf(RunOutcome (Controller::*operation)()) {
  if (operation == &Controller::StoreInProgrammer) return RunRecord::Kind::Store;
  if (operation == &Controller::VerifyTarget) return RunRecord::Kind::VerifyTarget;
  if (operation == &Controller::VerifyProgrammer) return RunRecord::Kind::VerifyFlash;
  if (operation == &Controller::ReadTarget) return RunRecord::Kind::ReadTarget;
  if (operation == &Controller::ReadProgrammer) return RunRecord::Kind::ReadFlash;
  return RunRecord::Kind::Program;
}

// Outcomes about the file, type or refusal are usage errors; Failed, Busy and any value the switch
// does not name fall through to kExitFailure.
int ExitCodeFor(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Succeeded:
      return kExitOk;
    case RunOutcome::NoFile:
    case RunOutcome::NoType:
    case RunOutcome::LoadFailed:
    case RunOutcome::Refused:
      return kExitUsage;
    case RunOutcome::TimedOut:
      return kExitTimeout;
    case RunOutcome::Interrupted:
      return kExitInterrupted;
    case RunOutcome::NoPort:
      return kExitPort;
    case RunOutcome::Failed:
    case RunOutcome::Busy:
      break;
  }
  return kExitFailure;
}

// The log is shown unless quiet, and the progress bar only when standard error (descriptor 2) is a
// terminal; tickMs sets the loop's timer period.
Session::Session(const CommonOptions& common, const SessionOptions& options)
    : common_(common),
      options_(options),
      loop_(std::chrono::milliseconds(options.tickMs)),
      window_(std::cout, std::cerr,
              {.showLog = !common.quiet,
               .progressBar = !common.quiet && IsTerminal(2),
               .sequences = TerminalProcessesSequences(2),
               .columns = TerminalColumns(2)}) {
  // The window reads the same counters that the MeteredPort built in the port factory updates.
  window_.SetLineCounters(&line_);
}

// Close runs first, while the loop still exists; the signal watcher, whose handler posts to the
// loop, is removed before the loop shuts down.
Session::~Session() {
  Close();
  signals_.reset();
  loop_.Shutdown();
}

int Session::Open() {
  const int opened = OpenSession();
  // After a usage error, Close leaves the settings file as it was read.
  if (opened == kExitUsage) KeepSettingsFile();
  return opened;
}

int Session::OpenSession() {
  // A Session serves one port; several are driven only through RunOnSeveralPorts.
  if (SeveralPorts(options_)) {
    std::cerr << "Only program, store and verify take more than one port\n";
    return kExitUsage;
  }
  // The signal handler only posts to the loop; setting the flag and asking the controller to close
  // happen when the loop runs that task.
  signals_ = std::make_unique<SignalWatcher>([this] {
    loop_.Post([this] {
      interrupted_ = true;
      if (controller_) controller_->RequestClose();
    });
  });
  // The controller calls this factory when a port opens, after the simulator may have started
  // below, so the choice is made then. Bursts from a simulated port go straight to OnBurst.
  controller_ = std::make_unique<Controller>(window_, loop_, SettingsLocationOf(common_), [this] {
    auto port = simulator_.Started()
                    ? simulator_.MakePort(loop_,
                                          [this](const std::uint8_t* data, std::size_t count) {
                                            controller_->OnBurst(data, count);
                                          })
                    : MakeSystemPort();
    return std::make_unique<MeteredPort>(std::move(port), line_);
  });
  // ApplyRecordOptions and the framing override must follow ReadSettingsFile, which sets the
  // settings' record file, or the options' choices would be replaced.
  controller_->ReadSettingsFile();
  if (options_.silenceFraming) controller_->ForceSilenceFraming();
  const Settings& settings = controller_->settings();
  ApplyRecordOptions(*controller_, options_);
  controller_->SetSimulated(options_.simulate > 0);
  // Standard output carries only the window's log lines; the run's result stands.
  controller_->SetRecordErrorReporter([](const std::string& error) {
    std::cerr << "kv218: run not recorded: " << ShownText(error) << '\n';
  });
  // The load's findings are printed after the run (PrintLoadNotes), not among its lines.
  controller_->SetLoadFindingReporter({});
  controller_->SetIncompleteStoreReporter([] { std::cerr << kIncompleteStoreText << '\n'; });
  // A port that does not open is told below, with the exit status.
  controller_->SetPortOpenFailureReporter({});
  controller_->SetNextStepReporter(
      [](const std::string& text) { std::cerr << "kv218: next step: " << text << '\n'; });
  controller_->SetPortEventReporter([](Controller::PortEvent event, const std::string& port) {
    std::cerr << (event == Controller::PortEvent::Lost ? PortLostText(port) : PortBackText(port))
              << '\n';
  });

  // Without a target type no port opens; notStartedReason_ lets RunSequenceCommand record the run
  // as not started.
  const auto type = TargetTypeOf(options_, settings, SettingsPathOf(common_));
  if (!type) {
    notStartedReason_ = "no target type selected";
    return kExitUsage;
  }
  window_.SetSelectedType(*type);

  // Only the first --port is used; several ports were refused above.
  std::string path = options_.ports.empty() ? settings.PortPath : options_.ports.front();
  if (options_.simulate > 0) {
    std::string error;
    // A Session has one simulated programmer, so the faults are resolved as for programmer 1 of 1.
    auto faults = FaultsOf(options_.faults, 1, 1, error);
    if (!faults) {
      std::cerr << "--fault: " << error << '\n';
      return kExitUsage;
    }
    const auto line = SimulatedLine(options_.simBaud, error);
    if (!line) {
      std::cerr << error << '\n';
      return kExitUsage;
    }
    if (!simulator_.Start(*line, std::move(*faults), error)) {
      std::cerr << "Cannot start the simulated programmer: " << error << '\n';
      return kExitPort;
    }
    // The pseudo-terminal replaces any --port or PORT from the settings.
    path = simulator_.PortPath();
  } else if (!options_.faults.empty()) {
    std::cerr << "--fault needs --simulate\n";
    return kExitUsage;
  }

  // A port given on the command line (or the simulator's) is used once and not saved.
  const bool remember = options_.ports.empty() && options_.simulate == 0;
  if (!controller_->OpenPort(path, remember)) {
    const OpenFailure failure = controller_->LastOpenFailure();
    // The device group is looked up only for a permission failure, so the message can name it.
    const std::string group =
        failure.reason == OpenError::PermissionDenied ? SystemDeviceGroup(path) : std::string();
    const std::string text = PortOpenErrorText(path, SystemDevicePath(path), failure, group);
    std::cerr << text << '\n';
    notStartedReason_ = "port not opened: " + text;
    return kExitPort;
  }
  return kExitOk;
}

void Session::Close() {
  // Close may be called twice, by RunSequenceCommand and by the destructor; only the first call
  // acts.
  if (closed_) return;
  closed_ = true;
  // Skipped after KeepSettingsFile, so a usage or input error leaves the settings file as it was.
  if (controller_ && saveSettings_) {
    // The settings as read, as the window would save them had nothing been changed in it.
    window_.SetSelectedType(TargetTypeAt(controller_->settings().Type));
    controller_->Close(controller_->settings().Com);  // a failure is shown; the port
  }                                                   // closes with the controller anyway
  // The controller, and with it its port, is destroyed before the simulator stops.
  controller_.reset();
  simulator_.Stop();
  window_.Finish();
  // The run went on without its log (a closed pipe, a full disk, a terminal gone): say so
  // where it may still be read.
  if (const OutputLoss loss = window_.Output().Loss(); loss.failed) {
    std::cerr << "kv218: " << OutputLossText(loss) << '\n';
  }
}

int PrepareSerials(const CommonOptions& common, const SessionOptions& options,
                   std::unique_ptr<SerialSetup>& serials) {
  // Commands with SerialUse::None, and runs where neither the options nor [SERIAL] name anything
  // serial, need no setup and leave serials null.
  if (options.serialUse == SerialUse::None) return kExitOk;
  const std::string settingsPath = SettingsPathOf(common);
  const Settings settings = ReadSettings(settingsPath);
  const SerialOptions& given = options.serial;
  const bool any = !settings.Serial.Address.empty() || !given.address.empty() ||
                   !given.ledger.empty() || !given.start.empty() || !given.step.empty() ||
                   !given.width.empty() || !given.format.empty() || !given.last.empty() ||
                   !given.list.empty() || !given.value.empty();
  if (!any) return kExitOk;
  const auto type = TargetTypeOf(options, settings, settingsPath);
  if (!type) return kExitUsage;
  std::string error;
  // SerialKeysFor and Prepare report a refusal through error; any non-empty error is a usage
  // error, even when Prepare returned a setup.
  if (const auto keys = SerialKeysFor(given, settings, settingsPath, error)) {
    serials = SerialSetup::Prepare(*keys, given.value, *type, options.serialUse, error);
  }
  if (!error.empty()) {
    std::cerr << "kv218: " << ShownText(error) << '\n';
    return kExitUsage;
  }
  return kExitOk;
}

int RunSequenceCommand(const CommonOptions& common, const SessionOptions& options,
                       const std::string& file, RunOutcome (Controller::*operation)()) {
  if (SeveralPorts(options)) return RunOnSeveralPorts(common, options, file, operation);
  // Serial numbers are checked, and their ledger read, before the port opens.
  std::unique_ptr<SerialSetup> serials;
  // Serials are prepared before the Session exists, so a refusal leaves the port unopened and the
  // settings file unsaved.
  if (const int prepared = PrepareSerials(common, options, serials); prepared != kExitOk) {
    return prepared;
  }
  Session session(common, options);
  if (const int opened = session.Open(); opened != kExitOk) {
    // Only failures that set a reason (no target type, port not opened) get a not-started record
    // line; a bad --fault or --sim-baud leaves none.
    if (!session.NotStartedReason().empty()) {
      session.controller().SetHexFile(file);
      session.controller().RecordNotStarted(RecordKindOf(operation), session.NotStartedReason());
    }
    session.Close();
    return opened;
  }
  // The setup is tied to the opened port's path before the run starts.
  if (serials) session.controller().SetSerial(serials->AddPort(session.controller().PortPath()));
  PortRun run;
  run.path = session.controller().PortPath();
  run.port = PortLabel(run.path);
  run.opened = true;
  run.start = std::chrono::system_clock::now();
  // run.start is wall-clock time for the record; the duration uses the steady clock so a clock
  // change cannot distort it.
  const auto began = std::chrono::steady_clock::now();
  // As if the file had been chosen with the load button: the run reads it afresh itself.
  session.controller().SetHexFile(file);
  session.controller().SetLoadOptions({.strict = options.strict});
  session.controller().SetLenient(options.lenient);
  // Calls the chosen Controller operation through the member pointer.
  run.outcome = (session.controller().*operation)();
  run.duration = std::chrono::steady_clock::now() - began;
  // The load result and selected type are taken before Close, which destroys the controller.
  const LoadResult loaded = session.controller().LastLoad();
  const TargetType type = session.window().SelectedType();
  // A file that could not be loaded ends the run before a frame went out.
  if (run.outcome == RunOutcome::LoadFailed || run.outcome == RunOutcome::NoFile ||
      run.outcome == RunOutcome::Refused)
    session.KeepSettingsFile();
  session.Close();
  // Load notes are printed after Close, so they follow the window's last log line.
  PrintLoadNotes(std::cerr, file, type, loaded);
  if (run.outcome == RunOutcome::Interrupted) std::cerr << "kv218: interrupted\n";
  // A run refused for want of a serial number has said why; any other refusal is the file's.
  if (run.outcome == RunOutcome::Refused && !(serials && serials->Refused())) {
    std::cerr << SuspectFileRefusalText(file);
  }
  if (run.outcome == RunOutcome::TimedOut) {
    std::cerr << "kv218: no response from the programmer\n";
  }
  return ExitCodeOf(run);
}

}  // namespace kv218::cli
