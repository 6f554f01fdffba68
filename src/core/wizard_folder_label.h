// The wizard's folder label shortened to fit (the window's
// MakeSureLocLabelFits). Only the label changes: the window keeps the full
// folder for the install.
#pragma once

#include <string>

namespace tovak {

// One pass: when the folder is longer than the label's limit for the scale
// (52 characters, 56 at scale 2, 48 at scale 3), its long parts are cut and
// end in "...". Japanese, Korean, Chinese and Russian labels are left as they
// are.
std::wstring MakeSureLocLabelFitsOnce(const std::wstring& shown, int languageBase, int scale);

// The label as the window shows it: two passes, since one pass that runs out
// of parts to cut may leave it longer than the limit, and the second finds
// the parts the first shortened.
std::wstring MakeSureLocLabelFits(const std::wstring& shown, int languageBase, int scale);

}  // namespace tovak
