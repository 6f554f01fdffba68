// Windows lists of the definition file: "XP, 7SP1, 10SP17134, ALL64BIT".
//
//   list    = entry { "," entry }            upper-cased, entries trimmed
//   entry   = keyword [ "SP" number ]         the number is a service-pack level,
//                                             or a build for 10, 2016 and 2019
//   keyword = 9XME | 95 | 95A | 95BC | 98 | 98ORIG | 98SE | ME | NT4 | 2000 | XP
//           | XPORIG | 2003 | VISTA | 2008 | 2008R2 | 7 | 8 | 81 | 2012 | 2012R2
//           | 10 | 2016 | 2019
//   ALL64BIT / ALL32BIT anywhere in the list name every 64-bit / 32-bit Windows.
//
// Keywords select entries differently: some must equal the entry, some begin
// it, some need only occur in it (so "OS-XP" still names XP, "OS-7" nothing).
#pragma once

#include <string>

#include "core/windows_version.h"

namespace tovak {

// Whether the running Windows is one the list names. False for a blank list
// and for a version that was never detected.
bool MatchWindowsList(const std::wstring& list, const WindowsVersion& windows, bool is64BitWindows);

// Widens a NOINSTALLOS list so that a listed service-pack level also refuses
// the later ones ("7SP1" adds "7SP2,7SP3").
std::wstring ExtendNoInstallList(const std::wstring& noInstallOs);

// The leading decimal number of a text; 0 when it does not start with one.
long long LeadingNumber(const std::wstring& text);

}  // namespace tovak
