/*
 * Fetches a short text over a plain socket and prints the version it carries. checkUpdate drives
 * the work: versionEndpoint supplies the address, httpGet resolves, connects, sends and collects
 * the raw bytes, and httpStatusOf and decodeChunkedBody prepare them for the tag search. One
 * deadline, taken when httpGet starts, is handed to the lookup and the connect and bounds the
 * receives, so a slow early step leaves less time for the later ones. Socket failures are returned
 * as numbers by the helpers and printed in httpGet.
 */
#include "VersionDownload.h"
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The sockets library's names for what went wrong.
const int timedOut = 10060;
const int hostNotFound = 11001;
const int tryAgain = 11002;
const int noRecovery = 11003;
const int noData = 11004;

void printError(const char* name, int number)
{
    std::printf("%s: %d", name, number);
    // Flushed at once: standard output into a pipe is fully buffered, so a reader would otherwise
    // see nothing until the exit.
    std::fflush(stdout);
}

int remainingMs(Clock::time_point deadline)
{
    // The cast drops fractions, so 0.9 ms left counts as 0. A passed deadline also gives 0, never
    // a negative number, which poll would take as a wait without end.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Only EAI_SYSTEM makes savedErrno meaningful; the other codes carry the whole reason themselves.
// A code without a case, such as EAI_FAIL, becomes 11003.
int lookupErrorNumber(int code, int savedErrno)
{
    switch (code) {
    case EAI_NONAME: return hostNotFound;
#ifdef EAI_NODATA
    case EAI_NODATA: return noData;
#endif
    case EAI_AGAIN: return tryAgain;
    case EAI_SYSTEM: return socketErrorNumber(savedErrno);
    default: return noRecovery;
    }
}

// The lookup's result, shared with its thread: a lookup still running at the
// deadline is left to finish on its own.
struct Lookup
{
    // Guards all the fields below. finished is the condition to wait for, since the notification
    // alone is lost when the lookup ends before the wait begins.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int code = 0;
    int savedErrno = 0;
    in_addr address{};
};

// The first IPv4 address of the host, by the deadline. 0 or the error number.
int lookUpIPv4(const QByteArray& host, Clock::time_point deadline, in_addr& address)
{
    // A dotted address needs no resolver.
    if (inet_pton(AF_INET, host.constData(), &address) == 1)
        return 0;
    // Caller and thread each hold a reference, so a thread that outlasts this call still writes
    // into live memory. The host is copied into the thread for the same reason.
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, name = host] {
        addrinfo hints{};
        // Asking for IPv4 only is what makes the cast of ai_addr to sockaddr_in valid further
        // down.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int code = getaddrinfo(name.constData(), nullptr, &hints, &found);
        // Taken straight after the call, before locking or freeing can change errno.
        const int savedErrno = errno;
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->code = code;
        lookup->savedErrno = savedErrno;
        if (code == 0 && found)
            lookup->address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        else if (code == 0)
            lookup->code = EAI_NONAME;
        if (found)
            freeaddrinfo(found);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    // The predicate covers a result that came before the wait as well as wake-ups without cause.
    // Running out of time is reported as 11002, the same number as a resolver's temporary failure.
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; }))
        return tryAgain;
    if (lookup->code != 0)
        return lookupErrorNumber(lookup->code, lookup->savedErrno);
    // Copied while the lock is still held, and only after a successful lookup.
    address = lookup->address;
    return 0;
}

// The service entry holds its port in network byte order. It is turned to host order here because
// httpGet applies htons to whichever port it ends up using.
uint16_t defaultPort()
{
    // getservbyname is not reentrant; only this thread asks.
    if (const servent* service = getservbyname("http", "tcp"))
        return ntohs(uint16_t(service->s_port));
    return 80;
}

// Connects by the deadline; 0 or the error number.
int connectBy(int fd, const sockaddr_in& address, Clock::time_point deadline)
{
    // Non-blocking mode lets connect return at once with EINPROGRESS, so that poll can hold the
    // wait to the deadline. The descriptor stays non-blocking afterwards.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return socketErrorNumber(errno);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (errno != EINPROGRESS)
            return socketErrorNumber(errno);
        pollfd wait{fd, POLLOUT, 0};
        int ready;
        do {
            // The time left is worked out anew on each round, so signals that interrupt the wait
            // cannot stretch it.
            ready = poll(&wait, 1, remainingMs(deadline));
        } while (ready < 0 && errno == EINTR);
        if (ready < 0)
            return socketErrorNumber(errno);
        if (ready == 0)
            return timedOut;
        // A writable socket only says that the attempt is over. SO_ERROR tells how it ended: a
        // refused connection shows up here as ECONNREFUSED and leaves as 10061.
        int error = 0;
        socklen_t size = sizeof(error);
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return socketErrorNumber(errno);
        if (error != 0)
            return socketErrorNumber(error);
    }
    return 0;
}

} // namespace

