// mail_fixture.cpp: access to the shared test servers' users and mailboxes
// from a test program under Wine.
//
// Users are lines of the server's users file, which the server reads again
// when the file's size or time changes, checked at most once a second. A new
// user is therefore written whole under a new name and renamed over the old
// file, and the caller waits until the next second has begun. Messages are
// maildir files: written into tmp\ and renamed into new\; the server moves
// them into cur\, where their names gain ":2,<flags>" (which Wine shows with
// a substitute character for the colon, so they are matched by prefix).
#include "support/mail_fixture.h"

#include "common/mime_codecs.h"
#include "common/sha256.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <utility>
#include <vector>

namespace {

// Shared by Unique and MailFixtureNewUser and only ever incremented, so two names made in the same
// process never end with the same count, even within one clock tick.
unsigned g_counter = 0;

// Replaces *text with the file's bytes, read in binary mode so CR LF pairs arrive unchanged. False
// only when the file cannot be opened; *text is then left as it was.
bool ReadWholeFile(const std::string& path, std::string* text)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    text->clear();
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        text->append(chunk, got);
    fclose(file);
    return true;
}

// Creates or truncates the file. True only when every byte was written and the close succeeded, so
// a write that is buffered and then fails on close still reports false.
bool WriteWholeFile(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && ok;
}

// Joins the clock's high word in decimal, its low word as eight hex digits, the process id and the
// next counter value. Example: high 30000000, low 0x1a2b, process 32 and counter 4 give
// "3000000000001a2b.P32Q4".
std::string Unique()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    char text[64];
    snprintf(text, sizeof text, "%lu%08lx.P%luQ%u", static_cast<unsigned long>(now.dwHighDateTime),
             static_cast<unsigned long>(now.dwLowDateTime), static_cast<unsigned long>(GetCurrentProcessId()),
             ++g_counter);
    return text;
}

// Each user's maildir is a folder named after the user directly below the mail root.
std::string MailDir(const MailServers& servers, const std::string& user)
{
    return servers.mailRoot + "\\" + user;
}

// Holds the users file's lock file for the life of the object, so that test
// programs running side by side do not lose each other's users.
struct UsersLock {
    // Stays INVALID_HANDLE_VALUE when every attempt failed; callers check it before touching the
    // users file.
    HANDLE handle = INVALID_HANDLE_VALUE;
    explicit UsersLock(const std::string& usersFile)
    {
        std::string path = usersFile + ".lock";
        for (int attempt = 0; attempt < 500 && handle == INVALID_HANDLE_VALUE; ++attempt) {
            // CREATE_NEW fails while another process holds the lock file, and
            // FILE_FLAG_DELETE_ON_CLOSE removes the file when the handle closes, so the next
            // waiter can create it. 500 tries 20 ms apart wait about ten seconds.
            handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                Sleep(20);
        }
    }
    ~UsersLock()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    UsersLock(const UsersLock&) = delete;
    UsersLock& operator=(const UsersLock&) = delete;
};

// Sleeps until the system clock has passed into the next whole second.
void WaitForNextSecond()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    const uint64_t second = 10000000;  // in 100 ns units
    // The remainder is how far the clock is into the current second. Example: at 0.3 s in,
    // intoSecond is 3,000,000, so the sleep is (10,000,000 − 3,000,000) / 10,000 = 700 ms plus 20
    // ms of margin.
    uint64_t intoSecond = ticks.QuadPart % second;
    Sleep(DWORD((second - intoSecond) / 10000) + 20);
}

