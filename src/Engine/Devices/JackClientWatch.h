#pragma once
#include <functional>

// What JACK has told this process's clients of their servers, and the
// libjack calls of PortAudio's JACK host made to survive a server that has
// gone.
//
// PortAudio's JACK host asserts (ending the program) that jack_deactivate,
// jack_client_close and jack_port_unregister succeed, which they cannot once
// its server has gone: Pa_Terminate and Pa_CloseStream would end the
// program. Without Pa_Terminate PortAudio keeps its old client, and libjack
// cannot be trusted with that one any more: once a server of the same name
// has started and another client has come and gone, its calls on it read
// freed memory (the next Pa_OpenStream crashes). This file therefore defines
// those three functions, and jack_on_shutdown, in the program itself:
// libportaudio (like any other library) reaches these first, and each hands
// the call on to libjack's own, except on a client that JACK has told that
// its server shut down. Those calls are answered here with success, without
// libjack: nothing is left to undo on a server that is gone. Such a client
// is never really closed; its memory and its idle process thread stay until
// the process ends.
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

// Runs call (a stop of PortAudio streams) while another thread repeats
// PortAudio's JACK shutdown callback every few milliseconds, so that the
// host does not wait for its gone process thread. Without a gone server,
// call just runs. The callback walks the host's list of the streams that
// were open when the server went, so none of them may have been closed
// before: they are closed by Pa_Terminate.
void runWhilePortAudioWaitsForItsServer(const std::function<void()>& call);
}
