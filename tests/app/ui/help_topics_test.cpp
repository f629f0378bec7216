// help_topics_test.cpp: every help topic the program asks for has its
// anchor in the help file. Reads the sources: the topics named in the id
// header (IDH_) and every topic number given to ShowHelp in the code, the
// anchors of the help file, and the links of the help and of its contents
// page, which must all lead to an anchor that is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = PW_SOURCE_DIR;

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number of a C literal ("0x20400", "0"), or -1.
long Number(const std::string& text)
{
    static const std::regex literal(R"re((0[xX][0-9A-Fa-f]+|[0-9]+)[uUlL]*)re");
    std::smatch match;
    if (!std::regex_match(text, match, literal))
        return -1;
    return std::stol(match[1].str(), nullptr, 0);
}

std::map<std::string, long> NamedTopics()
{
    std::map<std::string, long> topics;
    const std::string header = Read(kSource / "app/resources/resource_ids.h");
    static const std::regex define(R"re(#define\s+(IDH_\w+)\s+(\S+))re");
    for (std::sregex_iterator it(header.begin(), header.end(), define), end; it != end; ++it)
        topics[(*it)[1]] = Number((*it)[2]);
    return topics;
}

std::set<std::string> Anchors(const std::string& page)
{
    std::set<std::string> anchors;
    static const std::regex attribute(R"re(\s(?:id|name)\s*=\s*"([^"]*)")re");
    for (std::sregex_iterator it(page.begin(), page.end(), attribute), end; it != end; ++it) {
        const bool added = anchors.insert((*it)[1]).second;
        EXPECT_TRUE(added) << "anchor " << (*it)[1] << " twice";
    }
    return anchors;
}

std::string Anchor(long topic)
{
    std::ostringstream name;
    name << "topic-" << std::hex << topic;
    return name.str();
}

TEST(HelpTopics, EveryTopicTheProgramAsksForHasItsAnchor)
{
    const std::map<std::string, long> named = NamedTopics();
    ASSERT_FALSE(named.empty());
    std::set<long> topics;
    for (const auto& [name, value] : named) {
        EXPECT_GE(value, 0) << name << " is not a plain number";
        topics.insert(value);
    }

    // The topics the code passes: literals, IDH_ names and constants
    // defined in the code; a topic from a table or a variable comes from
    // the IDH_ names its file uses.
    static const std::regex call(R"re(ShowHelp\s*\(\s*HELP_CONTEXT\s*,\s*([^)]*)\))re");
    int calls = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSource / "app")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h")
            continue;
        const std::string code = Read(entry.path());
        for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it, ++calls) {
            const std::string argument = std::regex_replace((*it)[1].str(), std::regex(R"re(^\s+|\s+$)re"), "");
            long value = Number(argument);
            if (value < 0 && named.count(argument))
                value = named.at(argument);
            if (value < 0 && std::regex_match(argument, std::regex(R"re(\w+)re"))) {
                const std::regex constant("\\b" + argument + R"re(\s*(?:=|\{)\s*(0[xX][0-9A-Fa-f]+|[0-9]+))re");
                std::smatch match;
                if (std::regex_search(code, match, constant))
                    value = Number(match[1]);
            }
            if (value >= 0)
                topics.insert(value);
            else
                EXPECT_NE(code.find("IDH_"), std::string::npos)
                    << entry.path() << ": the topic " << argument << " is no IDH_ name, number or constant";
        }
    }
    EXPECT_GE(calls, 5);

    const std::string help = Read(kSource / "app/help/Pigeonwatch.html");
    const std::set<std::string> anchors = Anchors(help);
    EXPECT_TRUE(anchors.count("contents"));
    for (long topic : topics)
        EXPECT_TRUE(anchors.count(Anchor(topic))) << "no anchor " << Anchor(topic) << " in the help";

    // The links of the help page and of the contents page lead somewhere,
    // and the contents page leads to every topic.
    static const std::regex inPage(R"re(href="#([^"]*)")re");
    for (std::sregex_iterator it(help.begin(), help.end(), inPage), end; it != end; ++it)
        EXPECT_TRUE(anchors.count((*it)[1])) << "the help links to a missing #" << (*it)[1];
    const std::string contents = Read(kSource / "app/help/Pigeonwatch-contents.html");
    static const std::regex intoHelp(R"re(href="Pigeonwatch\.html#([^"]*)")re");
    std::set<std::string> listed;
    for (std::sregex_iterator it(contents.begin(), contents.end(), intoHelp), end; it != end; ++it) {
        EXPECT_TRUE(anchors.count((*it)[1])) << "the contents link to a missing #" << (*it)[1];
        listed.insert((*it)[1]);
    }
    for (long topic : topics)
        EXPECT_TRUE(listed.count(Anchor(topic))) << "the contents do not list " << Anchor(topic);
}

}  // namespace
