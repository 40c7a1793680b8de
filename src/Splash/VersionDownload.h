#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// The version download of "Lumo /checkupdate": one plain HTTP/1.1 GET of
// "/version5.txt" on a TCP socket of our own (IPv4), the reply kept as the
// raw bytes received (status line and headers included), and the text
// between the first "<version>" and the first "</version>" printed between
// the same tags on one flushed line. Of HTTP only two things are read: a
// whole status line whose code is not 2xx makes the download a failed one
// ("HTTP status: 404", exit -1, an error page that quotes a version is no
// answer), and a body sent with "Transfer-Encoding: chunked" is joined from
// its chunks before the tags are looked for (a chunk size that is no hex
// number: "chunked body: -1", exit -1). A reply cut before the end of its
// status line, or inside a chunk, is kept as it came.
//
// The endpoint is built in (defaultVersionHost, port: the system's "http"
// service, else 80). The environment variable LUMO_VERSION_HOST, of the form
// host[:port], replaces it (a dotted IPv4 address or a name).
//
// Bounds: the reply stops at maxReplyBytes (what came is kept, the
// connection closed) and the whole download, name lookup and connect
// included, at totalTimeLimitMs (a lookup still going then is left to its
// own thread); each receive waits at most receiveTimeoutMs. Errors are
// written to standard output as "name: number" without a line end, with the
// error numbers of the Windows sockets library the main program's users
// know (a refused connection "connect(): 10061", a receive time-out, the
// overall limit among them, "recv(): 10060").
//
// Everything here runs on the calling thread and blocks it.

struct VersionEndpoint
{
    QByteArray host;    // name or dotted address, as given
    uint16_t port = 0;  // 0: the system's "http" service, else 80
};

constexpr const char* defaultVersionHost = "www.brannock-software.example";
constexpr const char* versionHostVariable = "LUMO_VERSION_HOST";
constexpr const char* versionPath = "/version5.txt";
constexpr int maxReplyBytes = 16 * 1024;
constexpr int totalTimeLimitMs = 20000;
constexpr int receiveTimeoutMs = 10000;
constexpr int receiveChunkBytes = 1024;

// The built-in endpoint, or the one LUMO_VERSION_HOST names. A value whose
// port is not a number from 1 to 65535 is ignored (the built-in endpoint).
VersionEndpoint versionEndpoint();
// "host" or "host:port"; false (endpoint untouched) for an empty host or a
// bad port.
bool parseVersionEndpoint(const QByteArray& text, VersionEndpoint& endpoint);

// The sockets library's number for a C library errno value (10000 + the
// BSD number for the socket errors; 10060 for a time-out, EAGAIN included).
int socketErrorNumber(int errnoValue);

// Downloads the reply of a GET of path from the endpoint. False only when
// no request could be sent (the reply is then not valid); a receive that
// fails or runs out of time ends the reply, which still counts.
bool httpGet(const VersionEndpoint& endpoint, const char* path, QByteArray& reply);

// The exit code: 0 the version line was printed, -1 the download failed
// (also: a status that is not 2xx, a chunked body that cannot be decoded),
// -2 the reply lacks the tags or has them out of order.
int checkUpdate();

// The status code of a reply's status line ("HTTP/d.d ddd ..."); 0 for a
// line of another form, noStatusLine when the reply holds no whole line.
constexpr int noStatusLine = -1;
int httpStatusOf(const QByteArray& reply);
// The body of a chunked reply joined from its chunks; false when a size line
// is not a hex number or a chunk is not followed by its line end. A body
// cut short (no last chunk, a chunk cut) gives what came.
bool decodeChunkedBody(const QByteArray& body, QByteArray& decoded);
