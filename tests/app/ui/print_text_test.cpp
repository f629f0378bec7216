// Printing through a real driver: Wine's PostScript driver to the private
// CUPS server's PDF printer (scripts/printserver), picked in the system
// print dialog. The PDF that comes out is read back: its page count, and the
// printed lines as the page contents hold them.
#include "app/ui/print_text.h"

#include "support/dialog_driver.h"
#include "support/mail_fixture.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Scans the file line by line for one that starts with "key=" and returns the rest of the first
// such line; returns "" when no line starts with it.
std::string EnvValue(const std::string& file, const std::string& key)
{
    const std::string text = ReadWholeFile(file);
    const std::string prefix = key + "=";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        // rfind with position 0 only tests for the prefix at the start of the line.
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
        at = end + 1;
    }
    return "";
}

// Returns bare file names, not paths, so sets taken before and after a print can be compared to
// find the new document.
std::set<std::string> PdfFiles(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.pdf").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            names.insert(found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return names;
}

// The text strings the page contents show ("(...)Tj"), in order.
std::vector<std::string> ShownTexts(const std::string& pdf)
{
    std::vector<std::string> texts;
    // For each ")Tj" it walks back to the nearest "(" not preceded by a backslash and copies the
    // text between, dropping each backslash and keeping the character after it: "(a\(b)Tj" gives
    // "a(b".
    for (size_t at = pdf.find(")Tj"); at != std::string::npos; at = pdf.find(")Tj", at + 3)) {
        size_t open = at;
        while (open > 0 && !(pdf[open - 1] == '(' && (open < 2 || pdf[open - 2] != '\\')))
            --open;
        std::string text;
        for (size_t i = open; i < at; ++i) {
            if (pdf[i] == '\\' && i + 1 < at)
                ++i;
            text += pdf[i];
        }
        texts.push_back(text);
    }
    return texts;
}

int PageCount(const std::string& pdf)
{
    // Either spelling of the Pages dictionary is accepted, the spaceless one first; "/Count" is
    // searched from up to 200 bytes before it because the key may come before /Type in the
    // dictionary.
    const size_t at = pdf.find("/Type/Pages");
    const size_t alt = pdf.find("/Type /Pages");
    const size_t pages = at != std::string::npos ? at : alt;
    if (pages == std::string::npos)
        return -1;
    const size_t count = pdf.find("/Count", pages > 200 ? pages - 200 : 0);
    // atoi reads the number that follows the six characters of "/Count"; -1 when either key is
    // missing.
    return count == std::string::npos ? -1 : atoi(pdf.c_str() + count + 6);
}

// How many letter heights fit down the printable page and how many letter widths fit across it,
// measured with a "C" on the printer's own device context.
struct PrinterMetrics {
    int linesPerPage = 0;
    int charLimit = 0;
};

class PrintTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char fixture[MAX_PATH] = "";
        // A return of 0 means the variable is not set, and the test is skipped instead of failing.
        if (GetEnvironmentVariableA("PW_PRINT_FIXTURE_DIR", fixture, sizeof fixture) == 0)
            GTEST_SKIP() << "PW_PRINT_FIXTURE_DIR is not set (run through CTest)";
        const std::string env = MailFixtureWindowsPath(fixture) + "\\printer.env";
        // A non-empty REASON in printer.env means the print server could not provide a printer.
        const std::string reason = EnvValue(env, "REASON");
        if (!reason.empty())
            GTEST_SKIP() << "no test printer: " << reason;
        pdfFolder = MailFixtureWindowsPath(EnvValue(env, "PDF_DIR"));
        ASSERT_FALSE(pdfFolder.empty()) << "the print server did not start: " << env;
        char name[256];
        DWORD size = sizeof name;
        ASSERT_TRUE(GetDefaultPrinterA(name, &size)) << "Wine sees no printer";
        // The printer Wine uses by default must be the one the print server set up.
        EXPECT_STREQ(name, EnvValue(env, "PRINTER").c_str());
        HDC dc = CreateDCA(nullptr, name, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        SIZE letter{};
        GetTextExtentPoint32A(dc, "C", 1, &letter);
        // The integer division counts whole lines only: a 6000-unit page with 100-unit letters
        // gives 60 lines.
        metrics.linesPerPage = GetDeviceCaps(dc, VERTRES) / letter.cy;
        metrics.charLimit = GetDeviceCaps(dc, HORZRES) / letter.cx;
        DeleteDC(dc);
        // At least three lines and eleven characters, so the tests' texts can span several pages
        // and lines.
        ASSERT_GT(metrics.linesPerPage, 2);
        ASSERT_GT(metrics.charLimit, 10);
    }
    // Clears any page hook so that an abort hook cannot reach the next test's job.
    void TearDown() override { SetPrintPageHook(nullptr); }

    // Prints text from a window of a thread of its own, pressing "OK" in the
    // print dialog, and returns the PDF that came out ("" when none did).
    std::string Print(const std::string& text, bool expectDocument = true)
    {
        // Taken before printing so the new document can be told apart by its name.
        const std::set<std::string> before = PdfFiles(pdfFolder);
        DialogThread thread([&] {
            HWND owner = CreateWindowExA(0, "STATIC", "Printing test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
            HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_MULTILINE, 0, 0, 90, 90, owner, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
            // An EM_LIMITTEXT of 0 raises the edit's text limit to its maximum, so long test texts
            // are kept whole.
            SendMessageA(edit, EM_LIMITTEXT, 0, 0);
            SetWindowTextA(edit, text.c_str());
            // PrintText blocks in the print dialog and while printing, which is why it runs on
            // this thread.
            PrintText(edit);
            DestroyWindow(owner);
        });
        HWND dialog = thread.WaitForWindow("Print");
        EXPECT_NE(dialog, nullptr);
        if (dialog != nullptr)
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(thread.Join(60000));
        // An aborted job produces no document, so there is nothing to wait for.
        if (!expectDocument)
            return "";
        std::string pdf;
        // Polls for up to 60 s for a new PDF that already contains "%%EOF", so a file still being
        // written is not taken.
        const bool came = PumpUntil(
            [&] {
                for (const std::string& name : PdfFiles(pdfFolder)) {
                    if (before.count(name) == 0) {
                        pdf = ReadWholeFile(pdfFolder + "\\" + name);
                        if (pdf.find("%%EOF") != std::string::npos)
                            return true;
                    }
                }
                return false;
            },
            60000);
        EXPECT_TRUE(came) << "no PDF in " << pdfFolder;
        return pdf;
    }

    std::string pdfFolder;
    PrinterMetrics metrics;
};