// The table is needed because Linux numbers its socket errors differently from BSD, so adding
// 10000 would give wrong numbers for them. The default does add it: ENOMEM, 12, becomes 10012, and
// zero or a negative value gives 10000.
int socketErrorNumber(int errnoValue)
{
    switch (errnoValue) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EAGAIN: return timedOut;  // a receive that waited its time
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case EOPNOTSUPP: return 10045;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case EPIPE: return 10054;  // the peer reset the connection before the send
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return timedOut;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return errnoValue > 0 ? 10000 + errnoValue : 10000;
    }
}

// Splits at the last colon and then refuses a host that still holds one, so an IPv6 text fails:
// "::1" yields port 1 and host ":". A colon with nothing after it fails too, as does port 0, which
// VersionEndpoint keeps for "none given". endpoint is written only once both parts have passed.
bool parseVersionEndpoint(const QByteArray& text, VersionEndpoint& endpoint)
{
    QByteArray host = text.trimmed();
    uint16_t port = 0;
    const int colon = host.lastIndexOf(':');
    if (colon >= 0) {
        bool ok = false;
        const int number = host.mid(colon + 1).toInt(&ok);
        if (!ok || number < 1 || number > 65535)
            return false;
        port = uint16_t(number);
        host.truncate(colon);
    }
    if (host.isEmpty() || host.contains(':'))
        return false;
    endpoint.host = host;
    endpoint.port = port;
    return true;
}

VersionEndpoint versionEndpoint()
{
    VersionEndpoint endpoint;
    endpoint.host = defaultVersionHost;
    // An unset variable and an empty one look alike here and both keep the built-in host. The
    // parse result needs no check, since a refused value leaves endpoint as it was.
    const QByteArray overridden = qgetenv(versionHostVariable);
    if (!overridden.isEmpty())
        parseVersionEndpoint(overridden, endpoint);
    return endpoint;
}

bool httpGet(const VersionEndpoint& endpoint, const char* path, QByteArray& reply)
{
    // A steady clock, so a change of the system time neither shortens nor lengthens the limit.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalTimeLimitMs);
    in_addr address{};
    if (const int error = lookUpIPv4(endpoint.host, deadline, address)) {
        printError("gethostbyname()", error);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        printError("socket()", socketErrorNumber(errno));
        return false;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(endpoint.port ? endpoint.port : defaultPort());
    target.sin_addr = address;
    if (const int error = connectBy(fd, target, deadline)) {
        printError("connect()", error);
        ::close(fd);
        return false;
    }

    // The Host field names the server as it was given, with a port that is
    // not the default one.
    QByteArray host = endpoint.host;
    if (endpoint.port)
        host += ':' + QByteArray::number(endpoint.port);
    // The blank line at the end closes the request's headers. MSG_NOSIGNAL on the send keeps a
    // connection closed by the peer from ending the process through SIGPIPE; the failure arrives
    // as EPIPE instead and is printed as 10054.
    const QByteArray request = QByteArray("GET ") + path + " HTTP/1.1\r\nHost: " + host
                               + "\r\nCache-Control: no-cache\r\n\r\n";
    // The request is far smaller than any send buffer: one call sends it.
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        printError("send()", socketErrorNumber(errno));
        ::close(fd);
        return false;
    }

    // From here on nothing returns false: whatever has arrived when the loop ends is the reply.
    reply.clear();
    char chunk[receiveChunkBytes];
    while (reply.size() < maxReplyBytes) {
        const int total = remainingMs(deadline);
        pollfd wait{fd, POLLIN, 0};
        int ready;
        do {
            // The shorter limit wins: with 15000 ms left the wait is 10000, with 3000 left it is
            // 3000. With nothing left poll returns at once, so only bytes already received are
            // still read.
            ready = poll(&wait, 1, total < receiveTimeoutMs ? total : receiveTimeoutMs);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            printError("recv()", ready == 0 ? timedOut : socketErrorNumber(errno));
            break;
        }
        // Keeps the reply from passing its bound: with 16000 bytes held, 16384 - 16000 = 384 are
        // asked for instead of a whole chunk.
        const size_t room = size_t(maxReplyBytes - reply.size());
        const ssize_t got = ::recv(fd, chunk, room < sizeof(chunk) ? room : sizeof(chunk), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            printError("recv()", socketErrorNumber(errno));
            break;
        }
        // Zero bytes mean that the server closed the connection, which ends the reply without an
        // error.
        if (got == 0)
            break;
        reply.append(chunk, int(got));
    }
    ::close(fd);
    return true;
}

