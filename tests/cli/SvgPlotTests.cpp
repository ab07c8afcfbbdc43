// The plot of a learned code: its structure on plain data, and how it looks
// in a browser (headless Chromium parses it as XML and renders it).
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "cli/core/SvgPlot.h"
#include "tests/cli/ChildProcess.h"
#include "tests/platform/TempProfile.h"

namespace {

ircode::CLearnedCode NecLike()
{
    ircode::CLearnedCode code;
    code.nCarrierCode = 105;
    code.nIntroPairs = 3;
    code.nRepeatPairs = 2;
    code.timingTable = {22, 64, 85, 171, 343, 1520, 3655};
    code.indexSequence = {4, 3, 0, 1, 0, 5, 4, 2, 0, 6};
    return code;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(SvgPlot, OneBarPerMarkAndTheTwoPartsShadedApart)
{
    const std::string svg = RenderSvgPlot(NecLike());
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("Learned IR code: carrier 38.1 kHz (code 105), 3 intro + 2 repeat pairs, 7 timing values"),
              std::string::npos);
    const size_t marks = svg.find("<g class=\"marks\"");
    ASSERT_NE(marks, std::string::npos);
    EXPECT_EQ(Count(svg.substr(marks, svg.find("</g>", marks) - marks), "<rect "), 5u);
    EXPECT_EQ(Count(svg, "<rect class=\"intro\""), 1u);
    EXPECT_EQ(Count(svg, "<rect class=\"repeat\""), 1u);
    EXPECT_NE(svg.find("time (ms)"), std::string::npos);
    EXPECT_EQ(Count(svg, "<svg"), Count(svg, "</svg>"));
}

TEST(SvgPlot, APartWithoutPairsIsNotDrawn)
{
    ircode::CLearnedCode code = NecLike();
    code.nIntroPairs = 0;
    code.nRepeatPairs = 5;
    const std::string svg = RenderSvgPlot(code);
    EXPECT_EQ(Count(svg, "class=\"intro\""), 0u);
    EXPECT_EQ(Count(svg, "class=\"repeat\""), 1u);
    EXPECT_NE(svg.find("repeat: 5 pairs"), std::string::npos);
}

TEST(SvgPlot, TextIsEscaped) { EXPECT_EQ(XmlEscape("a<b & \"c\">'"), "a&lt;b &amp; &quot;c&quot;&gt;&apos;"); }

std::string FindChromium()
{
    for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(name, X_OK) == 0) return name;
    return "";
}

// The PNG's width and height from its header chunk.
bool PngSize(const std::string& png, unsigned& width, unsigned& height)
{
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return false;
    auto word = [&](size_t at) {
        return unsigned(static_cast<unsigned char>(png[at])) << 24 |
               unsigned(static_cast<unsigned char>(png[at + 1])) << 16 |
               unsigned(static_cast<unsigned char>(png[at + 2])) << 8 |
               unsigned(static_cast<unsigned char>(png[at + 3]));
    };
    width = word(16);
    height = word(20);
    return true;
}

TEST(SvgPlot, LooksRightInABrowser)
{
    std::string chromium = FindChromium();
    if (chromium.empty()) {
        RunChild({"/bin/sh", std::string(IRLEARNER_SOURCE_DIR) + "/scripts/setup.sh", "chromium"}, {}, 600000);
        chromium = FindChromium();
    }
    if (chromium.empty())
        GTEST_SKIP() << "headless Chromium is not installed and scripts/setup.sh could not install it";

    CTempDir dir;
    WriteText(dir.File("plot.svg"), RenderSvgPlot(NecLike()));
    WriteText(dir.File("blank.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"280\"><rect width=\"100%\" "
              "height=\"100%\" fill=\"#fff\"/></svg>\n");
    auto browse = [&](const std::vector<std::string>& action, const std::string& file) {
        std::vector<std::string> argv{chromium,
                                      "--headless",
                                      "--disable-gpu",
                                      "--disable-quic",
                                      "--no-first-run",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--user-data-dir=" + dir.File("profile-" + file)};
        if (::geteuid() == 0) argv.push_back("--no-sandbox");
        argv.insert(argv.end(), action.begin(), action.end());
        argv.push_back("file://" + dir.File(file));
        return RunChild(argv, {}, 60000);
    };
    // Parsed as XML: a document that is not well formed shows Chromium's error page.
    const CChildResult dom = browse({"--dump-dom"}, "plot.svg");
    ASSERT_EQ(dom.nExit, 0) << dom.strErr;
    EXPECT_NE(dom.strOut.find("<svg"), std::string::npos) << dom.strOut;
    EXPECT_EQ(dom.strOut.find("error"), std::string::npos) << dom.strOut;

    for (const char* file : {"plot.svg", "blank.svg"}) {
        const CChildResult shot =
            browse({"--window-size=960,280", "--screenshot=" + dir.File(std::string(file) + ".png")}, file);
        ASSERT_EQ(shot.nExit, 0) << shot.strErr;
    }
    const std::string plot = ReadText(dir.File("plot.svg.png")), blank = ReadText(dir.File("blank.svg.png"));
    unsigned width = 0, height = 0;
    ASSERT_TRUE(PngSize(plot, width, height));
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(height, 280u);
    // Bars, shading and text compress far worse than a white page.
    EXPECT_GT(plot.size(), 4 * blank.size()) << plot.size() << " against " << blank.size();
}

} // namespace
