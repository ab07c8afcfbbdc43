#include "cli/core/SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace ircode;

namespace {

constexpr double kWidth = 960, kHeight = 280;
constexpr double kLeft = 40, kRight = 24, kTop = 64, kBottom = 56;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kMarkTop = kTop + 34, kBaseline = kHeight - kBottom - 12;
constexpr const char* kIntroFill = "#dbeafe";
constexpr const char* kRepeatFill = "#ffedd5";
constexpr const char* kMarkFill = "#1e3a8a";

std::string Num(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// 1, 2 or 5 times a power of ten, giving at most 10 intervals over the span.
double TickStepMs(double spanMs)
{
    if (spanMs <= 0) return 1;
    const double rough = spanMs / 10;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough) return factor * power;
    return 10 * power;
}

std::string TickLabel(double ms, double step)
{
    char text[32];
    std::snprintf(text, sizeof text, step < 1 ? "%.1f" : "%.0f", ms);
    return text;
}

} // namespace

std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string RenderSvgPlot(const CLearnedCode& code)
{
    const std::vector<unsigned> periods = DurationsPeriods(code);
    const double periodMs = PeriodUs(code.nCarrierCode) / 1000.0;
    double totalMs = 0;
    for (unsigned value : periods) totalMs += value * periodMs;
    int intro, repeat;
    SplitPairs(code, intro, repeat);
    double introMs = 0;
    for (size_t i = 0; i < static_cast<size_t>(2 * intro); ++i) introMs += periods[i] * periodMs;
    const double scale = totalMs > 0 ? kPlotWidth / totalMs : 0;
    auto x = [&](double ms) { return kLeft + ms * scale; };

    const std::string title = "Learned IR code: carrier " + DescribeCarrier(code.nCarrierCode) + ", " +
                              std::to_string(intro) + " intro + " + std::to_string(repeat) + " repeat pairs, " +
                              std::to_string(code.timingTable.size()) + " timing values";
    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) +
           "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) +
           "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n";
    svg += "<title>" + XmlEscape(title) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + Num(kLeft) + "\" y=\"26\" font-size=\"16\" font-weight=\"bold\" fill=\"#111827\">" +
           XmlEscape(title) + "</text>\n";
    char subtitle[160];
    std::snprintf(subtitle, sizeof subtitle, "%.2f ms in all: marks (carrier on) up, spaces (carrier off) down",
                  totalMs);
    svg += "<text x=\"" + Num(kLeft) + "\" y=\"46\" font-size=\"12\" fill=\"#4b5563\">" + subtitle + "</text>\n";

    // The two parts of the code, shaded and labelled.
    struct Part {
        const char* name;
        int pairs;
        double fromMs, toMs;
        const char* fill;
    };
    const Part parts[] = {{"intro", intro, 0, introMs, kIntroFill}, {"repeat", repeat, introMs, totalMs, kRepeatFill}};
    for (const Part& part : parts) {
        if (part.pairs == 0) continue;
        const double x0 = x(part.fromMs), x1 = x(part.toMs);
        svg += "<rect class=\"" + std::string(part.name) + "\" x=\"" + Num(x0) + "\" y=\"" + Num(kTop) + "\" width=\"" +
               Num(x1 - x0) + "\" height=\"" + Num(kBaseline - kTop + 4) + "\" fill=\"" + part.fill + "\"/>\n";
        svg += "<text x=\"" + Num(x0 + 6) + "\" y=\"" + Num(kTop + 18) + "\" font-size=\"12\" fill=\"#374151\">" +
               part.name + ": " + std::to_string(part.pairs) + " pair" + (part.pairs == 1 ? "" : "s") + "</text>\n";
    }

    // Marks as bars standing on the baseline; a bar is at least half a pixel
    // wide so that short marks stay visible on a long axis.
    svg += "<g class=\"marks\" fill=\"" + std::string(kMarkFill) + "\">\n";
    double at = 0;
    for (size_t i = 0; i < periods.size(); ++i) {
        const double ms = periods[i] * periodMs;
        if (i % 2 == 0) {
            const double width = std::max(ms * scale, 0.5);
            svg += "<rect x=\"" + Num(x(at)) + "\" y=\"" + Num(kMarkTop) + "\" width=\"" + Num(width) + "\" height=\"" +
                   Num(kBaseline - kMarkTop) + "\"/>\n";
        }
        at += ms;
    }
    svg += "</g>\n";
    svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(kBaseline) + "\" x2=\"" + Num(kLeft + kPlotWidth) +
           "\" y2=\"" + Num(kBaseline) + "\" stroke=\"#111827\" stroke-width=\"1\"/>\n";

    // The time axis.
    const double axisY = kBaseline + 8;
    svg += "<g class=\"axis\" font-size=\"11\" fill=\"#374151\" stroke=\"#6b7280\">\n";
    svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(axisY) + "\" x2=\"" + Num(kLeft + kPlotWidth) + "\" y2=\"" +
           Num(axisY) + "\"/>\n";
    const double step = TickStepMs(totalMs);
    for (double ms = 0; ms <= totalMs + step * 1e-9; ms += step) {
        const double tx = x(ms);
        svg += "<line x1=\"" + Num(tx) + "\" y1=\"" + Num(axisY) + "\" x2=\"" + Num(tx) + "\" y2=\"" + Num(axisY + 5) +
               "\"/>\n";
        svg += "<text x=\"" + Num(tx) + "\" y=\"" + Num(axisY + 18) + "\" text-anchor=\"middle\" stroke=\"none\">" +
               TickLabel(ms, step) + "</text>\n";
    }
    svg += "<text x=\"" + Num(kLeft + kPlotWidth) + "\" y=\"" + Num(axisY + 36) +
           "\" text-anchor=\"end\" stroke=\"none\">time (ms)</text>\n";
    svg += "</g>\n";
    svg += "</svg>\n";
    return svg;
}
