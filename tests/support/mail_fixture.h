// mail_fixture.h: the shared test servers (scripts/mailserver) as a test
// program under Wine sees them: where they listen, and their users and
// mailboxes, which a test changes by writing the servers' files directly.
//
// The servers run on the Unix side; Wine shows the Unix root as drive Z:, so
// every Unix path in servers.env is turned into Z:\... here. Each test makes
// users of its own (MailFixtureNewUser), so tests never share a mailbox.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MailServers {
    std::string pop3Host;   // "127.0.0.1"
    uint16_t pop3Port = 0;
    uint16_t socksPort = 0; // SOCKS 4 and SOCKS 5, no authentication
    std::string usersFile;  // Windows paths
    std::string mailRoot;
    std::string pop3LogFile;   // one line per login, with its method
    std::string socksLogFile;  // one line per connection the proxy relays
    // SMTP submission (CRAM-MD5, LOGIN, PLAIN for the same users), relaying to
    // a sink that delivers into the users' mailboxes.
    uint16_t submissionPort = 0;
    uint16_t sinkPort = 0;
    std::string sinkLogFile;   // one line per delivery
};

// Reads %PW_FIXTURE_DIR%\servers.env. False, with the reason in *error, when
// the variable is unset or the servers are not running.
bool MailFixtureLoad(MailServers* servers, std::string* error);

// "/x/y" -> "Z:\x\y"; anything else is returned unchanged.
std::string MailFixtureWindowsPath(const std::string& unixPath);

// Adds a user of a name no other test uses (prefix, process id, counter) with
// the password and an empty mailbox; returns the name, or "" on failure. It
// returns once the server has had time to read the changed users file.
std::string MailFixtureNewUser(const MailServers& servers, const std::string& prefix,
                               const std::string& password);

// Puts a message (the whole text, CR LF lines) into the user's mailbox, the
// way a delivery agent does. Returns the message's file name, or "".
std::string MailFixturePutMessage(const MailServers& servers, const std::string& user,
                                  const std::string& text);

// Removes a message put there earlier, wherever the server has moved it.
bool MailFixtureRemoveMessage(const MailServers& servers, const std::string& user,
                              const std::string& fileName);

// The number of messages in the user's mailbox on the server (-1 on failure).
int MailFixtureCountMessages(const MailServers& servers, const std::string& user);

// The lines of a log file that contain the text ("" when there is none).
std::string MailFixtureLogLines(const std::string& logFile, const std::string& text);

// The texts of the messages in the user's mailbox (new and seen ones), in
// the order of their file names, which is the order of their arrival.
std::vector<std::string> MailFixtureMessages(const MailServers& servers, const std::string& user);

// The messages in the user's mailbox whose header holds the line
// "Subject: " and subject, in the order of their arrival.
std::vector<std::string> MailFixtureArrived(const MailServers& servers, const std::string& user,
                                            const std::string& subject);

// --- The POP3 servers with TLS ----------------------------------------------
//
// Four Dovecot POP3 servers beside the one above, with the same users and
// mailboxes, each with one certificate for the name "localhost" and two
// listeners: STLS (RFC 2595) and POP3 over TLS from the start. Each runs a
// submission service too (relaying to the same sink as the one above), with
// the same certificate and two listeners: STARTTLS (RFC 3207) and SMTP over
// TLS from the start. The test authority that issued the trusted
// certificate is trusted in the tests' Wine prefix (pw_trust_ca, run before
// the tests that need the servers).
struct TlsServerPorts {
    uint16_t stls = 0;      // POP3, STLS offered
    uint16_t tls = 0;       // POP3, TLS right after connecting
    uint16_t startTls = 0;  // submission, STARTTLS offered (AUTH too, before it)
    uint16_t smtps = 0;     // submission, TLS right after connecting
};

struct MailTlsServers {
    std::string host;           // "localhost": the name the certificates are for
    std::string caFile;         // the test authority's certificate, PEM (Windows path)
    TlsServerPorts trusted;     // from the test authority, for "localhost"
    TlsServerPorts untrusted;   // from an authority nobody trusts
    TlsServerPorts otherHost;   // from the test authority, for "otherhost.example"
    TlsServerPorts expired;     // from the test authority, expired in 2021
    std::string logFile;        // the servers' log (one line per login, POP3 and
                                // submission, with "lport=" and its port)
};

// Reads the TLS servers' part of %PW_FIXTURE_DIR%\servers.env. False, with
// the reason in *error, when it is not there.
bool MailFixtureLoadTls(MailTlsServers* servers, std::string* error);

// The SHA-256 thumbprint (64 lowercase hexadecimal digits) of a server
// certificate of the TLS servers: "trusted", "untrusted", "other-host" or
// "expired". "" when it cannot be read.
std::string MailFixtureTlsThumbprint(const MailTlsServers& servers, const std::string& certificate);
