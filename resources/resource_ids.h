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

/* Setup.exe, type PNG: the pictures of its message window (information) and
   its questions, flat for Windows 6.0 on, glossy for the Windows before. */
#define TOVAK_RES_SETUP_WIN7QUESTION 1
#define TOVAK_RES_SETUP_WIN7INFO 2
#define TOVAK_RES_SETUP_XPQUESTION 3
#define TOVAK_RES_SETUP_XPINFO 4

/* The uninstaller, type PNG: the same pictures under its own ids. */
#define TOVAK_RES_UNINSTALLER_WIN7INFO 1
#define TOVAK_RES_UNINSTALLER_WIN7QUESTION 2
#define TOVAK_RES_UNINSTALLER_XPINFO 3
#define TOVAK_RES_UNINSTALLER_XPQUESTION 4

/* Setup.exe also carries, by name, its icon "APPICO1", the wizard's bitmaps
   "MODERN05" (left), "MODERNSMALL25" and "MODERNSMALL16" (small), and the
   JPEG "WIZARD2IMAGE" as RCDATA. */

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

inline constexpr wchar_t kPngResourceType[] = L"PNG";

// A question or information picture in the two looks of the dialogs.
struct DialogPictureIds {
  uint16_t question, information;
};
inline constexpr DialogPictureIds kSetupFlatPictures{TOVAK_RES_SETUP_WIN7QUESTION, TOVAK_RES_SETUP_WIN7INFO};
inline constexpr DialogPictureIds kSetupGlossyPictures{TOVAK_RES_SETUP_XPQUESTION, TOVAK_RES_SETUP_XPINFO};
inline constexpr DialogPictureIds kUninstallerFlatPictures{TOVAK_RES_UNINSTALLER_WIN7QUESTION,
                                                           TOVAK_RES_UNINSTALLER_WIN7INFO};
inline constexpr DialogPictureIds kUninstallerGlossyPictures{TOVAK_RES_UNINSTALLER_XPQUESTION,
                                                             TOVAK_RES_UNINSTALLER_XPINFO};

inline constexpr wchar_t kAppIconResourceName[] = L"APPICO1";
inline constexpr wchar_t kWizardLeftBitmapName[] = L"MODERN05";
inline constexpr wchar_t kWizardSmallBitmapName[] = L"MODERNSMALL25";
inline constexpr wchar_t kWizard2SmallBitmapName[] = L"MODERNSMALL16";
inline constexpr wchar_t kWizard2LeftJpegName[] = L"WIZARD2IMAGE";

}  // namespace tovak
#endif

#endif
