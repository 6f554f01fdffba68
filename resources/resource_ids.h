/* Where Setup carries the programs it installs alongside the application. Read
   by setup.rc.in and by the code that extracts them, so both agree on the ids. */
#ifndef TOVAK_RESOURCE_IDS_H
#define TOVAK_RESOURCE_IDS_H

#define TOVAK_RES_UNINSTALLER 5   /* type RCDATA */
#define TOVAK_RES_INTERMEDIARY 12 /* type INTERMEDIARY, named in setup.rc.in */

#ifndef RC_INVOKED
#define TOVAK_RES_TYPE_INTERMEDIARY L"INTERMEDIARY"
#endif

#endif
