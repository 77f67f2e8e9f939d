#pragma once
// The runner process is the charpos executable itself, started again by the
// tool (fork and exec, in a process group of its own) as
//   charpos --runner-serve PROTOCOL PARENT-PID
// with its end of a socket on file descriptor 3. Being the very same
// executable, it has the same build of the library code at the same
// addresses, the built-in candidates and the timing loop included: a figure
// measured there differs from one measured in the tool by nothing but the
// process. It never initialises the toolkit. See runner/RunnerService.h for
// what it does; whatever the routines do to it, the tool survives and names.

constexpr const char* RunnerStartArgument = "--runner-serve";

// True when the program was started as a runner (argv[1] is the argument
// above); main then hands over to RunnerMain before anything else.
bool IsRunnerStart(int argc, char** argv);

// The runner's whole life; returns its exit code. Refuses (exit code 2) when
// it was not started by the tool: no socket on descriptor 3, another
// protocol.
int RunnerMain(int argc, char** argv);
