#pragma once
// The parts of a runner's start that are the same on every system; the
// system's own RunnerMain brings how the stream arrives and what shuts the
// runner off from the tool.

// Whether the runner was started as the tool starts it: `streamGiven`
// whether the stream it serves came as it should, argv[2] the protocol the
// tool asked for (looked at only when the stream came). Says why not on
// standard error.
bool RunnerStartAccepted(bool streamGiven, char** argv);

// The same start as the tool's: the processor identified, the tool's
// control word loaded.
void StartAsTheTool();
