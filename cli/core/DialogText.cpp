#include "cli/core/DialogText.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr size_t kInner = 74;     // text columns inside the frame
constexpr int kBlankLineGap = 12; // dialog units between rows that leave a blank line

struct CChoice {
    char chKey;
    int nValueId;    // where the value is kept
    int nRadioIndex; // index in its group; -1 for a check box
};

bool IsChoice(const DialogControlTemplate& control)
{
    return control.eKind == EDialogControl::RadioButton || control.eKind == EDialogControl::CheckBox;
}

// One choice per radio button and check box, in tab order: radio buttons
// take digits, check boxes the first free letter of their text.
std::vector<CChoice> Choices(const DialogTemplate& dialog)
{
    std::vector<CChoice> choices;
    std::string used = "q";
    char nextDigit = '1';
    int groupId = -1, groupIndex = 0;
    bool previousWasRadio = false;
    for (int i = 0; i < dialog.nControls; ++i) {
        const DialogControlTemplate& control = dialog.pControls[i];
        if (control.eKind == EDialogControl::RadioButton) {
            if (control.bGroup || !previousWasRadio) {
                groupId = control.nId;
                groupIndex = 0;
            }
            choices.push_back({nextDigit <= '9' ? nextDigit : '\0', groupId, groupIndex++});
            if (nextDigit <= '9') ++nextDigit;
            previousWasRadio = true;
            continue;
        }
        previousWasRadio = false;
        if (control.eKind != EDialogControl::CheckBox) continue;
        char key = '\0';
        const std::string text = std::string(control.pszText ? control.pszText : "") + "abcdefghijklmnoprstuvwxyz";
        for (char ch : text) {
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (std::isalpha(static_cast<unsigned char>(lower)) && used.find(lower) == std::string::npos) {
                key = lower;
                break;
            }
        }
        used += key;
        choices.push_back({key, control.nId, -1});
    }
    return choices;
}

// Breaks at blanks; blanks inside a line stay as the template has them.
std::vector<std::string> Wrap(const std::string& text, size_t width)
{
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        const size_t wordStart = text.find_first_not_of(' ', at);
        if (wordStart == std::string::npos) break;
        const size_t wordEnd = std::min(text.find(' ', wordStart), text.size());
        const std::string blanks = line.empty() ? "" : text.substr(at, wordStart - at);
        const std::string word = text.substr(wordStart, wordEnd - wordStart);
        if (!line.empty() && line.size() + blanks.size() + word.size() > width) {
            lines.push_back(line);
            line = word;
        } else {
            line += blanks + word;
        }
        at = wordEnd;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

std::string ButtonText(const DialogControlTemplate& control)
{
    return control.eKind == EDialogControl::DefaultPushButton ? std::string("[ ") + control.pszText + " ]"
                                                              : std::string("< ") + control.pszText + " >";
}

bool IsButton(const DialogControlTemplate& control)
{
    return control.eKind == EDialogControl::DefaultPushButton || control.eKind == EDialogControl::PushButton;
}

std::string Framed(const std::string& text)
{
    return "| " + text + std::string(kInner - std::min(kInner, text.size()), ' ') + " |\n";
}

} // namespace

std::vector<int> DialogValueIds(const DialogTemplate& dialog)
{
    std::vector<int> ids;
    for (const CChoice& choice : Choices(dialog))
        if (std::find(ids.begin(), ids.end(), choice.nValueId) == ids.end()) ids.push_back(choice.nValueId);
    return ids;
}