// The two failure values act differently in checkUpdate: 0 is outside 200 to 299 and fails the
// download, while noStatusLine lets the tag search go ahead.
int httpStatusOf(const QByteArray& reply)
{
    const int lineEnd = reply.indexOf('\n');
    if (lineEnd < 0)
        return noStatusLine;
    // "HTTP/1.1 200 OK": the version, one blank, three digits, then a blank
    // or the line's end.
    const QByteArray line = reply.left(lineEnd);
    // The length is tested first because the checks read fixed positions up to index 11; "HTTP/1.1
    // 200" is exactly 12 characters long.
    if (line.size() < 12 || !line.startsWith("HTTP/") || line[5] < '0' || line[5] > '9' || line[6] != '.'
        || line[7] < '0' || line[7] > '9' || line[8] != ' ')
        return 0;
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        // Builds the number digit by digit: "404" goes 4, 40, 404.
        status = status * 10 + (line[i] - '0');
    }
    // The line was cut at the line feed, so a carriage return may still follow the code. A fourth
    // digit, as in "2000", makes the line malformed.
    if (line.size() > 12 && line[12] != ' ' && line[12] != '\r')
        return 0;
    return status;
}

// For "5\r\nhello\r\n0\r\n\r\n" the size line gives 5, "hello" is appended, its line end is
// skipped and the size 0 ends the loop. Whatever follows the zero chunk is ignored. On false,
// decoded may already hold the earlier chunks.
bool decodeChunkedBody(const QByteArray& body, QByteArray& decoded)
{
    decoded.clear();
    int at = 0;
    for (;;) {
        const int lineEnd = body.indexOf('\n', at);
        if (lineEnd < 0)
            return true;  // cut short in a size line: what came before counts
        // The size in hex, then optional extensions after a ';'.
        QByteArray sizeText = body.mid(at, lineEnd - at).trimmed();
        const int extension = sizeText.indexOf(';');
        if (extension >= 0)
            sizeText = sizeText.left(extension).trimmed();
        bool ok = false;
        const qlonglong size = sizeText.toLongLong(&ok, 16);
        // The conversion accepts a leading sign, so the text itself is checked as well: "-0" would
        // otherwise pass as the last chunk. An empty size line fails through ok.
        if (!ok || size < 0 || sizeText.startsWith('+') || sizeText.startsWith('-'))
            return false;
        if (size == 0)
            return true;
        const int start = lineEnd + 1;
        // Compares with the bytes left instead of adding size to start, which a huge size could
        // overflow. Past this test size fits an int, which the casts below rely on.
        if (size > body.size() - start) {
            // The reply ended (or was cut at its bound) inside this chunk.
            decoded.append(body.mid(start));
            return true;
        }
        decoded.append(body.mid(start, int(size)));
        at = start + int(size);
        // Each chunk ends with a line end of its own.
        if (body.mid(at, 2) == "\r\n")
            at += 2;
        else if (body.mid(at, 1) == "\n")
            at += 1;
        else if (at < body.size())
            return false;
        else
            return true;
    }
}

int checkUpdate()
{
    QByteArray reply;
    if (!httpGet(versionEndpoint(), versionPath, reply))
        return -1;
    // A reply with a whole status line must report success: an error page
    // that quotes a version ("404 ... <version>9.9</version>") is no answer.
    const int status = httpStatusOf(reply);
    // Status 0, a malformed line, fails here too; only a reply without any line end gets past
    // without a 2xx code.
    if (status != noStatusLine && (status < 200 || status > 299)) {
        printError("HTTP status", status);
        return -1;
    }
    // A chunked body carries its chunk sizes between its pieces: the tags
    // are looked for in the pieces joined.
    const int headersEnd = reply.indexOf("\r\n\r\n");
    // Without a blank line no headers can be told apart, and the reply is searched just as it
    // came.
    if (headersEnd >= 0) {
        bool chunked = false;
        for (const QByteArray& line : reply.left(headersEnd).split('\n')) {
            // Header names are case-insensitive, hence the lower case; trimming removes the
            // carriage return left by the split.
            const QByteArray field = line.trimmed().toLower();
            if (field.startsWith("transfer-encoding:") && field.contains("chunked"))
                chunked = true;
        }
        if (chunked) {
            QByteArray decoded;
            // The 4 skips the blank-line sequence itself, so decoding starts at the first size
            // line.
            if (!decodeChunkedBody(reply.mid(headersEnd + 4), decoded)) {
                printError("chunked body", -1);
                return -1;
            }
            reply = reply.left(headersEnd + 4) + decoded;
        }
    }
    static const QByteArray opening("<version>");
    static const QByteArray closing("</version>");
    const int a = reply.indexOf(opening);
    const int b = reply.indexOf(closing);
    // Both searches start at the beginning, so a closing tag ahead of the opening one is refused
    // even if another follows: "</version><version>1</version>" gives b = 0 and a = 10, hence -2.
    if (a < 0 || b < 0 || b <= a)
        return -2;
    // The text begins after the opening tag. When b equals start the text is empty and the two
    // tags are printed back to back.
    const int start = a + opening.size();
    // The text as it came: the main program checks its form.
    const QByteArray line = opening + reply.mid(start, b > start ? b - start : 0) + closing + '\n';
    // Written by length, because the downloaded text may hold zero bytes or percent signs that
    // printf would not pass through unchanged.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    return 0;
}