// Returns the plain files matching a wildcard pattern, skipping folders such as "." and "..". The
// result is empty when the folder is missing or nothing matches.
std::vector<std::wstring> FilesIn(const std::wstring& pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::wstring Wide(const std::string& text)
{
    // Widens each byte to one wide character. Non-ASCII bytes would not map to their proper
    // characters.
    return std::wstring(text.begin(), text.end());  // paths and names here are ASCII
}

// The KEY=VALUE lines of %PW_FIXTURE_DIR%\servers.env, in their order. False,
// with the reason in *error, when the file is not there.
bool ReadServersEnv(std::vector<std::pair<std::string, std::string>>* values, std::string* error)
{
    char dir[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("PW_FIXTURE_DIR", dir, sizeof dir);
    // Zero means the variable is unset. A value not smaller than the buffer means it did not fit,
    // because the call then returns the size it needs.
    if (length == 0 || length >= sizeof dir) {
        *error = "PW_FIXTURE_DIR is not set (run the test through ctest, which starts the servers)";
        return false;
    }
    std::string envFile = MailFixtureWindowsPath(dir) + "\\servers.env";
    std::string text;
    if (!ReadWholeFile(envFile, &text)) {
        *error = "the test servers are not running: no " + envFile;
        return false;
    }
    // Splits on LF only. A line without '=' is skipped, and a value keeps any later '=' characters
    // because only the first one separates key and value.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            values->emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return true;
}

// The sending servers' lines of servers.env.
void LoadSendingServers(MailServers* servers, const std::string& key, const std::string& value)
{
    // An unknown key leaves the fields alone, so every servers.env line can be passed here.
    if (key == "SUBMISSION_PORT")
        servers->submissionPort = uint16_t(atoi(value.c_str()));
    else if (key == "SINK_PORT")
        servers->sinkPort = uint16_t(atoi(value.c_str()));
    else if (key == "SINK_LOG_FILE")
        servers->sinkLogFile = MailFixtureWindowsPath(value);
}

} // namespace

std::string MailFixtureWindowsPath(const std::string& unixPath)
{
    // Relative paths and Windows paths pass through unchanged. Example: "/srv/mail" becomes
    // "Z:\srv\mail".
    if (unixPath.empty() || unixPath[0] != '/')
        return unixPath;
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

bool MailFixtureLoad(MailServers* servers, std::string* error)
{
    std::vector<std::pair<std::string, std::string>> values;
    if (!ReadServersEnv(&values, error))
        return false;
    *servers = MailServers();
    for (const auto& [key, value] : values) {
        if (key == "POP3_HOST")
            servers->pop3Host = value;
        else if (key == "POP3_PORT")
            servers->pop3Port = uint16_t(atoi(value.c_str()));
        else if (key == "SOCKS_PORT")
            servers->socksPort = uint16_t(atoi(value.c_str()));
        else if (key == "USERS_FILE")
            servers->usersFile = MailFixtureWindowsPath(value);
        else if (key == "MAIL_ROOT")
            servers->mailRoot = MailFixtureWindowsPath(value);
        else if (key == "POP3_LOG_FILE")
            servers->pop3LogFile = MailFixtureWindowsPath(value);
        else if (key == "SOCKS_LOG_FILE")
            servers->socksLogFile = MailFixtureWindowsPath(value);
        // Called for every line, the POP3 keys included, so the sending servers' ports come from
        // the same single pass. Later duplicates of a key override earlier ones.
        LoadSendingServers(servers, key, value);
    }
    // Only the POP3 port, the proxy and the two paths are required; the sending servers may be
    // absent. A port that atoi cannot parse reads as 0 and fails here too.
    if (servers->pop3Port == 0 || servers->socksPort == 0 || servers->usersFile.empty() ||
        servers->mailRoot.empty()) {
        *error = "incomplete servers.env in %PW_FIXTURE_DIR%";
        return false;
    }
    return true;
}

std::string MailFixtureNewUser(const MailServers& servers, const std::string& prefix,
                               const std::string& password)
{
    // Wine reuses process ids from one test program to the next: the name is
    // taken only when its mailbox folder could be made anew.
    std::string name, home;
    // A name is accepted only once its folder has been created. ERROR_ALREADY_EXISTS moves on to
    // the next counter value; any other error, or 1000 collisions, gives "". Example: prefix "u",
    // process 32 and counter 5 give "u32n5".
    for (int attempt = 0; name.empty(); ++attempt) {
        if (attempt == 1000)
            return "";
        char suffix[32];
        snprintf(suffix, sizeof suffix, "%lun%u", static_cast<unsigned long>(GetCurrentProcessId()), ++g_counter);
        home = MailDir(servers, prefix + suffix);
        if (CreateDirectoryA(home.c_str(), nullptr))
            name = prefix + suffix;
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            return "";
    }
    // The three maildir subfolders must exist before a message can be put there or counted.
    for (const char* sub : {"\\cur", "\\new", "\\tmp"}) {
        if (!CreateDirectoryA((home + sub).c_str(), nullptr))
            return "";
    }

    {
        // The lock covers the whole read, append and rename, so two programs adding users at once
        // cannot both start from the same old file.
        UsersLock lock(servers.usersFile);
        if (lock.handle == INVALID_HANDLE_VALUE)
            return "";
        std::string users;
        if (!ReadWholeFile(servers.usersFile, &users))
            return "";
        // Adds a newline to a last line that lacks one, so the new entry is not joined onto it.
        if (!users.empty() && users.back() != '\n')
            users += '\n';
        users += name + ":{PLAIN}" + password + "\n";
        // A unique suffix keeps concurrent writers from sharing a temporary file.
        std::string temp = servers.usersFile + "." + Unique();
        if (!WriteWholeFile(temp, users))
            return "";
        if (!MoveFileExA(temp.c_str(), servers.usersFile.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileA(temp.c_str());
            return "";
        }
    }
    // Called after the lock is released, so other programs are not held up while this one waits
    // for the server to notice the change.
    WaitForNextSecond();
    return name;
}

std::string MailFixturePutMessage(const MailServers& servers, const std::string& user,
                                  const std::string& text)
{
    // The name is unique per call, which MailFixtureRemoveMessage relies on to find the file again
    // by prefix.
    std::string name = Unique() + ".pigeonwatch";
    std::string home = MailDir(servers, user);
    std::string temp = home + "\\tmp\\" + name;
    if (!WriteWholeFile(temp, text))
        return "";
    if (!MoveFileA(temp.c_str(), (home + "\\new\\" + name).c_str())) {
        DeleteFileA(temp.c_str());
        return "";
    }
    return name;
}

bool MailFixtureRemoveMessage(const MailServers& servers, const std::string& user,
                              const std::string& fileName)
{
    std::wstring home = Wide(MailDir(servers, user));
    std::wstring name = Wide(fileName);
    // A message the server has not yet picked up is still under its own name in new\.
    if (DeleteFileW((home + L"\\new\\" + name).c_str()))
        return true;
    bool removed = false;
    for (const std::wstring& found : FilesIn(home + L"\\cur\\" + name + L"*")) {
        if (found.compare(0, name.size(), name) == 0 && (found.size() == name.size() || !iswalnum(found[name.size()])))
            removed = DeleteFileW((home + L"\\cur\\" + found).c_str()) || removed;
    }
    return removed;
}

int MailFixtureCountMessages(const MailServers& servers, const std::string& user)
{
    std::wstring home = Wide(MailDir(servers, user));
    if (GetFileAttributesW(home.c_str()) == INVALID_FILE_ATTRIBUTES)
        return -1;
    return int(FilesIn(home + L"\\new\\*").size() + FilesIn(home + L"\\cur\\*").size());
}

std::string MailFixtureLogLines(const std::string& logFile, const std::string& text)
{
    std::string log;
    if (logFile.empty() || !ReadWholeFile(logFile, &log))
        return "";
    std::string lines;
    size_t start = 0;
    // Each matching line is returned with a newline added, including a last line that had none in
    // the log.
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        if (line.find(text) != std::string::npos)
            lines += line + "\n";
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> MailFixtureMessages(const MailServers& servers, const std::string& user)
{
    std::wstring home = Wide(MailDir(servers, user));
    std::vector<std::wstring> paths;
    for (const wchar_t* sub : {L"\\new\\", L"\\cur\\"}) {
        for (const std::wstring& name : FilesIn(home + sub + L"*"))
            paths.push_back(home + sub + name);
    }
    std::sort(paths.begin(), paths.end(), [](const std::wstring& a, const std::wstring& b) {
        return a.substr(a.rfind(L'\\')) < b.substr(b.rfind(L'\\'));
    });
    std::vector<std::string> texts;
    for (const std::wstring& path : paths) {
        std::string text;
        FILE* file = _wfopen(path.c_str(), L"rb");
        // A file the server moved or removed after the listing is skipped rather than failing the
        // call.
        if (file == nullptr)
            continue;
        char chunk[65536];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, got);
        fclose(file);
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> MailFixtureArrived(const MailServers& servers, const std::string& user,
                                            const std::string& subject)
{
    std::vector<std::string> found;
    for (const std::string& message : MailFixtureMessages(servers, user)) {
        // The header ends with the CRLF before the blank line, and a CRLF is put in front, so a
        // Subject on the first or last header line is matched like any other. Example: "Subject:
        // Hi\r\n\r\nbody" gives "\r\nSubject: Hi\r\n".
        const std::string header = "\r\n" + message.substr(0, message.find("\r\n\r\n") + 2);
        if (header.find("\r\nSubject: " + subject + "\r\n") != std::string::npos)
            found.push_back(message);
    }
    return found;
}


bool MailFixtureLoadTls(MailTlsServers* servers, std::string* error)
{
    std::vector<std::pair<std::string, std::string>> values;
    if (!ReadServersEnv(&values, error))
        return false;
    *servers = MailTlsServers();
    // Maps each servers.env key to the port field it fills. The same table is used below to
    // require every port.
    const struct {
        const char* key;
        uint16_t* port;
    } ports[] = {
        {"POP3_STLS_PORT", &servers->trusted.stls},
        {"POP3S_PORT", &servers->trusted.tls},
        {"POP3_STLS_UNTRUSTED_PORT", &servers->untrusted.stls},
        {"POP3S_UNTRUSTED_PORT", &servers->untrusted.tls},
        {"POP3_STLS_OTHER_HOST_PORT", &servers->otherHost.stls},
        {"POP3S_OTHER_HOST_PORT", &servers->otherHost.tls},
        {"POP3_STLS_EXPIRED_PORT", &servers->expired.stls},
        {"POP3S_EXPIRED_PORT", &servers->expired.tls},
        {"SUBMISSION_STARTTLS_PORT", &servers->trusted.startTls},
        {"SUBMISSIONS_PORT", &servers->trusted.smtps},
        {"SUBMISSION_STARTTLS_UNTRUSTED_PORT", &servers->untrusted.startTls},
        {"SUBMISSIONS_UNTRUSTED_PORT", &servers->untrusted.smtps},
        {"SUBMISSION_STARTTLS_OTHER_HOST_PORT", &servers->otherHost.startTls},
        {"SUBMISSIONS_OTHER_HOST_PORT", &servers->otherHost.smtps},
        {"SUBMISSION_STARTTLS_EXPIRED_PORT", &servers->expired.startTls},
        {"SUBMISSIONS_EXPIRED_PORT", &servers->expired.smtps},
    };
    for (const auto& [key, value] : values) {
        if (key == "TLS_HOST")
            servers->host = value;
        else if (key == "TLS_CA_FILE")
            servers->caFile = MailFixtureWindowsPath(value);
        else if (key == "POP3_TLS_LOG_FILE")
            servers->logFile = MailFixtureWindowsPath(value);
        for (const auto& port : ports) {
            if (key == port.key)
                *port.port = uint16_t(atoi(value.c_str()));
        }
    }
    // All sixteen ports must be non-zero. The first one missing is named in *error.
    for (const auto& port : ports) {
        if (*port.port == 0) {
            *error = std::string("servers.env has no ") + port.key + " (the servers with TLS did not start)";
            return false;
        }
    }
    if (servers->host.empty() || servers->caFile.empty() || servers->logFile.empty()) {
        *error = "servers.env lacks the TLS servers' host, authority or log";
        return false;
    }
    return true;
}

std::string MailFixtureTlsThumbprint(const MailTlsServers& servers, const std::string& certificate)
{
    // The first certificate of the PEM file (the server's own; its
    // authority follows), base64 decoded.
    std::string pem;
    // The certificate files sit beside the authority's file. The folder is taken up to and
    // including its last backslash, and the file is named after the certificate plus ".pem".
    std::string folder = servers.caFile.substr(0, servers.caFile.rfind('\\') + 1);
    if (!ReadWholeFile(folder + certificate + ".pem", &pem))
        return "";
    // Takes the first BEGIN and the first END marker, so only the first certificate of the file is
    // decoded.
    size_t begin = pem.find("-----BEGIN CERTIFICATE-----");
    size_t end = pem.find("-----END CERTIFICATE-----");
    if (begin == std::string::npos || end == std::string::npos)
        return "";
    const size_t from = begin + strlen("-----BEGIN CERTIFICATE-----");
    unsigned char* der = nullptr;
    const long size = Base64Decode(pem.c_str() + from, ptrdiff_t(end - from), &der);
    // der is released with free on both paths after the decode call.
    if (size <= 0) {
        free(der);
        return "";
    }
    uint8_t digest[32];
    Sha256(der, size_t(size), digest);
    free(der);
    char hex[65];
    // hex holds the 64 digits plus the terminating null.
    Sha256ToHex(digest, hex);
    return hex;
}