std::string RenderDialog(const DialogTemplate& dialog, const DialogValues& values)
{
    const std::vector<CChoice> choices = Choices(dialog);
    auto valueOf = [&](int id) {
        auto it = values.find(id);
        return it == values.end() ? 0 : it->second;
    };
    // Controls top to bottom, left to right; the choices keep their keys.
    std::vector<int> order(static_cast<size_t>(dialog.nControls));
    for (int i = 0; i < dialog.nControls; ++i) order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const DialogControlTemplate &ca = dialog.pControls[a], &cb = dialog.pControls[b];
        return ca.y != cb.y ? ca.y < cb.y : ca.x < cb.x;
    });
    std::vector<int> choiceOf(static_cast<size_t>(dialog.nControls), -1);
    for (int i = 0, c = 0; i < dialog.nControls; ++i)
        if (IsChoice(dialog.pControls[i])) choiceOf[static_cast<size_t>(i)] = c++;

    const std::string caption = dialog.pszCaption ? dialog.pszCaption : "";
    std::string text =
        "+- " + caption + " " + std::string(kInner > caption.size() + 1 ? kInner - caption.size() - 1 : 1, '-') + "+\n";
    int previousY = -1;
    for (size_t at = 0; at < order.size();) {
        const int y = dialog.pControls[order[at]].y;
        if (previousY >= 0 && y - previousY > kBlankLineGap) text += Framed("");
        previousY = y;
        // One row: the controls at this height; buttons go to the right end.
        std::string buttons;
        std::vector<std::string> left;
        for (; at < order.size() && dialog.pControls[order[at]].y == y; ++at) {
            const DialogControlTemplate& control = dialog.pControls[order[at]];
            if (IsButton(control)) {
                buttons += (buttons.empty() ? "" : " ") + ButtonText(control);
                continue;
            }
            std::string prefix;
            const int choice = choiceOf[static_cast<size_t>(order[at])];
            if (choice >= 0) {
                const CChoice& c = choices[static_cast<size_t>(choice)];
                const bool on = c.nRadioIndex >= 0 ? valueOf(c.nValueId) == c.nRadioIndex : valueOf(c.nValueId) != 0;
                prefix = std::string(1, c.chKey ? c.chKey : ' ') +
                         (c.nRadioIndex >= 0 ? (on ? " (*) " : " ( ) ") : (on ? " [x] " : " [ ] "));
            }
            const size_t indent = static_cast<size_t>(std::max(0, control.x / 4));
            const size_t used = indent + prefix.size();
            const size_t room = kInner > used + 10 ? kInner - used : 10;
            const std::vector<std::string> lines = Wrap(control.pszText ? control.pszText : "", room);
            for (size_t l = 0; l < lines.size(); ++l)
                left.push_back(std::string(indent, ' ') + (l == 0 ? prefix : std::string(prefix.size(), ' ')) +
                               lines[l]);
        }
        if (left.empty()) left.push_back("");
        for (size_t l = 0; l < left.size(); ++l) {
            std::string line = left[l];
            if (l + 1 == left.size() && !buttons.empty()) {
                if (line.size() + 1 + buttons.size() > kInner) {
                    text += Framed(line);
                    line.clear();
                }
                line += std::string(kInner - line.size() - buttons.size(), ' ') + buttons;
            }
            text += Framed(line);
        }
    }
    text += "+" + std::string(kInner + 2, '-') + "+\n";
    return text;
}

std::string DialogKeyHelp(const DialogTemplate& dialog)
{
    std::string help;
    std::string radios;
    for (const CChoice& choice : Choices(dialog)) {
        if (!choice.chKey) continue;
        if (choice.nRadioIndex >= 0) {
            radios += radios.empty() ? std::string(1, choice.chKey) : std::string(" or ") + choice.chKey;
        } else {
            help += std::string(", ") + choice.chKey + " to tick the box";
        }
    }
    if (!radios.empty()) help = radios + " to choose" + help;
    if (!help.empty()) help += ", ";
    return "Type " + help + "then Enter for OK (q and Enter: close).";
}

EDialogAnswer ApplyDialogAnswer(const DialogTemplate& dialog, const std::string& line, DialogValues& values)
{
    const std::vector<CChoice> choices = Choices(dialog);
    DialogValues changed = values;
    for (char ch : line) {
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') continue;
        if (ch == 'q' || ch == 'Q' || ch == 0x1B) return EDialogAnswer::Cancel;
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        auto it = std::find_if(choices.begin(), choices.end(), [&](const CChoice& c) { return c.chKey == lower; });
        if (it == choices.end()) return EDialogAnswer::Invalid;
        if (it->nRadioIndex >= 0)
            changed[it->nValueId] = it->nRadioIndex;
        else
            changed[it->nValueId] = changed[it->nValueId] ? 0 : 1;
    }
    values = changed;
    return EDialogAnswer::Ok;
}
