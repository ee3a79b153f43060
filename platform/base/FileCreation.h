#pragma once
// Creating files while a signal handler removes the unfinished ones. Other threads keep running
// while a handler works, so a file one of them creates just after the handler looked would stay
// behind. The handler calls StopFileCreation first: it waits for creations under way, and a
// creation that begins after it does not happen. TFileStream brackets every file it creates.

namespace seitenwerk {

// False once creation has stopped: the caller must not create the file. Each true is followed
// by one EndFileCreation when the file exists or its creation failed.
bool BeginFileCreation();
void EndFileCreation();

// Safe in a signal handler. Waits up to a quarter of a second for creations under way (the
// handler may have interrupted one on its own thread, which cannot finish while it waits).
void StopFileCreation();

}  // namespace seitenwerk
