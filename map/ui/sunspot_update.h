#pragma once

// Keeps the prediction's sunspot number current from the solar flux of the WWV bulletin: at most one
// fetch at a time, at most once an hour after a successful one, and only while online.

class TtnkProp;

// Starts a fetch thread when none runs, the last known internet state is "connected" and the last
// successful fetch lies an hour or more back. True when one was started. The thread hands the flux to
// the main thread, which stores the number in the engine, then [Propagation] "SunSpotNumbers" and
// "SunSpotUpdateTime", then sets the engine's FetchSucceeded mark.
bool UpdateSSNFromInternet(TtnkProp &engine);
// Fetch threads still running (tests wait for none).
int SSNFetchesRunning();
// Ends every fetch thread and waits for it; the program's end calls it, a fetch then takes no number.
void StopSSNFetches();
