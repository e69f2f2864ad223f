/*
 * Registers the program subcommand, which hands its HEX file and session options to
 * RunSequenceCommand with Controller::ProgramTarget as the operation, its serial options set up
 * for taking numbers from a ledger.
 */
#include "cli/cmd_program.h"

#include <memory>
#include <string>

#include "cli/session.h"

namespace kv218::cli {

void AddProgramCommand(CLI::App& app, const CommonOptions& common, int& exitCode) {
  struct Arguments {
    std::string file;
    SessionOptions session;
  };
  // Shared with the callback, which runs during parsing after this function has returned, so the
  // storage CLI11 writes the options into outlives this frame.
  auto args = std::make_shared<Arguments>();
  CLI::App* command = app.add_subcommand("program",
                                         "Program a target through the programmer: identity, "
                                         "erase, write, read-back and verification, reset");
  command->add_option("FILE", args->file, "The Intel HEX file (*.hex, *.a43)")->required();
  AddSessionOptions(*command, args->session);
  command->add_flag("--strict", args->session.strict, kStrictHelp);
  command->add_flag("--lenient", args->session.lenient, kLenientHelp);
  AddRecordOption(*command, args->session);
  args->session.serialUse = SerialUse::Program;
  AddSerialOptions(*command, args->session.serial, SerialUse::Program);
  command->callback([args, &common, &exitCode] {
    exitCode = RunSequenceCommand(common, args->session, args->file, &Controller::ProgramTarget);
  });
}

}  // namespace kv218::cli
