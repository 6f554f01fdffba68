#include "core/wizard_folder_label.h"

#include <vector>

#include "core/language_text.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

int LabelLimit(int scale) {
  if (scale == 2) return 56;
  if (scale == 3) return 48;
  return 52;
}

// The cuts, in the order they are tried: the first part longer than
// `longerThan` characters that no earlier cut took.
struct Cut {
  std::size_t longerThan;
  int threshold;  // an excess below it is taken from this part alone
  int cut;        // otherwise the part gives up this much and the next part the rest
};
constexpr Cut kCuts[] = {{30, 27, 26}, {20, 17, 16}, {10, 7, 6}};

int FindPart(const std::vector<std::wstring>& parts, std::size_t longerThan, const std::vector<int>& taken) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool used = false;
    for (int t : taken) used = used || t == static_cast<int>(i);
    if (!used && parts[i].size() > longerThan) return static_cast<int>(i);
  }
  return -1;
}

std::wstring JoinParts(const std::vector<std::wstring>& parts) {
  std::wstring text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? L"" : L"\\") + parts[i];
  return text;
}

}  // namespace

std::wstring MakeSureLocLabelFitsOnce(const std::wstring& shown, int languageBase, int scale) {
  if (languageBase > kLanguagePortuguese) return shown;
  int excess = static_cast<int>(shown.size()) - LabelLimit(scale);
  if (excess <= 0) return shown;
  const std::vector<std::wstring> original = SplitText(shown, L'\\');
  std::vector<int> found;  // the parts the cuts take, chosen before any is cut
  for (const Cut& cut : kCuts) found.push_back(FindPart(original, cut.longerThan, found));

  std::vector<std::wstring> parts = original;
  for (std::size_t i = 0; i < found.size() && excess > 0; ++i) {
    if (found[i] < 0) continue;
    std::wstring& part = parts[found[i]];
    const int length = static_cast<int>(part.size());
    const Cut& cut = kCuts[i];
    const bool lastCut = excess < cut.threshold;
    const int shorter = lastCut ? excess : cut.cut;
    // The "..." counts: the part with it is exactly `shorter` characters
    // shorter than it was.
    part = part.substr(0, length - shorter - 3) + L"...";
    excess -= shorter;
  }
  return JoinParts(parts);
}

std::wstring MakeSureLocLabelFits(const std::wstring& shown, int languageBase, int scale) {
  return MakeSureLocLabelFitsOnce(MakeSureLocLabelFitsOnce(shown, languageBase, scale), languageBase, scale);
}

}  // namespace tovak
