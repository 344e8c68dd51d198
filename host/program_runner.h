// One program as refcheck.exe and refcheck-image both run: the command line
// read with the program's options (options.h), --help and --version
// answered, check and scan run on the program's machine, its other commands
// handed back to it. Every failure ends in exit status 2 with one line on
// standard error, "NAME: MESSAGE", whatever the message holds:
//   refcheck scan --place nowhere
//     => "refcheck: unknown place 'nowhere' (see refcheck scan --list-places)", status 2
//
// What a program brings is only what it alone can do (Program): Windows'
// console, library and handles on one side, the offline image on the other.
#pragma once

#include <string>
#include <vector>

#include "input_texts.h"
#include "machine.h"
#include "options.h"
#include "output.h"
#include "report.h"

namespace host {

class Program {
 public:
  virtual ~Program() = default;
  virtual const ProgramOptions& CommandLine() const = 0;
  // The program's version alone ("1.4.0"), for the head of a JSON report.
  virtual std::wstring VersionNumber() = 0;
  // The answer to --version: its head (the version members, and what else
  // the program says of itself) and its lines, ending in a newline.
  virtual void WriteVersion(Report& report) = 0;
  // The machine check and scan judge on (asked for once a command is to run;
  // it may refuse the command line with a UsageError), and where check
  // reads its input.
  virtual Machine& MachineFor(const Options& options, Io& io) = 0;
  virtual InputFiles& Inputs() = 0;
  // The program's commands beyond check and scan (crc, fingerprint, info).
  virtual int RunOwnCommand(const Options& options, Io& io) = 0;
};

// args: the arguments after the program's name. Returns the exit status.
int RunProgram(Program& program, const std::vector<std::wstring>& args, Output& out, Output& err);

}  // namespace host
