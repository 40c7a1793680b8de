#include "Splash/SplashTestSupport.h"
#include "TestSupport.h"
#include "VersionDownload.h"
#include <gtest/gtest.h>
#include <cerrno>

using splashtest::HelperRun;
using splashtest::ReplyScript;
using splashtest::ScriptedReplyServer;

namespace {

const QByteArray okHeaders = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";

struct DownloadCase
{
    const char* name;
    ReplyScript script;  // an empty reply and no server: a refused port
    QByteArray expectedOutput;
    int expectedExitCode;  // as the process shows it: -1 is 255, -2 is 254
};

} // namespace

// Every case is a whole run of the program against a server of the test's
// own. The slow ones (the receive time-out, the overall limit) run beside
// the quick ones, so the table takes as long as its slowest case.
TEST(VersionDownload, RepliesGiveTheirVersionLineAndExitCode)
{
    const QByteArray page404 = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n"
                               "<html><body>gone <version>6.0.0.1</version></body></html>";
    QByteArray padded = okHeaders + QByteArray(64 * 1024, 'x');
    padded.replace(20 * 1024, 30, "<version>6.1.0.5123</version>\n");
    const QByteArray spaced = "<version> 6.1.0.5123\r\n</version>";
    const std::vector<DownloadCase> cases = {
        {"normal reply", {okHeaders + "<version>6.1.0.5123</version>\n"}, "<version>6.1.0.5123</version>\n", 0},
        {"two versions: the first", {okHeaders + "<version>7.0</version><version>8.0</version>"},
         "<version>7.0</version>\n", 0},
        // An error page is no answer, whatever it quotes.
        {"not found", {page404}, "HTTP status: 404", 255},
        {"server error", {"HTTP/1.1 500 Internal Server Error\r\n\r\n<version>5.2.0.9999</version>"},
         "HTTP status: 500", 255},
        {"moved", {"HTTP/1.0 301 Moved Permanently\r\nLocation: /x\r\n\r\n<version>5.2.0.9999</version>"},
         "HTTP status: 301", 255},
        {"no HTTP status line", {"SSH-2.0-x\r\n\r\n<version>5.2.0.9999</version>"}, "HTTP status: 0", 255},
        {"HTTP/1.0 200", {"HTTP/1.0 200 OK\r\n\r\n<version>6.1.0.5123</version>"},
         "<version>6.1.0.5123</version>\n", 0},
        // Chunks are joined; their sizes never reach the version.
        {"chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "7\r\n<versio\r\nc;ext=1\r\nn>6.1.0.5123\r\nb\r\n</version>\n\r\n0\r\n\r\n"},
         "<version>6.1.0.5123</version>\n", 0},
        {"chunked, cut inside a chunk", {"HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n"
                                         "20\r\n<version>6.1.0.5123</version>"},
         "<version>6.1.0.5123</version>\n", 0},
        {"chunked, a size that is no number", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                               "zz\r\n<version>6.1.0.5123</version>\r\n0\r\n\r\n"},
         "chunked body: -1", 255},
        // The helper prints the bytes between the tags as they came; the
        // program refuses a version holding a NUL (CheckUpdateThreadTest).
        {"a NUL inside the tags", {okHeaders + QByteArray("<version>5.2.0.9999\0x</version>", 31)},
         QByteArray("<version>5.2.0.9999\0x</version>\n", 32), 0},
        {"blanks and a line end kept", {okHeaders + spaced}, spaced + "\n", 0},
        {"cut short", {okHeaders + "<version>6.1.0."}, "", 254},
        {"closing tag first", {okHeaders + "</version>6.1<version>"}, "", 254},
        {"tags past 16 KiB", {padded}, "", 254},
        // The reply's end never comes: after its ten-second wait the receive
        // gives up, and what came counts.
        {"kept open", {okHeaders + "<version>6.1.0.5123</version>\n", ReplyScript::Then::KeepOpen},
         "recv(): 10060<version>6.1.0.5123</version>\n", 0},
        // Each byte comes within the receive's wait: only the overall limit
        // ends it, with a handful of bytes.
        {"a byte every 5 s", {okHeaders + "<version>1</version>", ReplyScript::Then::KeepOpen, 5000},
         "recv(): 10060", 254},
        {"reset", {QByteArray(), ReplyScript::Then::Reset}, "recv(): 10054", 254},
    };
    std::vector<std::unique_ptr<ScriptedReplyServer>> servers;
    std::vector<HelperRun> runs(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        servers.push_back(std::make_unique<ScriptedReplyServer>(cases[i].script));
        ASSERT_TRUE(servers.back()->isListening());
        runs[i].arguments = QStringList{QStringLiteral("/checkupdate")};
        runs[i].environment = splashtest::helperEnvironment(servers.back()->endpoint());
    }
    // The main program gives the helper 30 s; it must end well before.
    splashtest::runHelpersSideBySide(runs, 27000);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(runs[i].finished) << "still running after " << runs[i].elapsedMs << " ms";
        EXPECT_EQ(runs[i].output, cases[i].expectedOutput);
        EXPECT_EQ(runs[i].exitCode, cases[i].expectedExitCode);
        // One request each, exactly as the server's users expect it.
        EXPECT_EQ(servers[i]->connections, 1);
        EXPECT_EQ(servers[i]->request, "GET /version5.txt HTTP/1.1\r\nHost: " + servers[i]->endpoint()
                                           + "\r\nCache-Control: no-cache\r\n\r\n");
    }
}