TEST_F(PrintTextTest, PagesAndLinesComeOutOfARealDriver)
{
    // Two pages and three lines more: three pages.
    const int lines = 2 * metrics.linesPerPage + 3;
    std::string text;
    for (int i = 1; i <= lines; ++i)
        text += "Line " + std::to_string(i) + "\r\n";
    // Removing the final "\r\n" checks that a last line without a line feed still gets printed.
    text.resize(text.size() - 2);  // the last line without a line feed is printed too
    const std::string pdf = Print(text);
    EXPECT_EQ(PageCount(pdf), 3);
    const std::vector<std::string> shown = ShownTexts(pdf);
    // Each printed line is expected as exactly one shown string.
    ASSERT_EQ(shown.size(), size_t(lines));
    EXPECT_EQ(shown.front(), "Line 1");
    EXPECT_EQ(shown.back(), "Line " + std::to_string(lines));
}

TEST_F(PrintTextTest, ALongLineIsBrokenAtBlanksWithinThePage)
{
    std::string words;
    // Words are added until the text is at least three page widths long, so it needs at least
    // three printed lines; with "End" that gives the four the assertion needs.
    for (int i = 0; words.size() < size_t(3 * metrics.charLimit); ++i)
        words += (words.empty() ? "" : " ") + std::string("word") + std::to_string(i);
    const std::string pdf = Print(words + "\r\nEnd");
    const std::vector<std::string> shown = ShownTexts(pdf);
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.back(), "End");
    std::string joined;
    // Each line but "End" must fit the width and not begin with a blank, and joining them with
    // single blanks must give the words back, so breaks fell only on blanks and only those blanks
    // were dropped.
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
        EXPECT_LE(shown[i].size(), size_t(metrics.charLimit)) << shown[i];
        EXPECT_NE(shown[i].front(), ' ');
        joined += (i ? " " : "") + shown[i];
    }
    EXPECT_EQ(joined, words);
}

// Page hook: when page 1 is reached it posts Cancel to the window PrintAbortWindow returns.
void AbortAtFirstPage(int page)
{
    if (page == 1)
        PostMessageA(PrintAbortWindow(), WM_COMMAND, IDCANCEL, 0);
}

TEST_F(PrintTextTest, AnAbortedJobLeavesNoDocument)
{
    std::string text;
    for (int i = 1; i <= 3 * metrics.linesPerPage; ++i)
        text += "Aborted " + std::to_string(i) + "\r\n";
    const std::set<std::string> before = PdfFiles(pdfFolder);
    // The hook is set for the aborted job only and removed before the next print.
    SetPrintPageHook(AbortAtFirstPage);
    Print(text, false);
    SetPrintPageHook(nullptr);
    // The next job is the next document: nothing came of the aborted one.
    const std::string pdf = Print("After the abort");
    // The following job yields only its own text, and the folder gains exactly one PDF across both
    // jobs.
    EXPECT_EQ(ShownTexts(pdf), (std::vector<std::string>{"After the abort"}));
    EXPECT_EQ(PdfFiles(pdfFolder).size(), before.size() + 1);
}

}  // namespace
