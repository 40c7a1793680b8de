#pragma once
#include <functional>
#include <string>
#include <vector>

// What JACK has told this process's clients of their servers, and the
// libjack calls of PortAudio's JACK host made to survive a server that has
// gone.
//
// PortAudio's JACK host asserts (ending the program) that jack_deactivate,
// jack_client_close and jack_port_unregister succeed (and reports every
// failed jack_port_disconnect on standard error), which they cannot once
// its server has gone: Pa_Terminate and Pa_CloseStream would end the
// program. Without Pa_Terminate PortAudio keeps its old client, and libjack
// cannot be trusted with that one any more: once a server of the same name
// has started and another client has come and gone, its calls on it read
// freed memory (the next Pa_OpenStream crashes). This file therefore defines
// those four functions, and jack_on_shutdown, in the program itself:
// libportaudio (like any other library) reaches these first, and each hands
// the call on to libjack's own, except on a client that JACK has told that
// its server shut down. Those calls are answered here with success, without
// libjack: nothing is left to undo on a server that is gone. Such a client
// is never really closed; its memory and its idle process thread stay until
// the process ends.
//
// JACK also ends the connection of a client of a server that goes on (one
// that kept missing its deadline on a loaded machine); it tells the client
// through the same notice, with a reason (jack_on_shutdown is registered as
// an info-shutdown callback to hear it), or not at all. Either way the
// client is given up as if its server had gone, and the program may give it
// up itself (abandonPortAudioClient) when its streams stop answering. The
// process callback of a client given up is not handed on any more
// (jack_set_process_callback, jack_set_xrun_callback and
// jack_set_sample_rate_callback are defined here too): its late threads
// would otherwise call into a PortAudio host started afresh since.
//
// PortAudio's JACK host also waits, when a started stream is stopped, for
// its process thread to see the stop, and that thread went with the server
// (the wait ends after ten minutes). Its own shutdown callback, called
// again, ends the wait: runWhilePortAudioWaitsForItsServer does that.
//
// Threads: the libjack functions run on whatever thread calls them (the
// shutdown notice on JACK's notification thread); the rest is for the
// thread that drives PortAudio.
namespace JackClientWatch
{
// While one exists on a thread, shutdown callbacks registered on that
// thread are PortAudio's JACK host's: made around Pa_Initialize.
class PortAudioInitialisation
{
public:
    PortAudioInitialisation();
    ~PortAudioInitialisation();
    PortAudioInitialisation(const PortAudioInitialisation&) = delete;
    PortAudioInitialisation& operator=(const PortAudioInitialisation&) = delete;
};

// True from JACK's shutdown notice to the client of PortAudio's JACK host
// until that client is closed (by Pa_Terminate).
bool portAudioServerGone();

// How many times a server went under PortAudio's JACK host in this
// process.
int portAudioServerLosses();

// True while PortAudio's JACK host holds a client that JACK has not shut
// down: its server is there, and JACK itself will tell when it goes.
bool portAudioClientConnected();

// Gives up PortAudio's current JACK client as if JACK had ended its
// connection (portAudioServerGone is true from now, and the loss counts);
// the reason is logged. False when there was none to give up.
bool abandonPortAudioClient(const char* reason);

// True while a process call that JACK made on a PortAudio client given up
// is still inside PortAudio (a callback that has not returned): PortAudio
// must not be terminated under it.
bool portAudioProcessCallInFlight();

// Calls PortAudio's JACK shutdown callback once more for a client given up,
// which ends the host's wait for a process thread that will not answer.
// False when no client has been given up.
bool wakePortAudioHost();

// The input ports that PortAudio's JACK host registers on this thread while
// a capture exists: those of the stream opened meanwhile, in channel order.
// PortAudio numbers the ports of every new stream on, so the ports of a
// stream opened again have other names, and the connections that JACK
// clients made to the old ones are gone with them; connectionsOf and
// connectAgain carry them over.
struct StreamPorts
{
    void* client = nullptr;
    std::vector<void*> ports;
    bool empty() const { return ports.empty(); }
};

class InputPortCapture
{
public:
    InputPortCapture();
    ~InputPortCapture();
    InputPortCapture(const InputPortCapture&) = delete;
    InputPortCapture& operator=(const InputPortCapture&) = delete;
    StreamPorts take();
    // Called by the registration of an input port on this thread.
    void note(void* client, void* port);

private:
    StreamPorts captured;
    InputPortCapture* outer = nullptr;
};

// For each port of a stream that is still open, the full names of the ports
// connected to it; nothing for a client whose server has gone.
std::vector<std::vector<std::string>> connectionsOf(const StreamPorts& stream);

// Connects each port of a newly opened stream to the peers of the same
// channel that still exist (peers[i] for port i); returns how many
// connections were made.
int connectAgain(const StreamPorts& stream, const std::vector<std::vector<std::string>>& peers);

// Runs call (a stop of PortAudio streams) while another thread repeats
// PortAudio's JACK shutdown callback every few milliseconds, so that the
// host does not wait for its gone process thread. Without a gone server,
// call just runs. The callback walks the host's list of the streams that
// were open when the server went, so none of them may have been closed
// before: they are closed by Pa_Terminate.
void runWhilePortAudioWaitsForItsServer(const std::function<void()>& call);
}
