/* The resource ids of the three programs, each declared here and nowhere else:
   the resource scripts include this file, and so does the code that reads the
   resources or writes them into Setup.exe. The resource compiler reads only the
   defines; the C++ names below them are hidden from it.

   Ids Windows fixes itself keep their Windows names in the scripts: the
   manifest is CREATEPROCESS_MANIFEST_RESOURCE_ID, the version VS_VERSION_INFO.
   The uninstaller's string table (uninstaller_texts.rc) holds text n of a
   language at the language's base + n, the bases being those of
   src/core/language_text.h (English 100 ... Russian 1200). */
#ifndef TOVAK_RESOURCE_IDS_H
#define TOVAK_RESOURCE_IDS_H

/* Every program: the icon, which its windows show too. */
#define TOVAK_RES_ICON 1

/* Setup.exe, type RCDATA: the uninstaller it installs, the definition file
   tovak-pack writes into it, and the wizard's animation helper (a Setup.exe
   that carries none shows the wizard without the animation). */
#define TOVAK_RES_UNINSTALLER 5
#define TOVAK_RES_DEFINITION 17
#define TOVAK_RES_ANIMATION_HELPER 15

/* Setup.exe, type INTERMEDIARY (named in setup.rc.in): the elevation
   intermediary. */
#define TOVAK_RES_INTERMEDIARY 12

/* The uninstaller, type RCDATA: the permission tool it writes out for Setup
   on /GETSETACL; a build that carries none writes nothing. */
#define TOVAK_RES_SETACL 10

#if defined(__cplusplus) && !defined(RC_INVOKED)
#include <cstdint>

namespace tovak {

// Resource types as FindResourceW takes them: "#10" is RT_RCDATA.
inline constexpr wchar_t kRcDataResourceType[] = L"#10";
inline constexpr wchar_t kIntermediaryResourceType[] = L"INTERMEDIARY";

inline constexpr uint16_t kIconResourceId = TOVAK_RES_ICON;
inline constexpr uint16_t kUninstallerResourceId = TOVAK_RES_UNINSTALLER;
inline constexpr uint16_t kDefinitionResourceId = TOVAK_RES_DEFINITION;
inline constexpr uint16_t kAnimationHelperResourceId = TOVAK_RES_ANIMATION_HELPER;
inline constexpr uint16_t kIntermediaryResourceId = TOVAK_RES_INTERMEDIARY;
inline constexpr uint16_t kSetAclResourceId = TOVAK_RES_SETACL;

}  // namespace tovak
#endif

#endif