TEST(VersionDownload, RefusedConnectionIsAFailedDownload)
{
    quint16 port = 0;
    {
        // A port that was just free and that nobody listens on now.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const HelperRun run = splashtest::runHelper(
        {QStringLiteral("/checkupdate")}, splashtest::helperEnvironment("127.0.0.1:" + QByteArray::number(port)));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output, "connect(): 10061");
    EXPECT_EQ(run.exitCode, 255);
}

TEST(VersionDownload, EndpointOverrideIsHostAndOptionalPort)
{
    struct Case
    {
        const char* text;
        bool accepted;
        const char* host;
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"versions.example.org", true, "versions.example.org", 0},
        {" 10.0.0.2:65535 ", true, "10.0.0.2", 65535},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:http", false, "", 0},
        {"host:", false, "", 0},
        {":80", false, "", 0},
        {"", false, "", 0},
        {"::1:80", false, "", 0},  // IPv4 only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VersionEndpoint endpoint{"untouched", 1};
        EXPECT_EQ(parseVersionEndpoint(c.text, endpoint), c.accepted);
        EXPECT_EQ(endpoint.host, c.accepted ? QByteArray(c.host) : QByteArray("untouched"));
        EXPECT_EQ(endpoint.port, c.accepted ? c.port : 1);
    }
}

TEST(VersionDownload, BuiltInEndpointUnlessOverriddenWell)
{
    {
        EnvironmentVariableScope unset("LUMO_VERSION_HOST");
        const VersionEndpoint endpoint = versionEndpoint();
        EXPECT_EQ(endpoint.host, QByteArray(defaultVersionHost));
        EXPECT_EQ(endpoint.port, 0);
    }
    {
        EnvironmentVariableScope bad("LUMO_VERSION_HOST", "127.0.0.1:99999");
        EXPECT_EQ(versionEndpoint().host, QByteArray(defaultVersionHost));
    }
    {
        EnvironmentVariableScope good("LUMO_VERSION_HOST", "127.0.0.1:8080");
        EXPECT_EQ(versionEndpoint().host, QByteArray("127.0.0.1"));
        EXPECT_EQ(versionEndpoint().port, 8080);
    }
}

// The numbers the main program's users know from the product's own
// platform, for what a socket reports here.
TEST(VersionDownload, SocketErrorsGetTheSocketsLibraryNumbers)
{
    const std::pair<int, int> cases[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {EAGAIN, 10060},    {ECONNRESET, 10054},
        {EPIPE, 10054},        {ENETUNREACH, 10051}, {EHOSTUNREACH, 10065}, {ECONNABORTED, 10053},
    };
    for (const auto& [errnoValue, number] : cases) {
        SCOPED_TRACE(errnoValue);
        EXPECT_EQ(socketErrorNumber(errnoValue), number);
    }
}
