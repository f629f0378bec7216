// filter_bench.cpp: what matching a message against the filter rules costs.
//
// 10,000 header blocks of a usual shape (some with encoded words, folded
// lines and long Received chains) are matched against an account's rules
// and a global set (mixed fields and conditions), side by side in one run
// with a plain search: each rule's text looked for, without regard to case,
// in the raw header block. Both walk every rule for every message; the
// matching also decodes To, From and Subject once per message, as the
// program shows them. A ratio near 1 means the decoding and the conditions
// add little; the goal is at most 2. The run is repeated at half and at
// twice the rules, so that a cost growing faster than the number of rules
// shows as a growing time per rule.
//
//   pw_bench_filter [ROUNDS]
#include "common/text_search.h"
#include "filter/filter_rules.h"
#include "filter/rule_matching.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kMessages = 10000;

// A small deterministic generator, so that every run measures the same.
struct Generator {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t Below(uint32_t n)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t((state >> 33) % n);
    }
};

const char* const kWords[] = {"invoice", "meeting", "offer",  "report",  "sale",    "weekly", "urgent",
                              "project", "lunch",   "build",  "release", "holiday", "budget", "review",
                              "news",    "update",  "ticket", "order",   "account", "friday"};
const char* const kDomains[] = {"example.org", "example.com", "shop.example", "lists.example.net", "mail.example.ru"};

std::string Word(Generator& g)
{
    return kWords[g.Below(sizeof kWords / sizeof *kWords)];
}

std::string Address(Generator& g)
{
    return Word(g) + std::to_string(g.Below(100)) + "@" + kDomains[g.Below(sizeof kDomains / sizeof *kDomains)];
}

std::string HeaderBlock(Generator& g, int n)
{
    std::string h = "\r\n";
    const int hops = 2 + int(g.Below(5));
    for (int i = 0; i < hops; ++i)
        h += "Received: from relay" + std::to_string(i) + ".example.net (relay" + std::to_string(i) +
             ".example.net [192.0.2." + std::to_string(i + 1) + "])\r\n\tby mx.example.org with ESMTP id " +
             std::to_string(n * 10 + i) + "; Tue, 10 Dec 2002 14:03:01 -0500\r\n";
    h += "Message-ID: <" + std::to_string(n) + "." + Word(g) + "@example.org>\r\n";
    h += "From: \"" + Word(g) + " " + Word(g) + "\" <" + Address(g) + ">\r\n";
    h += "To: " + Address(g) + (g.Below(3) == 0 ? ",\r\n " + Address(g) : "") + "\r\n";
    switch (g.Below(4)) {
    case 0:  // an encoded word in KOI8-R
        h += "Subject: =?koi8-r?B?8NLJ18XUIM3J0g==?= " + Word(g) + "\r\n";
        break;
    case 1:  // folded
        h += "Subject: " + Word(g) + " " + Word(g) + "\r\n " + Word(g) + " " + std::to_string(n) + "\r\n";
        break;
    default:
        h += "Subject: Re: " + Word(g) + " " + Word(g) + " " + std::to_string(n) + "\r\n";
        break;
    }
    h += "Date: Tue, 10 Dec 2002 14:03:01 -0500\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=us-ascii\r\nX-Mailer: Example Mailer 1.0\r\n\r\n.\r\n";
    return h;
}

// Rules of mixed fields and conditions; their texts are words, addresses,
// domains and header names, some of which the messages carry.
std::vector<FilterRule> MakeRules(Generator& g, int count)
{
    std::vector<FilterRule> rules;
    for (int i = 0; i < count; ++i) {
        FilterRule r;
        r.field = FIELD_TO + g.Below(4);
        r.condition = CONDITION_CONTAINS + g.Below(4);
        static const uint32_t kActions[] = {ACTION_DELETE, ACTION_SAVE, ACTION_SHOW, ACTION_NO_NOTIFY, ACTION_NONE,
                                            ACTION_DELETE | ACTION_RETURN};
        r.action = kActions[g.Below(6)];
        switch (g.Below(4)) {
        case 0: r.text = Word(g) + " " + Word(g); break;
        case 1: r.text = kDomains[g.Below(sizeof kDomains / sizeof *kDomains)]; break;
        case 2: r.text = "X-Spam-" + Word(g); break;
        default: r.text = Word(g) + std::to_string(g.Below(300)); break;
        }
        rules.push_back(r);
    }
    return rules;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct Result {
    double matching;  // best seconds for all messages
    double plain;
    uint64_t check;   // keeps the work from being optimised away
};

Result Measure(const std::vector<std::string>& headers, int accountRules, int globalRules, int rounds)
{
    Generator g;
    g.state += uint64_t(accountRules) * 7919;
    const std::vector<FilterRule> mine = MakeRules(g, accountRules);
    const std::vector<FilterRule> theirs = MakeRules(g, globalRules);
    RuleList set;
    RuleList global;
    for (const FilterRule& r : mine)
        RuleListAppend(&set, r);
    for (const FilterRule& r : theirs)
        RuleListAppend(&global, r);
    global.defaultAction = ACTION_SAVE | ACTION_RETRIEVE;
    std::vector<const char*> texts;
    for (const FilterRule& r : mine)
        texts.push_back(r.text.c_str());
    for (const FilterRule& r : theirs)
        texts.push_back(r.text.c_str());

    Result result{1e9, 1e9, 0};
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (const std::string& h : headers)
            result.check += MatchMessage(&set, &global, h.c_str());
        result.matching = std::min(result.matching, Seconds(std::chrono::steady_clock::now() - start));

        start = std::chrono::steady_clock::now();
        for (const std::string& h : headers) {
            const char* end = h.c_str() + h.size();
            for (const char* text : texts)
                result.check += FindTextNoCase(h.c_str(), text, end) != nullptr;
        }
        result.plain = std::min(result.plain, Seconds(std::chrono::steady_clock::now() - start));
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    Generator g;
    std::vector<std::string> headers;
    size_t bytes = 0;
    for (int n = 0; n < kMessages; ++n) {
        headers.push_back(HeaderBlock(g, n));
        bytes += headers.back().size();
    }
    printf("%d header blocks, %.0f bytes each on average; best of %d rounds\n", kMessages,
           double(bytes) / kMessages, rounds);
    printf("%-22s %14s %14s %8s %16s\n", "rules (account+global)", "matching us", "plain us", "ratio",
           "matching ns/rule");
    uint64_t check = 0;
    double ratioAt200 = 0;
    for (int accountRules : {100, 200, 400}) {
        const int globalRules = accountRules / 4;
        const Result r = Measure(headers, accountRules, globalRules, rounds);
        check += r.check;
        const double perMessage = r.matching / kMessages * 1e6;
        const double plainPerMessage = r.plain / kMessages * 1e6;
        char label[32];
        snprintf(label, sizeof label, "%d+%d", accountRules, globalRules);
        printf("%-22s %14.2f %14.2f %8.2f %16.1f\n", label, perMessage, plainPerMessage, r.matching / r.plain,
               perMessage * 1000 / (accountRules + globalRules));
        if (accountRules == 200)
            ratioAt200 = r.matching / r.plain;
    }
    printf("matching / plain search at 200+50 rules: %.2f (goal: at most 2)  [check %llu]\n", ratioAt200,
           (unsigned long long)check);
    return 0;
}
